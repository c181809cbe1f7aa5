#pragma once

#include "Platform/KeyValueStore.h"
#include "Platform/ReviewRequest.h"

#include <cstdint>

namespace vesmara {

// The first steps of the app's start-up, run when the main tab view is first
// shown: count the launch in the app's standard store ("LaunchCount") and,
// from the third launch on, ask once for a review ("ReviewPrompted"). The
// version check that follows is started by the caller.
class StartupTask {
public:
    StartupTask(platform::KeyValueStore& standardDefaults, platform::ReviewRequester& reviews);

    // Returns the launch count after counting this launch.
    std::int64_t countLaunchAndRequestReview();

private:
    platform::KeyValueStore& defaults_;
    platform::ReviewRequester& reviews_;
};

} // namespace vesmara
