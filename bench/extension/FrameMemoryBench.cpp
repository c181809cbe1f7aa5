// Peak resident memory of the native host reading one large message, as a
// multiple of the message's size:
//
//   build/bin/bench_extension_memory
//
// Each case starts the built host with a settings folder of its own, sends
// it one frame, reads the reply and then, while the host still runs, reads
// its VmHWM (the peak of its resident memory since it started) from
// /proc/<pid>/status. "x_input" is that peak divided by the frame's length
// (goal: 3 or less); "peak_MiB" and "input_MiB" are the two numbers behind
// it, "reply" what the host answered (cut short).
//
//   TinyMembers        a "getSettings" with 4,000,000 members besides, each
//                      a short name with an empty text (about 48 MB)
//   BigMember          a "getSettings" with a "siteSettings" of 48 MB beside
//                      (decoded, as a member the host reads, then unused):
//                      what reading the frame costs
//   BigSiteList/Text   a "saveSettings" whose "siteSettings" is one text of
//                      48 MB that is no list (stored as received)
//   BigSiteList/List   a "saveSettings" whose "siteSettings" is a list of
//                      site settings of 48 MB (checked, then stored)
//
// The store takes two copies of a value it writes (SQLite's bound text and
// its record): the two saves cost that beside the decoded message.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

const std::string kHost = std::string(VESMARA_BUILD_DIR) + "/bin/vesmara-extension";
constexpr std::size_t frameBytes = 48'000'000;
constexpr double mebibyte = 1024.0 * 1024.0;

std::string frame(const std::string& body) {
    const auto length = static_cast<std::uint32_t>(body.size());
    std::string bytes(sizeof length, '\0');
    std::memcpy(bytes.data(), &length, sizeof length);
    return bytes + body;
}

// {"function":"getSettings","0":"","1":"",...}: 4,000,000 members.
std::string tinyMembers() {
    std::string text = R"({"function":"getSettings")";
    text.reserve(frameBytes + 64);
    for (std::size_t i = 0; i < 4'000'000; ++i) {
        text += ",\"";
        text += std::to_string(i);
        text += "\":\"\"";
    }
    text += '}';
    return text;
}

// A JSON string member "siteSettings" holding `value` (escaped as needed).
std::string saveWith(const std::string& value) {
    std::string text = R"({"function":"saveSettings","siteSettings":")";
    text.reserve(value.size() * 12 / 10 + 64);
    for (char c : value) {
        if (c == '"' || c == '\\') text += '\\';
        text += c;
    }
    text += "\"}";
    return text;
}

std::string bigText() { return saveWith(std::string(frameBytes - 64, 'x')); }

std::string bigMember() {
    std::string text = saveWith(std::string(frameBytes - 64, 'x'));
    text.replace(0, std::string_view(R"({"function":"saveSettings")").size(), R"({"function":"getSettings")");
    return text;
}

// A list of distinct sites, escaped into the message to about frameBytes.
std::string bigList() {
    std::string list = "[";
    list.reserve(frameBytes);
    for (std::size_t i = 0; list.size() * 12 / 10 < frameBytes - 200; ++i) {
        if (i) list += ',';
        list += R"({"domain":"site)" + std::to_string(i) +
                R"(.example","userAgent":"Mozilla/5.0 (X11; Linux x86_64) Bench/)" + std::to_string(i % 100) +
                R"(","viewport":"Mobile"})";
    }
    list += ']';
    return saveWith(list);
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::string> readFrame(int fd) {
    std::uint32_t length = 0;
    auto readExactly = [fd](char* buffer, std::size_t size) {
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::read(fd, buffer + done, size - done);
            if (n <= 0) return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    };
    if (!readExactly(reinterpret_cast<char*>(&length), sizeof length)) return std::nullopt;
    std::string body(length, '\0');
    if (!readExactly(body.data(), length)) return std::nullopt;
    return body;
}

// VmHWM of a running process, in bytes.
double residentPeak(pid_t pid) {
    std::FILE* status = std::fopen(("/proc/" + std::to_string(pid) + "/status").c_str(), "r");
    if (!status) return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtod(line + 6, nullptr);
    std::fclose(status);
    return kib * 1024.0;
}

struct Measured {
    double peak = 0;
    std::string reply;
};

// Starts the host with a new settings folder, sends `body` framed, and
// measures its peak once the reply is in.
std::optional<Measured> measureHost(const std::string& body) {
    const auto config = std::filesystem::temp_directory_path() /
                        ("vesmara-bench-memory-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand()));
    std::filesystem::create_directories(config);
    std::vector<std::string> environment{"XDG_CONFIG_HOME=" + config.string()};
    for (char** entry = environ; *entry; ++entry)
        if (!std::string_view(*entry).starts_with("XDG_CONFIG_HOME=")) environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    std::string program = kHost;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    std::optional<Measured> measured;
    if (spawned == 0) {
        const std::string bytes = frame(body);
        bool written = false;
        std::thread writer([&] { written = writeAll(in[1], bytes); });
        auto reply = readFrame(out[0]);
        writer.join();
        if (written && reply) measured = Measured{residentPeak(pid), std::move(*reply)};
        ::close(in[1]);
        int status = 0;
        ::waitpid(pid, &status, 0);
    } else {
        ::close(in[1]);
    }
    ::close(out[0]);
    std::filesystem::remove_all(config);
    return measured;
}

void measure(benchmark::State& state, const std::string& body) {
    Measured last;
    for (auto _ : state) {
        auto measured = measureHost(body);
        if (!measured) {
            state.SkipWithError("the host gave no reply");
            return;
        }
        last = std::move(*measured);
    }
    const double input = static_cast<double>(body.size());
    state.counters["peak_MiB"] = last.peak / mebibyte;
    state.counters["input_MiB"] = input / mebibyte;
    state.counters["x_input"] = last.peak / input;
    state.SetLabel("reply: " + last.reply.substr(0, 60) + (last.reply.size() > 60 ? "..." : ""));
}

void TinyMembers(benchmark::State& state) {
    static const std::string body = tinyMembers();
    measure(state, body);
}
void BigMember(benchmark::State& state) {
    static const std::string body = bigMember();
    measure(state, body);
}
void BigSiteListText(benchmark::State& state) {
    static const std::string body = bigText();
    measure(state, body);
}
void BigSiteListList(benchmark::State& state) {
    static const std::string body = bigList();
    measure(state, body);
}

BENCHMARK(TinyMembers)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BigMember)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BigSiteListText)->Name("BigSiteList/Text")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BigSiteListList)->Name("BigSiteList/List")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
