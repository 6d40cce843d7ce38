#pragma once
// What the running test is waiting for, so a test that runs out of time can say so. Plain C++: every
// test program carries the deadline watch, also those without Qt.
#include <mutex>
#include <string>
#include <utility>

namespace testsupport {

namespace detail {
inline std::mutex waitingMutex;
inline std::string waitingFor;
} // namespace detail

inline std::string WaitingFor() {
    std::lock_guard<std::mutex> lock(detail::waitingMutex);
    return detail::waitingFor;
}

// Names what the test waits for while it lives; nested waits put the outer name back.
class Waiting final {
public:
    explicit Waiting(std::string what) {
        std::lock_guard<std::mutex> lock(detail::waitingMutex);
        outer_ = std::exchange(detail::waitingFor, std::move(what));
    }
    ~Waiting() {
        std::lock_guard<std::mutex> lock(detail::waitingMutex);
        detail::waitingFor = std::move(outer_);
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

private:
    std::string outer_;
};

} // namespace testsupport
