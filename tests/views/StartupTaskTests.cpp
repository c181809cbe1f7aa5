/*
 * Checks the launch counter and the review request that depends on it, both driven by two stored
 * keys, LaunchCount and ReviewPrompted. Each call adds one to the count, and a request goes out
 * once the new count is at least 3 while the flag is not set; the request also sets the flag.
 */
#include "Views/StartupTask.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace vesmara {
namespace {

TEST(StartupTask, CountsLaunchesAndAsksForAReviewOnce) {
    struct Case {
        const char* what;
        // nullopt leaves the key unwritten, which counts as zero: the first launch ends at 1.
        std::optional<std::int64_t> storedCount;
        std::optional<bool> prompted;
        std::int64_t expectedCount;
        int expectedRequests;
    };
    const Case cases[] = {
        {"first launch", std::nullopt, std::nullopt, 1, 0},
        {"second launch", 1, std::nullopt, 2, 0},
        {"third launch", 2, std::nullopt, 3, 1},
        {"fourth launch, already asked", 3, true, 4, 0},
        {"count already 10, flag cleared", 10, false, 11, 1},
    };
    for (const auto& c : cases) {
        // A fresh directory per case keeps one case's count and flag out of the next.
        test::TemporaryDirectory dir;
        auto store = test::openTemporaryStore(dir.path());
        if (c.storedCount) {
            EXPECT_TRUE(store->setInteger(*c.storedCount, "LaunchCount").ok());
        }
        if (c.prompted) {
            EXPECT_TRUE(store->setBool(*c.prompted, "ReviewPrompted").ok());
        }
        platform::RecordingReviewRequester reviews;
        StartupTask task(*store, reviews);
        EXPECT_EQ(task.countLaunchAndRequestReview(), c.expectedCount) << c.what;
        EXPECT_EQ(store->integer("LaunchCount"), c.expectedCount) << c.what;
        EXPECT_EQ(reviews.requests(), c.expectedRequests) << c.what;
        // The flag must be true after a request or if it was true before, and false otherwise.
        EXPECT_EQ(store->boolean("ReviewPrompted"), c.expectedRequests > 0 || c.prompted.value_or(false)) << c.what;
    }
}

TEST(StartupTask, TheThirdLaunchAsksAndTheFourthDoesNot) {
    test::TemporaryDirectory dir;
    auto store = test::openTemporaryStore(dir.path());
    platform::RecordingReviewRequester reviews;
    StartupTask task(*store, reviews);
    // The third call sets the flag, so calls four and five only count.
    for (int launch = 1; launch <= 5; ++launch) task.countLaunchAndRequestReview();
    EXPECT_EQ(reviews.requests(), 1);
    EXPECT_EQ(store->integer("LaunchCount"), 5);
}

} // namespace
} // namespace vesmara
