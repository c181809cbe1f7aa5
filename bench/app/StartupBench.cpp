// Time from process start to the first rendered frame, and the resident
// memory the process had reached by then: the app against a minimal Qt Quick
// window, both offscreen. Each run starts the program and waits for it to
// quit after its first frame.
//
// The minimal window runs first; the app's row then carries its ratios to
// it ("x_minimal" for the time, "rss_x_minimal" for the memory), the time
// ratio to the same window showing one line of text ("x_minimal_text": the
// font set-up, which the bare window never does, is then on both sides) and where
// the app's time went, in milliseconds: "pre_main" (process start to main:
// loading and relocating the shared libraries), "setup" (main to the QML
// engine: the stores, the services), "qml" (creating the window's QML) and
// "render" (from there to the first frame on screen).

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const std::string kBin = std::string(VESMARA_BUILD_DIR) + "/bin/";

using Clock = std::chrono::steady_clock;

void prepareEnvironment() {
    static const bool done = [] {
        const auto dir = std::filesystem::temp_directory_path() / ("vesmara-bench-app-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        ::setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        for (const char* name : {"VESMARA_CHROME_VERSIONS_URL", "VESMARA_EDGE_DESKTOP_RELEASE_NOTES_URL",
                                 "VESMARA_EDGE_MOBILE_RELEASE_NOTES_URL", "VESMARA_APP_STORE_LOOKUP_URL"})
            ::setenv(name, "http://127.0.0.1:1/", 1);
        return true;
    }();
    (void)done;
}

// What one run gave: its wall time, its peak resident memory, and the app's
// own marks (steady-clock nanoseconds, as it writes them to standard error
// when quitting after its first frame: "startup-marks: <main> <engine>
// <created> <frame>").
struct Run {
    double seconds = 0;
    double residentMiB = 0;
    std::array<double, 4> marks{};  // seconds after the spawn; all zero when none came
    bool ok = false;
};

Run runOnce(const std::string& program, const char* argument) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
    pid_t pid = 0;
    const auto start = Clock::now();
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string errors;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) errors.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    const auto end = Clock::now();

    Run run;
    run.seconds = std::chrono::duration<double>(end - start).count();
    run.residentMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (const auto at = errors.find("startup-marks:"); at != std::string::npos) {
        std::istringstream line(errors.substr(at + 14));
        const double origin = std::chrono::duration<double>(start.time_since_epoch()).count();
        for (double& mark : run.marks) {
            long long nanoseconds = 0;
            line >> nanoseconds;
            mark = static_cast<double>(nanoseconds) / 1e9 - origin;
        }
    }
    return run;
}

struct Summary {
    double seconds = 0;
    double residentMiB = 0;
};
Summary minimal;
Summary minimalWithText;

Summary measure(benchmark::State& state, const std::string& program, const char* argument) {
    prepareEnvironment();
    Summary sum;
    std::array<double, 4> marks{};
    int runs = 0;
    for (auto _ : state) {
        const Run run = runOnce(program, argument);
        if (!run.ok) {
            state.SkipWithError("the program failed");
            break;
        }
        sum.seconds += run.seconds;
        sum.residentMiB += run.residentMiB;
        for (std::size_t i = 0; i < marks.size(); ++i) marks[i] += run.marks[i];
        ++runs;
    }
    if (runs == 0) return sum;
    sum.seconds /= runs;
    sum.residentMiB /= runs;
    state.counters["rss_MiB"] = sum.residentMiB;
    if (marks[0] > 0) {
        const auto ms = [&](double seconds) { return seconds / runs * 1e3; };
        state.counters["pre_main"] = ms(marks[0]);
        state.counters["setup"] = ms(marks[1] - marks[0]);
        state.counters["qml"] = ms(marks[2] - marks[1]);
        state.counters["render"] = ms(marks[3] - marks[2]);
    }
    return sum;
}

void BM_MinimalQuickWindow(benchmark::State& state) {
    minimal = measure(state, kBin + "bench_minimal_quick_window", nullptr);
}
BENCHMARK(BM_MinimalQuickWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_MinimalQuickWindowWithText(benchmark::State& state) {
    minimalWithText = measure(state, kBin + "bench_minimal_quick_window", "--text");
}
BENCHMARK(BM_MinimalQuickWindowWithText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_VesmaraApp(benchmark::State& state) {
    const Summary app = measure(state, kBin + "vesmara", "--quit-after-first-frame");
    if (minimal.seconds > 0 && app.seconds > 0) {
        state.counters["x_minimal"] = app.seconds / minimal.seconds;
        state.counters["rss_x_minimal"] = app.residentMiB / minimal.residentMiB;
    }
    if (minimalWithText.seconds > 0 && app.seconds > 0)
        state.counters["x_minimal_text"] = app.seconds / minimalWithText.seconds;
}
BENCHMARK(BM_VesmaraApp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

} // namespace

BENCHMARK_MAIN();
