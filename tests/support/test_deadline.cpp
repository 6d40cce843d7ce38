// Built into every test program: a test that has not finished by its deadline ends the program with
// a message naming the test and what it was waiting for, well before ctest's own timeout would kill
// it without a word. The deadline comes from WD_TEST_DEADLINE (seconds).
#include "waiting_note.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Ends a test run that is stuck: gtest calls it at each test's start and end, and a watch thread
// started on the first timed test waits on a condition variable for the current deadline.
class TestDeadline final : public ::testing::EmptyTestEventListener {
public:
    ~TestDeadline() override { Stop(); }

    void OnTestStart(const ::testing::TestInfo& test) override {
        // Read again for every test; unset, zero, negative or non-numeric values all leave that
        // test unwatched.
        const char* setting = std::getenv("WD_TEST_DEADLINE");
        const int seconds = setting ? std::atoi(setting) : 0;
        if (seconds <= 0)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        name_ = std::string(test.test_suite_name()) + "." + test.name();
        seconds_ = seconds;
        deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        running_ = true;
        // Only one watch thread is ever made; later tests just move the deadline and wake it.
        if (!watch_.joinable())
            watch_ = std::thread([this] { Watch(); });
        changed_.notify_all();
    }

    void OnTestEnd(const ::testing::TestInfo&) override {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = false;
        changed_.notify_all();
    }

    void OnTestProgramEnd(const ::testing::UnitTest&) override { Stop(); }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_) {
            if (!running_) {
                changed_.wait(lock);
                continue;
            }
            const auto deadline = deadline_;
            // The deadline is copied before the wait; after a timeout the test must still be
            // running and the deadline unchanged, so a test that ended, or a new test that started
            // while the thread slept, is not blamed.
            if (changed_.wait_until(lock, deadline) == std::cv_status::timeout && running_ &&
                deadline_ == deadline && !stopping_) {
                const std::string waiting = testsupport::WaitingFor();
                // stdout is flushed first, so the test's own output comes before the message on
                // stderr.
                std::fflush(stdout);
                std::fprintf(stderr, "\n%s did not finish within its deadline of %d s; it was waiting for: %s\n",
                             name_.c_str(), seconds_, waiting.empty() ? "(no wait in progress)" : waiting.c_str());
                std::fflush(stderr);
                // _Exit ends the process at once without running destructors or atexit handlers,
                // which a stuck thread could hang in.
                std::_Exit(3);
            }
        }
    }

    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        // The join happens after the lock is released, because the watch thread needs the mutex to
        // see stopping_ and return; a second call finds the thread already joined.
        if (watch_.joinable())
            watch_.join();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread watch_;
    std::string name_;
    int seconds_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    bool running_ = false;
    bool stopping_ = false;
};

[[maybe_unused]] const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestDeadline);
    return true;
}();

} // namespace
