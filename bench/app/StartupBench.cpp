// Time from process start to the first rendered frame, and the resident
// memory the process had reached by then: the app against Qt Quick windows
// of our own, all offscreen. Each run starts the program and waits for it
// to quit after its first frame; each row gives the medians of its runs
// ("median_ms", "rss_MiB").
//
// The baselines (MinimalQuickWindow.cpp) run first: a bare window, the same
// with one line of text (the font set-up, which the bare window never does,
// is then on both sides), and a stock Qt Quick Controls window with the
// kinds of content the app's first screen shows (a title, a grouped list of
// rows with two lines of text, a tab bar of four tabs, a button). The app's
// row then carries its ratios to each: "x_minimal", "x_minimal_text",
// "x_controls" for the time, "rss_x_..." for the peak memory. The goal is
// the app within 1.2x of the Controls window in both.
//
// Every row also says where its time went, in milliseconds (medians):
// "pre_main" (process start to main: loading and relocating the shared
// libraries), "setup" (main to the QML engine: the application object and,
// in the app, the stores and the services, while the engine already reads
// the window's QML on its loading thread), "qml" (reading what is left of
// the window's QML and creating it) and "render" (from there to the first
// frame on screen).

#include <benchmark/benchmark.h>

#include <algorithm>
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
#include <vector>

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
Summary bare;
Summary withText;
Summary controls;

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Medians of the runs: one slow run on a busy machine moves a mean, not
// the median.
Summary measure(benchmark::State& state, const std::string& program, const char* argument) {
    prepareEnvironment();
    std::vector<double> seconds, resident;
    std::array<std::vector<double>, 4> phases;  // pre_main, setup, qml, render
    for (auto _ : state) {
        const Run run = runOnce(program, argument);
        if (!run.ok) {
            state.SkipWithError("the program failed");
            break;
        }
        seconds.push_back(run.seconds);
        resident.push_back(run.residentMiB);
        if (run.marks[0] > 0) {
            phases[0].push_back(run.marks[0]);
            for (std::size_t i = 1; i < phases.size(); ++i) phases[i].push_back(run.marks[i] - run.marks[i - 1]);
        }
    }
    if (seconds.empty()) return {};
    const Summary sum{median(seconds), median(resident)};
    state.counters["median_ms"] = sum.seconds * 1e3;
    state.counters["rss_MiB"] = sum.residentMiB;
    if (!phases[0].empty()) {
        const char* names[] = {"pre_main", "setup", "qml", "render"};
        for (std::size_t i = 0; i < phases.size(); ++i) state.counters[names[i]] = median(phases[i]) * 1e3;
    }
    return sum;
}

void BM_MinimalQuickWindow(benchmark::State& state) {
    bare = measure(state, kBin + "bench_minimal_quick_window", nullptr);
}
BENCHMARK(BM_MinimalQuickWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_MinimalQuickWindowWithText(benchmark::State& state) {
    withText = measure(state, kBin + "bench_minimal_quick_window", "--text");
}
BENCHMARK(BM_MinimalQuickWindowWithText)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_ControlsWindow(benchmark::State& state) {
    controls = measure(state, kBin + "bench_minimal_quick_window", "--controls");
}
BENCHMARK(BM_ControlsWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_VesmaraApp(benchmark::State& state) {
    const Summary app = measure(state, kBin + "vesmara", "--quit-after-first-frame");
    if (app.seconds <= 0) return;
    const auto ratios = [&](const Summary& baseline, const std::string& name) {
        if (baseline.seconds <= 0) return;
        state.counters["x_" + name] = app.seconds / baseline.seconds;
        state.counters["rss_x_" + name] = app.residentMiB / baseline.residentMiB;
    };
    ratios(bare, "minimal");
    ratios(withText, "minimal_text");
    ratios(controls, "controls");
}
BENCHMARK(BM_VesmaraApp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

} // namespace

BENCHMARK_MAIN();
