#pragma once
// A named pipe that nobody writes to, and a check that a call given its path returns instead of
// waiting for a writer (opening such a pipe for reading blocks until one comes).
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace testsupport {

class NamedPipe final {
public:
    explicit NamedPipe(std::string path) : path_(std::move(path)) {
        if (::mkfifo(path_.c_str(), 0600) != 0)
            throw std::runtime_error("mkfifo failed for " + path_);
    }
    NamedPipe(const NamedPipe&) = delete;
    NamedPipe& operator=(const NamedPipe&) = delete;
    ~NamedPipe() { ::unlink(path_.c_str()); }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Runs `call` on another thread. When it has not returned within the deadline the test fails, and the
// pipe at `pipePath` is opened for writing and closed again so that the stuck call can return.
inline void ExpectNoWaitOnPipe(const std::string& pipePath, const std::function<void()>& call,
                               const std::string& what) {
    std::packaged_task<void()> task(call);
    std::future<void> done = task.get_future();
    std::thread runner(std::move(task));
    if (done.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << what << ": still waiting on the named pipe " << pipePath << " after 30 s";
        while (done.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            const int writer = ::open(pipePath.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
        }
    }
    runner.join();
    done.get();
}

} // namespace testsupport
