// Cost of the native host as the browser sees it: a cold start answering one
// getSettings (the browser starts the host once per one-shot message),
// against starting /bin/true (also alternating with it, for the ratio), and
// messages per second on one long-lived host.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string kHost = std::string(VESMARA_BUILD_DIR) + "/bin/vesmara-extension";

std::string frame(const std::string& body) {
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + body;
}

const std::string kGetSettings = frame(R"({"function":"getSettings"})");

struct Child {
    pid_t pid = -1;
    int toChild = -1;
    int fromChild = -1;
};

Child spawn(const std::string& program) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    Child child;
    if (posix_spawn(&child.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    child.toChild = in[1];
    child.fromChild = out[0];
    return child;
}

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
}

void readReply(int fd) {
    std::uint32_t length = 0;
    if (::read(fd, &length, sizeof length) != static_cast<ssize_t>(sizeof length)) std::abort();
    std::string body(length, '\0');
    std::size_t done = 0;
    while (done < length) {
        const ssize_t n = ::read(fd, body.data() + done, length - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
}

void finish(Child& child) {
    if (child.toChild >= 0) ::close(child.toChild);
    ::close(child.fromChild);
    int status = 0;
    ::waitpid(child.pid, &status, 0);
}

// Every run uses a private settings folder that already holds the store, as a
// user's machine does after the first message.
void useTemporarySettings() {
    static const std::string dir = [] {
        auto path = std::filesystem::temp_directory_path() / ("vesmara-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path.string();
    }();
    ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
}

void BM_StartTrue(benchmark::State& state) {
    for (auto _ : state) {
        Child child = spawn("/bin/true");
        finish(child);
    }
}
BENCHMARK(BM_StartTrue)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One cold start answering getSettings, from spawning to its exit.
void coldGetSettings() {
    Child child = spawn(kHost);
    writeAll(child.toChild, kGetSettings);
    ::close(child.toChild);
    child.toChild = -1;
    readReply(child.fromChild);
    finish(child);
}

void BM_HostColdGetSettings(benchmark::State& state) {
    useTemporarySettings();
    for (auto _ : state) coldGetSettings();
}
BENCHMARK(BM_HostColdGetSettings)->Unit(benchmark::kMicrosecond)->UseRealTime();

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The two above side by side: each iteration starts /bin/true and then the
// host, so both meet the same load on a busy machine. The time shown is the
// host's; the counters are the medians of both (in microseconds) and their
// ratio.
void BM_HostColdAgainstTrue(benchmark::State& state) {
    useTemporarySettings();
    coldGetSettings();  // the store exists, as after a user's first message
    using Clock = std::chrono::steady_clock;
    std::vector<double> trueTimes, hostTimes;
    for (auto _ : state) {
        const auto start = Clock::now();
        Child child = spawn("/bin/true");
        finish(child);
        const auto between = Clock::now();
        coldGetSettings();
        const auto end = Clock::now();
        trueTimes.push_back(std::chrono::duration<double, std::micro>(between - start).count());
        hostTimes.push_back(std::chrono::duration<double, std::micro>(end - between).count());
        state.SetIterationTime(std::chrono::duration<double>(end - between).count());
    }
    const double trueMedian = median(trueTimes), hostMedian = median(hostTimes);
    state.counters["true_us"] = trueMedian;
    state.counters["host_us"] = hostMedian;
    state.counters["ratio"] = trueMedian > 0 ? hostMedian / trueMedian : 0;
}
BENCHMARK(BM_HostColdAgainstTrue)->Unit(benchmark::kMicrosecond)->UseManualTime()->MinTime(3);

void BM_HostLongLivedGetSettings(benchmark::State& state) {
    useTemporarySettings();
    Child child = spawn(kHost);
    for (auto _ : state) {
        writeAll(child.toChild, kGetSettings);
        readReply(child.fromChild);
    }
    finish(child);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HostLongLivedGetSettings)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
