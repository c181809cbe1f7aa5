// How long reading an Edge page takes, and how long one whole check takes
// against local sources that each answer after 100 ms.
//
//   build/bin/bench_updates
//
// EdgePageSearch reports seconds per MiB ("per_MiB"). A check sends all six
// requests at once, so FullCheck should take about as long as its slowest
// source: "x_slowest" is a check's wall time divided by the slowest
// source's delay (goal: under 1.3 with 100 ms sources). SourcesInThreeRounds
// beside it makes the same requests in the three rounds a check used to
// make, for comparison (about 3). EdgePageSearchWholePattern is the search
// the page scan replaced.

#include "LoopbackServer.h"

#include "Platform/Bundle.h"
#include "Platform/KeyValueStore.h"
#include "Updates/PresetUpdater.h"
#include "Updates/VersionSources.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <stdexcept>

namespace {

using namespace vesmara;

constexpr std::size_t mebibyte = std::size_t{1} << 20;

// A release-notes page of `size` bytes: beta and three-part headings, notes
// with parentheses and non-ASCII text, and the one stable heading at the
// very end, so the search has to read everything.
std::string releaseNotesPage(std::size_t size) {
    std::string page = "<!DOCTYPE html><html lang=\"en-us\"><head><meta charset=\"utf-8\"><title>Release notes for "
                       "Microsoft Edge Stable Channel</title></head><body><main>\n";
    int build = 1000;
    while (page.size() < size) {
        const std::string version = "132.0." + std::to_string(build++) + ".11";
        page += "<h2 id=\"version-" + version + "\">Version " + version + ": January 9, 2025 (Beta)</h2>\n";
        page += "<p>Fixed various bugs and performance issues (see the security notes). Stable channel security "
                "updates are listed below \xE2\x80\x94 Microsoft Edge version history continues.</p>\n";
        page += "<ul><li>Feature updates: policies (new), extensions, Copilot, sidebar.</li>\n";
        page += "<li>Version 132.0.2957: three-part build (Stable)</li></ul>\n";
    }
    page += "<h2 id=\"version-1310290386\">Version 131.0.2903.86: November 21, 2024 (Stable)</h2></main></body></html>\n";
    return page;
}

// The search as the program runs it (goal: 0.2 ms per MiB or better), and
// the whole heading pattern over the page, which it replaced.
template <std::optional<std::string> (*search)(std::string_view)>
void EdgePageSearchWith(benchmark::State& state) {
    const std::string page = releaseNotesPage(2 * mebibyte);
    for (auto _ : state) {
        auto version = search(page);
        benchmark::DoNotOptimize(version);
        if (!version) state.SkipWithError("no version found");
    }
    const double mib = static_cast<double>(page.size()) / mebibyte;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["per_MiB"] =
        benchmark::Counter(mib, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(EdgePageSearchWith<updates::findStableEdgeVersion>)->Name("EdgePageSearch")->Unit(benchmark::kMicrosecond);
BENCHMARK(EdgePageSearchWith<updates::findStableEdgeVersionWithPattern>)
    ->Name("EdgePageSearchWholePattern")
    ->Unit(benchmark::kMicrosecond);

// What fetchEdgeVersion does with a body: UTF-8 check, then the search.
void EdgePageValidateAndSearch(benchmark::State& state) {
    const std::string page = releaseNotesPage(2 * mebibyte);
    for (auto _ : state) {
        bool valid = updates::isValidUtf8(page);
        auto version = updates::findStableEdgeVersion(page);
        benchmark::DoNotOptimize(valid);
        benchmark::DoNotOptimize(version);
    }
    const double mib = static_cast<double>(page.size()) / mebibyte;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["per_MiB"] =
        benchmark::Counter(mib, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(EdgePageValidateAndSearch)->Unit(benchmark::kMicrosecond);

std::string readFixture(const std::string& name);

// What fetchEdgeVersion runs on a page now: the UTF-8 check, the parse
// into headings and the choice of each row's release, on the realistic
// fixtures (about 300 KiB each) and on a page of 2 MiB (goal: 60 ms per MiB
// or better, and per_MiB about the same for every size: the read is
// linear).
void EdgePageReleases(benchmark::State& state, std::string page) {
    for (auto _ : state) {
        bool valid = updates::isValidUtf8(page);
        auto versions = updates::findEdgePageVersions(page);
        benchmark::DoNotOptimize(valid);
        benchmark::DoNotOptimize(versions);
        if (!versions.stable) state.SkipWithError("no version found");
    }
    const double mib = static_cast<double>(page.size()) / mebibyte;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
    state.counters["per_MiB"] =
        benchmark::Counter(mib, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void EdgePageReleasesDesktop(benchmark::State& state) { EdgePageReleases(state, readFixture("edge-desktop-real.html")); }
void EdgePageReleasesMobile(benchmark::State& state) { EdgePageReleases(state, readFixture("edge-mobile-real.html")); }
void EdgePageReleasesLarge(benchmark::State& state) { EdgePageReleases(state, releaseNotesPage(2 * mebibyte)); }
BENCHMARK(EdgePageReleasesDesktop)->Unit(benchmark::kMicrosecond);
BENCHMARK(EdgePageReleasesMobile)->Unit(benchmark::kMicrosecond);
BENCHMARK(EdgePageReleasesLarge)->Unit(benchmark::kMicrosecond);

std::string readFixture(const std::string& name) {
    auto text = platform::readFile(std::filesystem::path(VESMARA_UPDATES_FIXTURES) / name);
    if (!text) throw std::runtime_error("missing fixture " + name);
    return *text;
}

// The six sources, each answering after `delay`.
void serveSources(test::LoopbackServer& server, std::chrono::milliseconds delay) {
    auto serve = [&](const std::string& target, const std::string& fixture) {
        test::Reply reply = test::respond(200, readFixture(fixture));
        reply.delay = delay;
        server.serve(target, reply);
    };
    serve("/chrome", "chrome-versions.json");
    serve("/edge-desktop", "edge-desktop.html");
    serve("/edge-mobile", "edge-mobile.html");
    serve("/lookup?id=535886823", "appstore-chrome.json");
    serve("/lookup?id=1288723196", "appstore-edge.json");
    serve("/lookup?id=284815942", "appstore-google.json");
}

// The baseline: the requests of one check in the three rounds a check used
// to make (the App Store lookups together, then Chrome, then both Edge
// pages together), without the proposals.
void SourcesInThreeRounds(benchmark::State& state) {
    const auto delay = std::chrono::milliseconds(state.range(0));
    test::LoopbackServer server;
    serveSources(server, delay);
    platform::CurlHttpClient client;
    const updates::VersionSources sources(
        {server.url("/chrome"), server.url("/edge-desktop"), server.url("/edge-mobile"), server.url("/lookup")}, client);
    std::chrono::steady_clock::duration total{};
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        auto apps = sources.fetchAppStoreVersions();
        auto chrome = sources.fetchChromeVersions();
        auto edge = sources.fetchEdgeVersions();
        total += std::chrono::steady_clock::now() - started;
        benchmark::DoNotOptimize(apps);
        benchmark::DoNotOptimize(chrome);
        benchmark::DoNotOptimize(edge);
    }
    state.counters["x_slowest"] = std::chrono::duration<double>(total).count() /
                                  static_cast<double>(state.iterations()) /
                                  std::chrono::duration<double>(delay).count();
}
BENCHMARK(SourcesInThreeRounds)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void FullCheck(benchmark::State& state) {
    const auto delay = std::chrono::milliseconds(state.range(0));
    test::LoopbackServer server;
    serveSources(server, delay);

    std::random_device random;
    const auto storeDir = std::filesystem::temp_directory_path() / ("vesmara-bench-" + std::to_string(random()));
    std::filesystem::create_directories(storeDir);
    {
        auto opened = platform::openStoreAt(storeDir / "defaults.sqlite3");
        if (!opened.store) {
            state.SkipWithError(opened.error.c_str());
            return;
        }
        platform::Bundle bundle("org.vesmara.Bench", VESMARA_UPDATES_FIXTURES);
        platform::CurlHttpClient client;
        updates::PresetUpdater updater(*opened.store, bundle,
                                       {server.url("/chrome"), server.url("/edge-desktop"),
                                        server.url("/edge-mobile"), server.url("/lookup")},
                                       client);
        std::chrono::steady_clock::duration total{};
        for (auto _ : state) {
            const auto started = std::chrono::steady_clock::now();
            updater.checkForUpdatesAndWait();
            total += std::chrono::steady_clock::now() - started;
            if (updater.pendingUpdates().size() != 9) state.SkipWithError("unexpected proposals");
        }
        state.counters["requests"] = benchmark::Counter(server.totalRequests(), benchmark::Counter::kAvgIterations);
        if (delay.count() > 0 && state.iterations() > 0)
            state.counters["x_slowest"] = std::chrono::duration<double>(total).count() /
                                          static_cast<double>(state.iterations()) /
                                          std::chrono::duration<double>(delay).count();
    }
    std::filesystem::remove_all(storeDir);
}
BENCHMARK(FullCheck)->Arg(100)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

BENCHMARK_MAIN();
