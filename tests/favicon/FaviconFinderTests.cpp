#include "LoopbackServer.h"

#include "Platform/FaviconFinder.h"

#include <gtest/gtest.h>

#include <future>
#include <map>
#include <optional>

namespace vesmara::test {
namespace {

using platform::Favicon;
using platform::FaviconFinder;
using platform::FaviconFinderOptions;

// Test images are bodies beginning with "IMG:"; anything else does not
// decode.
bool decodes(const std::string& bytes) { return bytes.starts_with("IMG:"); }

Reply image(const std::string& name) { return respond(200, "IMG:" + name, "image/png"); }
Reply html(const std::string& text) { return respond(200, text, "text/html"); }

// For tests of stalled servers: a stall ends after a second instead of ten.
FaviconFinderOptions quick() {
    FaviconFinderOptions options;
    options.stallTimeout = std::chrono::seconds(1);
    return options;
}

// Replaces every "{origin}" with the server's http://127.0.0.1:port.
std::string withOrigin(std::string text, const LoopbackServer& server) {
    const std::string origin = server.url("");
    for (std::size_t at = text.find("{origin}"); at != std::string::npos; at = text.find("{origin}", at))
        text.replace(at, 8, origin);
    return text;
}

TEST(FaviconPageAddress, PutsHttpsBeforeABareDomainOnly) {
    const std::pair<std::string, std::string> cases[] = {
        {"example.com", "https://example.com"},
        {"www.example.com/path", "https://www.example.com/path"},
        {"https://example.com", "https://example.com"},
        {"http://example.com/x", "http://example.com/x"},
        // The prefix test is case-sensitive and knows only these two schemes.
        {"HTTPS://example.com", "https://HTTPS://example.com"},
        {"ftp://example.com", "https://ftp://example.com"},
        {"https:/example.com", "https://https:/example.com"},
    };
    for (const auto& [site, address] : cases) EXPECT_EQ(platform::faviconPageAddress(site), address) << site;
}

// Which icon a site yields: each case is a small site (paths and replies,
// "{origin}" standing for the server) whose page is /page.
struct SiteCase {
    std::string name;
    std::map<std::string, Reply> site;
    std::optional<std::string> icon;  // the path whose image is the answer
    Favicon::Source source = Favicon::Source::declared;
    int maxRequests = 10;
};

std::vector<SiteCase> siteCases() {
    const std::string head = "<!DOCTYPE html><html><head><meta charset=utf-8><title>A site</title>";
    return {
        {"touch icon before a larger icon",
         {{"/page", html(head + R"(<link rel="icon" sizes="512x512" href="/big.png">
                                  <link rel="apple-touch-icon" sizes="57x57" href="/touch.png"></head><body>hi)")},
          {"/big.png", image("big")}, {"/touch.png", image("touch")}},
         "/touch.png"},
        {"precomposed touch icon, rel in any case",
         {{"/page", html(head + R"(<LINK REL="Shortcut Icon" HREF="/icon.png">
                                  <link rel="APPLE-TOUCH-ICON-PRECOMPOSED" href="/touch.png">)")},
          {"/icon.png", image("icon")}, {"/touch.png", image("touch")}},
         "/touch.png"},
        {"largest declared size first, then document order",
         {{"/page", html(head + R"(<link rel=icon href=/plain.png>
                                  <link rel=icon sizes=16x16 href=/16.png>
                                  <link rel=icon sizes="32x32 96X96" href=/96.png>
                                  <link rel=icon sizes=48x48 href=/48.png>)")},
          {"/plain.png", image("plain")}, {"/16.png", image("16")}, {"/96.png", image("96")}, {"/48.png", image("48")}},
         "/96.png"},
        {"\"any\" counts as the largest size",
         {{"/page", html(head + R"(<link rel=icon sizes=256x256 href=/256.png><link rel=icon sizes=any href=/any.svg>)")},
          {"/256.png", image("256")}, {"/any.svg", image("any")}},
         "/any.svg"},
        {"a touch icon that is not an image gives way to the next candidate",
         {{"/page", html(head + R"(<link rel=apple-touch-icon href=/touch.png><link rel=icon href=/icon.png>)")},
          {"/touch.png", respond(200, "<html>not an image</html>", "image/png")}, {"/icon.png", image("icon")}},
         "/icon.png"},
        {"a missing declared icon gives way to the next candidate",
         {{"/page", html(head + R"(<link rel=apple-touch-icon href=/gone.png><link rel=icon href=/icon.png>)")},
          {"/icon.png", image("icon")}},
         "/icon.png"},
        {"an oversized image gives way to the next candidate",
         {{"/page", html(head + R"(<link rel=apple-touch-icon href=/huge.png><link rel=icon href=/icon.png>)")},
          {"/huge.png", respond(200, "IMG:" + std::string(std::size_t{1} << 20, 'x'), "image/png")},
          {"/icon.png", image("icon")}},
         "/icon.png"},
        {"an icon in a redirect loop gives way to the next candidate",
         {{"/page", html(head + R"(<link rel=apple-touch-icon href=/loop.png><link rel=icon href=/icon.png>)")},
          {"/loop.png", redirectTo("/loop.png")}, {"/icon.png", image("icon")}},
         "/icon.png"},
        {"file:, data:, javascript: and ftp: addresses are skipped",
         {{"/page", html(head + R"html(<link rel=apple-touch-icon href="file:///etc/hostname">
                                  <link rel=apple-touch-icon href="data:image/png;base64,SU1HOmRhdGE=">
                                  <link rel=apple-touch-icon href="javascript:alert(1)">
                                  <link rel=apple-touch-icon href="ftp://127.0.0.1/touch.png">
                                  <link rel=icon href=/icon.png>)html")},
          {"/icon.png", image("icon")}},
         "/icon.png", Favicon::Source::declared, /* the page and the icon: none spent on the others */ 2},
        {"relative to the page's folder",
         {{"/page", redirectTo("/dir/sub/index.html")},
          {"/dir/sub/index.html", html(head + R"(<link rel=apple-touch-icon href="  ../icons/touch.png ">)")},
          {"/dir/icons/touch.png", image("touch")}},
         "/dir/icons/touch.png"},
        {"relative to <base href>, which may come after the link",
         {{"/page", html(head + R"(<link rel=icon href="icon.png?v=2#top"><base href="/static/img/">)")},
          {"/static/img/icon.png?v=2", image("icon")}, {"/icon.png?v=2", image("wrong")}},
         "/static/img/icon.png?v=2"},
        {"after a tracking image in the head",
         {{"/page", html(head + R"(<noscript><img height=1 width=1 src="/pixel?id=1"></noscript>
                                  <link rel=icon href=/icon.png></head><body><div><link rel=apple-touch-icon href=/t.png>)")},
          {"/icon.png", image("icon")}, {"/t.png", image("touch")}},
         "/icon.png"},
        {"a network-path reference",
         {{"/page", html(head + R"(<link rel=icon href="//{host}/cdn/icon.png">)")}, {"/cdn/icon.png", image("icon")}},
         "/cdn/icon.png"},
        {"manifest: launcher-icon-4x.png first, relative to the manifest",
         {{"/page", html(head + R"(<link rel="manifest" href="/app/site.webmanifest">)")},
          {"/app/site.webmanifest",
           respond(200, R"({"name":"A","icons":[{"src":"icons/big.png","sizes":"512x512"},
                           {"src":"icons/launcher-icon-4x.png","sizes":"192x192"},
                           {"src":"icons/small.png","sizes":"48x48"}]})",
                   "application/manifest+json")},
          {"/app/icons/big.png", image("big")}, {"/app/icons/launcher-icon-4x.png", image("launcher")},
          {"/app/icons/small.png", image("small")}},
         "/app/icons/launcher-icon-4x.png", Favicon::Source::manifest},
        {"manifest: otherwise the largest",
         {{"/page", html(head + R"(<link rel=manifest href=/m.json>)")},
          {"/m.json", respond(200, R"({"icons":[{"src":"/48.png","sizes":"48x48"},{"src":"/192.png","sizes":"192x192"},
                                      {"src":"/nosize.png"}]})",
                              "application/json")},
          {"/48.png", image("48")}, {"/192.png", image("192")}, {"/nosize.png", image("nosize")}},
         "/192.png", Favicon::Source::manifest},
        {"manifest after declared icons that fail",
         {{"/page", html(head + R"(<link rel=icon href=/broken.png><link rel=manifest href=/m.json>)")},
          {"/broken.png", respond(200, "GIF89a?", "image/gif")},
          {"/m.json", respond(200, R"({"icons":[{"src":"/app.png","sizes":"96x96"}]})", "application/json")},
          {"/app.png", image("app")}, {"/favicon.ico", image("root")}},
         "/app.png", Favicon::Source::manifest},
        {"root favicon.ico when the page declares nothing",
         {{"/page", html(head + "</head><body><p>No icons here.")}, {"/favicon.ico", image("root")}},
         "/favicon.ico", Favicon::Source::siteRoot},
        {"root favicon.ico when nothing else decodes",
         {{"/page", html(head + R"(<link rel=icon href=/broken.png><link rel=manifest href=/m.json>)")},
          {"/broken.png", respond(200, "broken", "image/png")},
          {"/m.json", respond(200, "{ not json", "application/json")},
          {"/favicon.ico", image("root")}},
         "/favicon.ico", Favicon::Source::siteRoot},
        {"root favicon.ico when the page is missing",
         {{"/favicon.ico", image("root")}},
         "/favicon.ico", Favicon::Source::siteRoot},
        {"root favicon.ico when the page is too large to read",
         {{"/page", html(head + "<link rel=icon href=/icon.png>" + std::string(std::size_t{2} << 20, ' '))},
          {"/icon.png", image("icon")}, {"/favicon.ico", image("root")}},
         "/favicon.ico", Favicon::Source::siteRoot},
        {"root favicon.ico when the page is in a redirect loop",
         {{"/page", redirectTo("/page")}, {"/favicon.ico", image("root")}},
         "/favicon.ico", Favicon::Source::siteRoot},
        {"no icon at all",
         {{"/page", html(head + R"(<link rel=stylesheet href=/s.css><link rel=mask-icon href=/mask.svg>)")},
          {"/s.css", image("css")}, {"/mask.svg", image("mask")}},
         std::nullopt},
        {"meta refresh is not followed",
         {{"/page", html(head + R"(<meta http-equiv="refresh" content="0; url=/other">)")},
          {"/other", html(head + "<link rel=icon href=/icon.png>")}, {"/icon.png", image("icon")}},
         std::nullopt},
    };
}

TEST(FaviconFinder, ChoosesTheIconBySourceKindAndSize) {
    for (const SiteCase& c : siteCases()) {
        SCOPED_TRACE(c.name);
        LoopbackServer server;
        const std::string host = "127.0.0.1:" + std::to_string(server.port());
        for (auto [path, reply] : c.site) {
            reply.body = withOrigin(reply.body, server);
            for (std::size_t at = reply.body.find("{host}"); at != std::string::npos; at = reply.body.find("{host}"))
                reply.body.replace(at, 6, host);
            server.serve(path, reply);
        }

        FaviconFinderOptions options;
        options.maxRequests = c.maxRequests;
        const auto found = FaviconFinder(options).find(server.url("/page"), decodes);
        if (!c.icon) {
            EXPECT_FALSE(found) << found->url;
            continue;
        }
        ASSERT_TRUE(found);
        EXPECT_EQ(found->url, server.url(*c.icon));
        EXPECT_EQ(found->source, c.source);
        EXPECT_TRUE(decodes(found->bytes));
        EXPECT_EQ(server.requestCount(*c.icon), 1);
    }
}

TEST(FaviconFinder, UsesTheRootOfTheSiteThePageRedirectedTo) {
    LoopbackServer first;
    LoopbackServer second;
    first.serve("/", redirectTo(second.url("/home")));
    first.serve("/favicon.ico", image("first"));
    second.serve("/home", html("<title>Moved</title>"));
    second.serve("/favicon.ico", image("second"));

    // The second server stands for another public site: loopback
    // addresses other than the site's own are reachable only when named.
    FaviconFinderOptions options;
    options.alsoReachable = {{platform::IpAddress::v4(127, 0, 0, 1), static_cast<std::uint16_t>(second.port())}};
    const auto found = FaviconFinder(options).find(first.url("/"), decodes);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bytes, "IMG:second");
    EXPECT_EQ(first.requestCount("/favicon.ico"), 0);
}

TEST(FaviconFinder, ReachesNoInternalAddressButTheSiteItself) {
    // A site on loopback names another local server in every way a page
    // can; that server must hear nothing, and the lookup goes on to the
    // site's own root icon. The site is given by its address or as
    // localhost.
    LoopbackServer other;
    other.serve("/internal-admin?delete=all", image("other"));
    other.route("/", [](const std::string&) { return image("other"); });
    const std::string port = std::to_string(other.port());
    const std::string otherOrigin = "http://127.0.0.1:" + port;
    const std::pair<std::string, std::map<std::string, Reply>> cases[] = {
        {"link href", {{"/page", html("<link rel=icon href=\"" + otherOrigin + "/internal-admin?delete=all\">")}}},
        {"link href by name", {{"/page", html("<link rel=icon href=\"http://localhost:" + port + "/icon.png\">")}}},
        {"link href as IPv6", {{"/page", html("<link rel=icon href=\"http://[::ffff:127.0.0.1]:" + port + "/i.png\">")}}},
        {"link href as one number", {{"/page", html("<link rel=icon href=\"http://2130706433:" + port + "/i.png\">")}}},
        {"link href to this host", {{"/page", html("<link rel=icon href=\"http://0.0.0.0:" + port + "/i.png\">")}}},
        {"base href", {{"/page", html("<base href=\"" + otherOrigin + "/\"><link rel=icon href=icon.png>")}}},
        {"the page redirects", {{"/page", redirectTo(otherOrigin + "/page")}}},
        {"the page redirects by name", {{"/page", redirectTo("http://localhost:" + port + "/page", 301)}}},
        {"an icon redirects", {{"/page", html("<link rel=icon href=/icon.png>")}, {"/icon.png", redirectTo(otherOrigin + "/x.png")}}},
        {"the manifest", {{"/page", html("<link rel=manifest href=\"" + otherOrigin + "/m.json\">")}}},
        {"an icon of the manifest",
         {{"/page", html("<link rel=manifest href=/m.json>")},
          {"/m.json", respond(200, R"({"icons":[{"src":")" + otherOrigin + R"(/app.png"}]})")}}},
    };
    for (const char* host : {"127.0.0.1", "localhost"}) {
        for (const auto& [name, replies] : cases) {
            SCOPED_TRACE(std::string(host) + ": " + name);
            LoopbackServer site;
            for (const auto& [path, reply] : replies) site.serve(path, reply);
            site.serve("/favicon.ico", image("root"));

            const auto found =
                FaviconFinder().find("http://" + std::string(host) + ":" + std::to_string(site.port()) + "/page", decodes);
            ASSERT_TRUE(found);
            EXPECT_EQ(found->bytes, "IMG:root");
            EXPECT_EQ(found->source, Favicon::Source::siteRoot);
        }
    }
    EXPECT_EQ(other.totalRequests(), 0);
}

TEST(FaviconFinder, FetchesNothingForAddressesOtherThanHttp) {
    LoopbackServer server;
    server.serve("/favicon.ico", image("root"));
    const std::string port = std::to_string(server.port());
    for (const std::string& address : std::vector<std::string>{"file:///etc/hostname", "ftp://127.0.0.1:" + port + "/", "data:text/html,hi",
                                      "127.0.0.1:" + port, "https://exa mple.com", "https://", "", "not an address"}) {
        SCOPED_TRACE(address);
        EXPECT_FALSE(FaviconFinder().find(address, decodes));
    }
    EXPECT_EQ(server.totalRequests(), 0);
}

TEST(FaviconFinder, EndsTheLookupAtAStalledServer) {
    // A page or an icon that stops sending ends the whole lookup: nothing
    // after it is asked for, not even the root icon.
    for (const auto stall : {Reply::Stall::beforeHeaders, Reply::Stall::midBody}) {
        SCOPED_TRACE(static_cast<int>(stall));
        std::promise<void> release;
        LoopbackServer server;
        Reply stalledPage = html("<link rel=icon href=/icon.png>" + std::string(4096, ' '));
        stalledPage.stall = stall;
        stalledPage.release = release.get_future().share();
        server.serve("/page", stalledPage);
        server.serve("/icon.png", image("icon"));
        server.serve("/favicon.ico", image("root"));

        Reply stalledIcon = image(std::string(4096, 'x'));
        stalledIcon.stall = stall;
        stalledIcon.release = stalledPage.release;
        server.serve("/other", html("<link rel=apple-touch-icon href=/stalled.png><link rel=icon href=/icon.png>"));
        server.serve("/stalled.png", stalledIcon);

        const FaviconFinder finder(quick());
        EXPECT_FALSE(finder.find(server.url("/page"), decodes));
        EXPECT_FALSE(finder.find(server.url("/other"), decodes));
        EXPECT_EQ(server.requestCount("/stalled.png"), 1);
        EXPECT_EQ(server.requestCount("/icon.png"), 0);
        EXPECT_EQ(server.requestCount("/favicon.ico"), 0);
        release.set_value();
    }
}

TEST(FaviconFinder, StopsWhenAskedTo) {
    LoopbackServer server;
    Reply stalled = html("<link rel=icon href=/icon.png>");
    stalled.stall = Reply::Stall::beforeHeaders;
    server.serve("/page", stalled);
    server.serve("/favicon.ico", image("root"));

    FaviconFinderOptions patient;  // would wait ten seconds for the stalled page
    std::stop_source stop;
    auto lookup = std::async(std::launch::async, [&] {
        return FaviconFinder(patient).find(server.url("/page"), decodes, stop.get_token());
    });
    ASSERT_TRUE(server.waitForRequests(1));
    stop.request_stop();
    EXPECT_FALSE(lookup.get());
    EXPECT_EQ(server.requestCount("/favicon.ico"), 0);
}

TEST(FaviconFinder, KeepsToItsRequestBudgetCountingRedirects) {
    // Twenty declared icons, each two redirects away from a reply that does
    // not decode, then a manifest and the root icon: the budget runs out
    // first, in the middle of a redirect chain.
    for (const int budget : {1, 2, 5, 10}) {
        SCOPED_TRACE(budget);
        LoopbackServer server;
        std::string page;
        for (int i = 0; i < 20; ++i) {
            const std::string n = std::to_string(i);
            page += "<link rel=icon href=/i" + n + ">";
            server.serve("/i" + n, redirectTo("/i" + n + "a"));
            server.serve("/i" + n + "a", redirectTo("/i" + n + "b"));
            server.serve("/i" + n + "b", respond(200, "not an image"));
        }
        page += "<link rel=manifest href=/m.json>";
        server.serve("/page", html(page));
        server.serve("/m.json", respond(200, R"({"icons":[{"src":"/app.png"}]})"));
        server.serve("/app.png", image("app"));
        server.serve("/favicon.ico", image("root"));

        FaviconFinderOptions options;
        options.maxRequests = budget;
        EXPECT_FALSE(FaviconFinder(options).find(server.url("/page"), decodes));
        EXPECT_EQ(server.totalRequests(), budget);
    }
}

TEST(FaviconFinder, ReadsTheHeadOfAHostilePage) {
    // Deep nesting and tags with many attributes cost an HTML parser time
    // far beyond their size; the icon is declared before them.
    std::string deep = "<html><head><link rel=icon href=/icon.png></head><body>";
    while (deep.size() < (std::size_t{2} << 20) - 100) deep += "<div>";
    std::string attributes = "<head><link rel=icon href=/icon.png><meta";
    for (int i = 0; attributes.size() < (std::size_t{1} << 20); ++i) attributes += " a" + std::to_string(i);
    attributes += "><link rel=apple-touch-icon href=/touch.png>";
    std::string repeatedRoot = "<link rel=icon href=/icon.png>";
    for (int i = 0; repeatedRoot.size() < (std::size_t{1} << 20); ++i) repeatedRoot += "<html a" + std::to_string(i) + ">";
    // Elements that nest once the body has begun, after </head> or after an
    // end tag that opens the body.
    std::string afterHead = "<head><link rel=icon href=/icon.png></head>";
    while (afterHead.size() < (std::size_t{1} << 20)) afterHead += "<noscript>";
    std::string afterBreak = "<head><link rel=icon href=/icon.png></br>";
    while (afterBreak.size() < (std::size_t{1} << 20)) afterBreak += "<noscript>";
    std::string afterImage = "<head><link rel=icon href=/icon.png><img>";
    while (afterImage.size() < (std::size_t{1} << 20)) afterImage += "<noscript>";

    for (const std::string* page : {&deep, &attributes, &repeatedRoot, &afterHead, &afterBreak, &afterImage}) {
        SCOPED_TRACE(page->substr(0, 80));
        LoopbackServer server;
        server.serve("/page", html(*page));
        server.serve("/icon.png", image("icon"));
        server.serve("/touch.png", image("touch"));
        // What is checked here is what is found, not how fast: a slow
        // machine (sanitizers, a loaded builder) must not run into the
        // time limits meant for stalled servers.
        FaviconFinderOptions patient;
        patient.stallTimeout = patient.requestTimeout = patient.lookupTimeout = std::chrono::minutes(5);
        const auto found = FaviconFinder(patient).find(server.url("/page"), decodes);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->url, server.url("/icon.png"));
    }
}

TEST(FaviconFinder, ReadsManifestsUpToTheNestingBound) {
    const auto manifest = [](std::size_t levels) {
        return R"({"icons":[{"src":"/a.png","sizes":"16x16"},{"src":"/b.png","sizes":"64x64","x":)" +
               std::string(levels, '[') + std::string(levels, ']') + "}]}";
    };
    EXPECT_EQ(platform::readManifestIconReferences(manifest(61)), (std::vector<std::string>{"/b.png", "/a.png"}));
    EXPECT_TRUE(platform::readManifestIconReferences(manifest(62)).empty()) << "deeper than the bound: malformed";
    EXPECT_TRUE(platform::readManifestIconReferences(manifest(1000000)).empty());
    EXPECT_TRUE(platform::readManifestIconReferences(std::string(1000000, '{')).empty());

    const auto page = platform::readFaviconDeclarations(
        "<base href=/b/><link rel=manifest href=m.json><link rel=icon href=i.png sizes=16x16>"
        "<link rel=apple-touch-icon href=t.png><link rel=icon href=j.png sizes=any>");
    EXPECT_EQ(page.base, "/b/");
    EXPECT_EQ(page.manifest, "m.json");
    EXPECT_EQ(page.icons, (std::vector<std::string>{"t.png", "j.png", "i.png"}));
}

TEST(FaviconFinder, WithoutAValidatorTakesTheFirstNonEmptyImage) {
    LoopbackServer server;
    server.serve("/page", html("<link rel=apple-touch-icon href=/empty.png><link rel=icon href=/any.bin>"));
    server.serve("/empty.png", respond(200, ""));
    server.serve("/any.bin", respond(200, "whatever the bytes are"));
    const auto found = FaviconFinder().find(server.url("/page"), {});
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bytes, "whatever the bytes are");
}

} // namespace
} // namespace vesmara::test
