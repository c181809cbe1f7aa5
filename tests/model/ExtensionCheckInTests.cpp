#include "Model/ExtensionCheckIn.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace vesmara
