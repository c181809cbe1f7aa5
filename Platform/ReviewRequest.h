#pragma once

namespace vesmara::platform {

// Asks the system to show its rating prompt, which the system may or may
// not show.
class ReviewRequester {
public:
    virtual ~ReviewRequester() = default;
    virtual void requestReview() = 0;
};

// This platform has no store to rate the app in: the request shows nothing
// and is only counted.
class RecordingReviewRequester final : public ReviewRequester {
public:
    void requestReview() override { ++requests_; }
    int requests() const { return requests_; }

private:
    int requests_ = 0;
};

} // namespace vesmara::platform
