/*
 * Helpers for project tests: temporary folders, whole-file reading and writing, forked children
 * that run under restrictions, and a key home for each run. ChildRun forks; the child applies
 * SetUpChild, which can set up a private tmpfs, a file size limit and dropped root file rights.
 * The child then runs the body and sends "R" plus the body's result, or "S" plus the reason setup
 * failed, through a pipe, which the parent reads to its end before reaping the child.
 * KeyStoreOfThisRun is built during static initialisation, so XDG_DATA_HOME points at the test key
 * home before any test runs.
 */
#include "project_test_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <linux/capability.h>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace projecttest {

TempFolder::TempFolder() {
    // mkdtemp replaces the XXXXXX in place with a unique suffix and creates the folder.
    std::string pattern = (std::filesystem::temp_directory_path() / "wd-project-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // Owner rights are restored first, so folders a test made unreadable can still be removed;
    // errors are ignored.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

// write may take only part of the text, so this loops; it stops silently on an error or a
// zero-length write.
void PutAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
        if (put <= 0)
            return;
        done += static_cast<std::size_t>(put);
    }
}

// Drops the rights that let root past file permissions.
bool DropFileRights() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 capability sets span two 32-bit words; cap / 32 picks the word and cap % 32 the
    // bit, so cap 33 would be bit 1 of word 1.
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        data[cap / 32].effective &= ~(1u << (cap % 32));
        data[cap / 32].permitted &= ~(1u << (cap % 32));
    }
    return ::syscall(SYS_capset, &header, data) == 0;
}

// The child's set-up; "" when done, else why it could not be.
std::string SetUpChild(const ChildSetup& setup, const std::function<void()>& prepare) {
    if (!setup.tmpfsAt.empty()) {
        // The mount namespace keeps the tmpfs out of the parent's view, and making "/" private
        // stops mounts from propagating back.
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace of its own: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounts cannot be made private: ") + std::strerror(errno);
        const std::string size = "size=" + std::to_string(setup.tmpfsBytes) + ",mode=0755";
        if (::mount("wd-test", setup.tmpfsAt.c_str(), "tmpfs", 0, size.c_str()) != 0)
            return std::string("no tmpfs: ") + std::strerror(errno);
    }
    // prepare runs while the tmpfs is still writable; the read-only remount comes after it.
    if (prepare)
        prepare();
    if (setup.tmpfsReadOnly &&
        ::mount(nullptr, setup.tmpfsAt.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return std::string("the tmpfs stays writable: ") + std::strerror(errno);
    if (setup.fileSizeLimit >= 0) {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
        // child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(setup.fileSizeLimit),
                           static_cast<rlim_t>(setup.fileSizeLimit)};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return std::string("no file size limit: ") + std::strerror(errno);
    }
    if (setup.withoutFileRights && ::geteuid() == 0 && !DropFileRights())
        return std::string("root keeps its file rights: ") + std::strerror(errno);
    return {};
}

} // namespace

ChildResult ChildRun(const ChildSetup& setup, const std::function<void()>& prepare,
                     const std::function<std::string()>& body) {
    int channel[2];
    if (::pipe(channel) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        ::close(channel[0]);
        const std::string why = SetUpChild(setup, prepare);
        // _exit skips static destructors in the forked copy, such as the removal of the run's key
        // home folder.
        PutAll(channel[1], why.empty() ? "R" + body() : "S" + why);
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string got;
    char buffer[4096];
    // The parent has closed its write end, so read returns 0 only when the child has exited or
    // closed the pipe.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(channel[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // An empty answer means the child died before writing; the wait status is reported instead.
    if (got.empty())
        return {"the child ended without an answer, status " + std::to_string(status), ""};
    // A setup failure goes in the second field, with the first field empty.
    if (got[0] == 'S')
        return {"", got.substr(1)};
    return {got.substr(1), ""};
}

namespace {
// Keys made by the tests stay out of the real user's key file.
struct KeyStoreOfThisRun {
    TempFolder home;
    KeyStoreOfThisRun() {
        // RunChild supplies WD_TEST_KEY_HOME to children; otherwise the run uses a temporary
        // folder that is removed at exit.
        if (const char* given = std::getenv("WD_TEST_KEY_HOME"))
            value = given;
        else
            value = home.path();
        ::setenv("XDG_DATA_HOME", value.c_str(), 1);
    }
    std::string value;
};
const KeyStoreOfThisRun& Store() {
    static const KeyStoreOfThisRun store;
    return store;
}
// Initialising this global forces Store to run during static initialisation, before any test reads
// the key store.
const KeyStoreOfThisRun& kEarly = Store();
} // namespace

const std::string& KeyHome() {
    return Store().value;
}

} // namespace projecttest
