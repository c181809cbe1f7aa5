// Time from process start to the first rendered frame: the app against a
// minimal Qt Quick window, both offscreen. Each run starts the program and
// waits for it to quit after its first frame.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

const std::string kBin = std::string(VESMARA_BUILD_DIR) + "/bin/";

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

void runToFirstFrame(benchmark::State& state, const std::string& program, const char* argument) {
    prepareEnvironment();
    for (auto _ : state) {
        pid_t pid = 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 1, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 1, 0);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(argument), nullptr};
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) std::abort();
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the program failed");
    }
}

void BM_MinimalQuickWindow(benchmark::State& state) { runToFirstFrame(state, kBin + "bench_minimal_quick_window", nullptr); }
BENCHMARK(BM_MinimalQuickWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

void BM_VesmaraApp(benchmark::State& state) { runToFirstFrame(state, kBin + "vesmara", "--quit-after-first-frame"); }
BENCHMARK(BM_VesmaraApp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(15);

} // namespace

BENCHMARK_MAIN();
