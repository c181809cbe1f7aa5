// Peak resident memory of one whole version check whose six sources each
// send a large reply, as a multiple of all the bytes they sent together:
//
//   build/bin/bench_updates_memory
//
// Each case runs the check once in a child process of its own (this
// program, started again with --check), so the peak belongs to the check
// alone; the sources are served from this process. "x_input" is the child's
// peak divided by the bytes the six sources sent (goal: 3 or less);
// "peak_MiB" and "input_MiB" are the two numbers behind it. The child reads
// its peak from VmHWM in /proc/self/status: the peak of its own memory
// since it started. (Its ru_maxrss would not do: Linux carries the
// spawning process's peak over into it when the child starts the program.)
// OrdinaryReplies, with the test fixtures' small replies, is what the check
// costs whatever the sources send.
//
//   NumberArrays     every reply about 16 MB, almost all of it arrays of
//                    numbers inside a member the decoders ignore
//   MillionMembers   every reply an object of 1,000,000 members inside a
//                    member the decoders ignore
//
// The /WholeValues runs are the baseline: the same six requests at once,
// each JSON reply built into a JSON value as the decoders used to read them
// (the Edge pages searched as ever), without the proposals.

#include "LoopbackServer.h"

#include "Platform/BoundedJson.h"
#include "Platform/Bundle.h"
#include "Platform/KeyValueStore.h"
#include "Updates/PresetUpdater.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace vesmara;

constexpr std::size_t replyBytes = 16'000'000;  // under the HTTP client's 16 MiB cap
constexpr double mebibyte = 1024.0 * 1024.0;

std::string readFixture(const std::string& name) {
    auto text = platform::readFile(std::filesystem::path(VESMARA_UPDATES_FIXTURES) / name);
    if (!text) throw std::runtime_error("missing fixture " + name);
    return *text;
}

// `[0,1,2,...]` of about `size` bytes.
std::string numberArray(std::size_t size) {
    std::string text = "[";
    text.reserve(size + 16);
    for (unsigned n = 0; text.size() < size; n = (n + 1) % 10) {
        if (text.size() > 1) text += ',';
        text += static_cast<char>('0' + n);
    }
    text += ']';
    return text;
}

// `{"0":0,"1":0,...}` with `members` members.
std::string manyMembers(std::size_t members) {
    std::string text = "{";
    for (std::size_t i = 0; i < members; ++i) {
        if (i) text += ',';
        text += '"';
        text += std::to_string(i);
        text += "\":0";
    }
    text += '}';
    return text;
}

// The six replies of one case, each a well-formed reply whose one ignored
// member holds `padding`; the release-notes pages carry the same text before
// their stable heading.
struct Replies {
    std::string chrome, edgeDesktop, edgeMobile, chromeApp, edgeApp, googleApp;
    std::size_t total() const {
        return chrome.size() + edgeDesktop.size() + edgeMobile.size() + chromeApp.size() + edgeApp.size() +
               googleApp.size();
    }
};

Replies paddedReplies(const std::string& padding) {
    auto lookup = [&](const char* version) {
        return std::string(R"({"resultCount":1,"results":[{"version":")") + version + R"(","padding":)" + padding +
               "}]}";
    };
    auto page = [&](const char* version) {
        return "<html><body><pre>" + padding + "</pre><h2>Version " + version +
               ": November 21, 2024 (Stable)</h2></body></html>";
    };
    return {
        R"({"mac":{"version":"131.0.6778.86","milestone":131,"padding":)" + padding +
            R"(},"android":{"version":"131.0.6778.81","milestone":131}})",
        page("131.0.2903.86"),
        page("131.0.2903.87"),
        lookup("131.0.6778.73"),
        lookup("131.2903.70"),
        lookup("345.0.689565472"),
    };
}

Replies ordinaryReplies() {
    return {readFixture("chrome-versions.json"), readFixture("edge-desktop.html"),  readFixture("edge-mobile.html"),
            readFixture("appstore-chrome.json"), readFixture("appstore-edge.json"), readFixture("appstore-google.json")};
}

// ---- The child: one check, then its pending count and peak ---------------

// The peak resident size of this process's memory, in bytes (VmHWM).
double residentPeak() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0) kib = std::strtod(line + 6, nullptr);
    std::fclose(status);
    return kib * 1024.0;
}

int runCheck(char** urls) {
    std::random_device random;
    const auto storeDir = std::filesystem::temp_directory_path() / ("vesmara-bench-" + std::to_string(random()));
    std::filesystem::create_directories(storeDir);
    int status = 0;
    {
        auto opened = platform::openStoreAt(storeDir / "defaults.sqlite3");
        if (!opened.store) {
            std::fprintf(stderr, "%s\n", opened.error.c_str());
            status = 1;
        } else {
            platform::Bundle bundle("org.vesmara.Bench", VESMARA_UPDATES_FIXTURES);
            platform::CurlHttpClient client;
            updates::PresetUpdater updater(*opened.store, bundle, {urls[0], urls[1], urls[2], urls[3]}, client);
            updater.checkForUpdatesAndWait();
            std::printf("%zu %.0f\n", updater.pendingUpdates().size(), residentPeak());
        }
    }
    std::filesystem::remove_all(storeDir);
    return status;
}

// The baseline: the six requests at once, each JSON reply built into a
// value (kept until its request's thread ends), each page searched.
int runWholeValues(char** urls) {
    platform::CurlHttpClient client;
    std::vector<std::pair<std::string, bool>> requests = {{urls[0], true}, {urls[1], false}, {urls[2], false}};
    for (const auto& mapping : updates::iOSAppMappings)
        requests.emplace_back(updates::appStoreLookupAddress(urls[3], mapping.appStoreId), true);
    std::vector<std::thread> threads;
    std::vector<int> read(requests.size(), 0);
    for (std::size_t i = 0; i < requests.size(); ++i)
        threads.emplace_back([&, i] {
            auto result = client.get(requests[i].first);
            if (!result.ok()) return;
            const std::string& body = result.response().body;
            if (requests[i].second) read[i] = platform::parseBoundedJson(body) ? 1 : 0;
            else read[i] = updates::findStableEdgeVersion(body) ? 1 : 0;
        });
    for (auto& thread : threads) thread.join();
    int answered = 0;
    for (int one : read) answered += one;
    std::printf("%d %.0f\n", answered, residentPeak());
    return 0;
}

// Runs `mode` (--check or --whole-values) in a child against `server`; the
// child's peak resident bytes, or nothing when it failed. `proposals` is
// how many proposals (or readable replies) it found.
std::optional<double> childPeak(const test::LoopbackServer& server, const char* mode, std::string& proposals) {
    std::vector<std::string> args = {"/proc/self/exe",         mode,
                                     server.url("/chrome"),    server.url("/edge-desktop"),
                                     server.url("/edge-mobile"), server.url("/lookup")};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        return std::nullopt;
    }
    std::string output;
    char buffer[256];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    const auto space = output.find(' ');
    if (space == std::string::npos) return std::nullopt;
    proposals = output.substr(0, space);
    const double peak = std::strtod(output.c_str() + space + 1, nullptr);
    if (peak <= 0) return std::nullopt;
    return peak;
}

void measure(benchmark::State& state, const Replies& replies, const char* mode = "--check") {
    // Served as plain bytes: the test server would compress a JSON or HTML
    // reply, which takes it longer than the whole check (the client's peak
    // is the same either way, as it keeps only the decoded body).
    const char* bytes = "application/octet-stream";
    test::LoopbackServer server;
    server.serve("/chrome", test::respond(200, replies.chrome, bytes));
    server.serve("/edge-desktop", test::respond(200, replies.edgeDesktop, bytes));
    server.serve("/edge-mobile", test::respond(200, replies.edgeMobile, bytes));
    server.serve("/lookup?id=535886823", test::respond(200, replies.chromeApp, bytes));
    server.serve("/lookup?id=1288723196", test::respond(200, replies.edgeApp, bytes));
    server.serve("/lookup?id=284815942", test::respond(200, replies.googleApp, bytes));
    double peak = 0;
    std::string proposals;
    for (auto _ : state) {
        proposals.clear();
        auto measured = childPeak(server, mode, proposals);
        if (!measured) {
            state.SkipWithError("the check's child process failed");
            return;
        }
        peak = *measured;
    }
    const double input = static_cast<double>(replies.total());
    state.counters["peak_MiB"] = peak / mebibyte;
    state.counters["input_MiB"] = input / mebibyte;
    state.counters["x_input"] = peak / input;
    state.SetLabel(std::string(mode) == "--check" ? "proposals: " + proposals : "replies read: " + proposals);
}

// The padding makes each reply just under replyBytes.
const Replies& numberArrayReplies() {
    static const Replies replies = paddedReplies(numberArray(replyBytes - 200));
    return replies;
}
const Replies& millionMemberReplies() {
    static const Replies replies = paddedReplies(manyMembers(1'000'000));
    return replies;
}

void OrdinaryReplies(benchmark::State& state) { measure(state, ordinaryReplies()); }
void NumberArrays(benchmark::State& state) { measure(state, numberArrayReplies()); }
void NumberArraysWholeValues(benchmark::State& state) { measure(state, numberArrayReplies(), "--whole-values"); }
void MillionMembers(benchmark::State& state) { measure(state, millionMemberReplies()); }
void MillionMembersWholeValues(benchmark::State& state) { measure(state, millionMemberReplies(), "--whole-values"); }

BENCHMARK(OrdinaryReplies)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NumberArrays)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(NumberArraysWholeValues)->Name("NumberArrays/WholeValues")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MillionMembers)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MillionMembersWholeValues)->Name("MillionMembers/WholeValues")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "--check") == 0) return runCheck(argv + 2);
    if (argc == 6 && std::strcmp(argv[1], "--whole-values") == 0) return runWholeValues(argv + 2);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
