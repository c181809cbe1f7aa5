#include "StartupTask.h"

#include "Model/StoreKeys.h"

namespace vesmara {

StartupTask::StartupTask(platform::KeyValueStore& standardDefaults, platform::ReviewRequester& reviews)
    : defaults_(standardDefaults), reviews_(reviews) {}

std::int64_t StartupTask::countLaunchAndRequestReview() {
    // The count and the prompt mark are the app's own bookkeeping: a store
    // that refuses them costs at most a review request asked once more, so
    // start-up goes on without telling the user.
    (void)defaults_.setInteger(defaults_.integer(keys::launchCount) + 1, keys::launchCount);
    const auto launches = defaults_.integer(keys::launchCount);
    if (launches >= 3 && !defaults_.boolean(keys::reviewPrompted)) {
        reviews_.requestReview();
        (void)defaults_.setBool(true, keys::reviewPrompted);
    }
    return launches;
}

} // namespace vesmara
