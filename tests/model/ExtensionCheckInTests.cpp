#include "Model/ExtensionCheckIn.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

namespace vesmara {
namespace {

using namespace std::chrono_literals;
using Date = ExtensionCheckIn::Date;

// The host notes a check-in at most once a minute: by its own memory within
// one process, by the stored time across the processes the browser starts
// for one-shot messages. A clock set back does not freeze the time.
TEST(ExtensionCheckIn, NotesAtMostOnceAMinute) {
    test::TemporaryDirectory dir;
    auto store = test::openTemporaryStore(dir.path());
    Date now = Date(1'700'000'000s);
    auto clock = [&] { return now; };

    ExtensionCheckIn host(*store, clock);
    EXPECT_EQ(host.last(), std::nullopt);
    EXPECT_TRUE(host.note().ok());
    EXPECT_EQ(host.last(), now);
    const Date first = now;

    now += 59s;
    EXPECT_TRUE(host.note().ok());
    EXPECT_EQ(host.last(), first) << "within the minute";
    ExtensionCheckIn another(*store, clock);
    EXPECT_TRUE(another.note().ok());
    EXPECT_EQ(store->date("ExtensionLastCheckIn"), first) << "another process sees the stored time";

    now += 1s;
    EXPECT_TRUE(host.note().ok());
    EXPECT_EQ(host.last(), now) << "a minute on";

    now -= 1h;
    ExtensionCheckIn afterClockChange(*store, clock);
    EXPECT_TRUE(afterClockChange.note().ok());
    EXPECT_EQ(afterClockChange.last(), now) << "a stored time in the future counts as stale";
}

TEST(ExtensionCheckIn, AStoreThatRefusesIsReported) {
    test::TemporaryDirectory dir;
    auto inner = test::openTemporaryStore(dir.path());
    test::RefusingStore store(*inner, "disk full");
    ExtensionCheckIn checkIn(store);
    const auto result = checkIn.note();
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.reason(), "disk full");
    EXPECT_EQ(checkIn.last(), std::nullopt);
}

// Each browser's check-in has its own key, so a fresh visit of one does not
// hide that another never came; the key for any browser follows the latest.
TEST(ExtensionCheckIn, EachBrowserIsNotedApartAndTheSharedKeyFollows) {
    test::TemporaryDirectory dir;
    auto store = test::openTemporaryStore(dir.path());
    Date now = Date(1'700'000'000s);
    auto clock = [&] { return now; };

    ExtensionCheckIn chromium(*store, CheckInBrowser::chromium, clock);
    EXPECT_TRUE(chromium.note().ok());
    EXPECT_EQ(store->date("ExtensionLastCheckIn.Chromium"), now);
    EXPECT_EQ(store->date("ExtensionLastCheckIn"), now);
    EXPECT_EQ(chromium.last(CheckInBrowser::firefox), std::nullopt);

    now += 10s;
    ExtensionCheckIn firefox(*store, CheckInBrowser::firefox, clock);
    EXPECT_TRUE(firefox.note().ok()) << "Chromium's minute does not hold Firefox back";
    EXPECT_EQ(store->date("ExtensionLastCheckIn.Firefox"), now);
    EXPECT_EQ(store->date("ExtensionLastCheckIn.Chromium"), now - 10s);
    EXPECT_EQ(store->date("ExtensionLastCheckIn"), now);
    EXPECT_EQ(store->date("ExtensionLastCheckIn.Chrome"), std::nullopt);

    now += 10s;
    ExtensionCheckIn unnamed(*store, std::nullopt, clock);
    EXPECT_TRUE(unnamed.note().ok());
    EXPECT_EQ(store->date("ExtensionLastCheckIn"), now - 10s) << "within the minute of any browser";
    now += 60s;
    EXPECT_TRUE(unnamed.note().ok());
    EXPECT_EQ(store->date("ExtensionLastCheckIn"), now);
    EXPECT_EQ(store->date("ExtensionLastCheckIn.Firefox"), now - 70s) << "a caller of no name is no browser's";
}

TEST(ExtensionCheckIn, ABrowserIsToldByItsArgumentsAndTheProgramThatStartedTheHost) {
    const std::string origin = "chrome-extension://abcdefghijklmnopabcdefghijklmnop/";
    const std::string manifest = "/usr/lib/mozilla/native-messaging-hosts/org.vesmara.vesmara.json";
    struct Case {
        std::vector<std::string> arguments;
        std::string parent;
        std::optional<CheckInBrowser> browser;
    };
    const std::vector<Case> cases = {
        {{manifest, "vesmara@vesmara.org"}, "/usr/lib/firefox-esr/firefox-esr", CheckInBrowser::firefox},
        {{manifest, "vesmara@vesmara.org"}, "", CheckInBrowser::firefox},
        {{origin}, "/usr/lib/chromium/chromium", CheckInBrowser::chromium},
        {{origin}, "/usr/lib/chromium/chromium (deleted)", CheckInBrowser::chromium},
        {{origin}, "/usr/lib64/chromium-browser/chromium-browser", CheckInBrowser::chromium},
        {{origin}, "/snap/chromium/3001/usr/lib/chromium-browser/chrome", CheckInBrowser::chromium},
        {{origin}, "/opt/google/chrome/chrome", CheckInBrowser::chrome},
        {{origin}, "/opt/google/chrome-beta/chrome (deleted)", CheckInBrowser::chrome},
        // Others of the family, and parents that say nothing.
        {{origin}, "/opt/brave.com/brave/brave", std::nullopt},
        {{origin}, "/opt/microsoft/msedge/msedge", std::nullopt},
        {{origin}, "/home/me/chrome", std::nullopt},
        {{origin}, "chromium", std::nullopt},
        {{origin}, "", std::nullopt},
        {{}, "/usr/lib/chromium/chromium", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::vector<std::string_view> arguments(c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(checkInBrowserOf(arguments, c.parent), c.browser)
            << c.parent << " with " << c.arguments.size() << " argument(s)";
        // The host reads its parent's program only when it is needed.
        if (!checkInNeedsParent(arguments)) {
            EXPECT_EQ(checkInBrowserOf(arguments, ""), c.browser) << c.arguments.size() << " argument(s), no parent";
        }
    }
}

// The mark beside the store tells a check-in less than a minute old by its
// file's time alone; no file, an old time, one in the future or a store
// written after the mark was set say "ask the store".
TEST(ExtensionCheckIn, TheMarkTellsARecentCheckInOnlyWhileTheStoreIsAsItWas) {
    test::TemporaryDirectory dir;
    auto store = test::openTemporaryStore(dir.path());
    ASSERT_FALSE(store->location().empty());
    const Date now = std::chrono::time_point_cast<Date::duration>(std::chrono::system_clock::now());
    CheckInMark mark(store->location());
    EXPECT_FALSE(mark.recent(now)) << "no mark yet";
    const struct {
        std::chrono::seconds noted;  // relative to now
        bool recent;
    } cases[] = {{0s, true}, {-59s, true}, {-60s, false}, {-3600s, false}, {5s, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(mark.set(now + c.noted));
        EXPECT_EQ(mark.recent(now), c.recent) << "noted " << c.noted.count() << " s from now";
    }

    ASSERT_TRUE(mark.set(now));
    ASSERT_TRUE(mark.recent(now));
    // Each browser has its own: Chromium's fresh mark says nothing of Firefox.
    const CheckInMark chromium(store->location(), CheckInBrowser::chromium);
    const CheckInMark firefox(store->location(), CheckInBrowser::firefox);
    ASSERT_TRUE(chromium.set(now));
    EXPECT_TRUE(chromium.recent(now));
    EXPECT_FALSE(firefox.recent(now)) << "another browser's mark";
    std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(store->setDate(now - 90s, "ExtensionLastCheckIn").ok());
    ASSERT_TRUE(store->synchronize().ok());
    EXPECT_FALSE(mark.recent(now)) << "the store was written after the mark";

    CheckInMark nowhere(dir.path() / "missing" / "defaults.sqlite3");
    EXPECT_FALSE(nowhere.set(now)) << "a folder that is not there";
    EXPECT_FALSE(nowhere.recent(now));
}

} // namespace
} // namespace vesmara
