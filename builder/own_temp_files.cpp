/*
 * Makes the temporary files a build writes beside its output and clears away those left by killed
 * builders. OpenBeside first tries an unnamed O_TMPFILE file, which is reachable only through
 * /proc/self/fd. Otherwise, or when it fails, it creates a hidden name that carries the process
 * id, the process start time and a per-process counter. LinkNamed later gives an unnamed file such
 * a name through linkat. RemoveLeftovers reads these names back with IsOwnName and deletes a file
 * only when OwnerRuns finds its maker gone. The counter and the unnamed-file switch are atomics
 * shared by every thread.
 */
#include "own_temp_files.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OwnTempFiles {

namespace {

// IsOwnName looks for the last occurrence of this mark, so a stem that itself contains it still
// parses.
constexpr const char* kMark = ".wd-tmp.";
constexpr std::size_t kStemBytes = 100; // leaves room in a file name for any stem
// Bounds the retries when a name already exists, so the loops always end.
constexpr unsigned kAttempts = 1000;

std::atomic<bool> g_refuseUnnamed{false};
// Advanced with fetch_add so that threads never get the same number. Together with the pid and the
// start time, this makes names from different processes distinct.
std::atomic<unsigned> g_counter{0};

struct ProcessState {
    unsigned long long start = 0;
    bool ended = false; // a zombie: killed, its files closed, only not yet reaped
};

// The process's start time and state from /proc; nothing when there is no such process or no /proc.
std::optional<ProcessState> ReadProcess(pid_t pid) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    // The "e" mode opens the file close-on-exec under glibc.
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file)
        return std::nullopt;
    char buffer[1024];
    // Reads at most 1023 bytes, which leaves room for the terminator.
    const std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, file);
    std::fclose(file);
    buffer[got] = '\0';
    // The command name in brackets may hold blanks and brackets; the fields follow the last ")".
    const std::string text(buffer, got);
    // The command name may itself contain ")", so the fields are found after the last one.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    ProcessState state;
    std::size_t at = close + 1;
    // Fields are counted as in proc(5), where field 3 is the state and field 22 is the start time
    // in clock ticks. "Z" marks a zombie and "X" a dead process.
    for (int field = 3; field <= 22; ++field) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        const std::size_t end = text.find(' ', at);
        const std::string value = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (field == 3)
            state.ended = value == "Z" || value == "X";
        if (field == 22)
            state.start = std::strtoull(value.c_str(), nullptr, 10);
        if (end == std::string::npos)
            break;
        at = end;
    }
    return state;
}

bool ProcMounted() {
    return ::access("/proc/self/stat", R_OK) == 0;
}

unsigned long long OwnStart() {
    // Cached per process id: a forked child is a process of its own.
    static std::atomic<pid_t> cachedFor{0};
    static std::atomic<unsigned long long> cached{0};
    const pid_t self = ::getpid();
    if (cachedFor.load() != self) {
        const auto state = ReadProcess(self);
        cached = state ? state.value().start : 0;
        cachedFor = self;
    }
    return cached.load();
}

std::string Stem(const std::string& stem) {
    return stem.substr(0, kStemBytes);
}

// The next name of this process's naming in the folder.
std::string NextName(const std::string& folder, const std::string& stem) {
    // For example, folder "/out", stem "book.exe", pid 4242, start 12345 and counter 0 give
    // "/out/.book.exe.wd-tmp.4242.12345.0".
    return folder + "/." + Stem(stem) + kMark + std::to_string(::getpid()) + "." +
           std::to_string(OwnStart()) + "." + std::to_string(g_counter.fetch_add(1));
}

bool AllDigits(const std::string& text) {
    // Allows at most 20 digits, the length of the largest unsigned long long.
    if (text.empty() || text.size() > 20)
        return false;
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

int OpenUnnamed(const std::string& folder, mode_t mode) {
    if (g_refuseUnnamed) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // O_TMPFILE takes the folder, not a file name; file systems or kernels without it refuse with
    // EOPNOTSUPP, EISDIR or EINVAL.
    return ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

int CreateNamed(const std::string& folder, const std::string& stem, mode_t mode, std::string& path) {
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = NextName(folder, stem);
        // O_EXCL never opens a file that already exists; EEXIST moves on to the next counter
        // value.
        const int fd = ::open(name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            path = name;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

int OpenBeside(const std::string& folder, const std::string& stem, mode_t mode, std::string& path,
               std::string& named) {
    named.clear();
    path.clear();
    const int unnamed = OpenUnnamed(folder, mode);
    if (unnamed >= 0) {
        path = "/proc/self/fd/" + std::to_string(unnamed);
        struct stat reachable {};
        // Checks that /proc is mounted, since the returned path is useless without it.
        if (::stat(path.c_str(), &reachable) == 0)
            return unnamed;
        ::close(unnamed); // without /proc the file cannot be reached by a path
        path.clear();
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return -1; // the folder itself is the problem
    }
    const int fd = CreateNamed(folder, stem, mode, named);
    if (fd >= 0)
        path = named;
    return fd;
}

bool LinkNamed(int fd, const std::string& folder, const std::string& stem, std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string name = NextName(folder, stem);
        // AT_SYMLINK_FOLLOW makes linkat follow the /proc link to the open file itself, which
        // gives the unnamed file this name.
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            path = name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool IsOwnName(const std::string& name, Owner* owner) {
    // Every name of this naming begins with the dot added by NextName.
    if (name.size() < 2 || name[0] != '.')
        return false;
    const auto mark = name.rfind(kMark);
    if (mark == std::string::npos || mark == 0)
        return false;
    const std::string tail = name.substr(mark + std::char_traits<char>::length(kMark));
    const auto first = tail.find('.');
    const auto second = first == std::string::npos ? std::string::npos : tail.find('.', first + 1);
    if (second == std::string::npos)
        return false;
    const std::string pid = tail.substr(0, first);
    const std::string start = tail.substr(first + 1, second - first - 1);
    const std::string number = tail.substr(second + 1);
    if (!AllDigits(pid) || !AllDigits(start) || !AllDigits(number))
        return false;
    const unsigned long long pidValue = std::strtoull(pid.c_str(), nullptr, 10);
    // Only positive pids that fit in 31 bits are taken as makers.
    if (pidValue == 0 || pidValue > 0x7fffffffULL)
        return false;
    if (owner) {
        owner->pid = static_cast<pid_t>(pidValue);
        owner->start = std::strtoull(start.c_str(), nullptr, 10);
    }
    return true;
}

bool OwnerRuns(const Owner& owner) {
    // The start time tells a reused pid apart from the maker; a start of 0 skips that test.
    // Without /proc, signal 0 only probes for the process, and EPERM means it exists under another
    // user.
    if (ProcMounted()) {
        const auto state = ReadProcess(owner.pid);
        if (!state)
            return false;
        // The same number given to a later process is not the maker.
        if (owner.start != 0 && state->start != owner.start)
            return false;
        return !state->ended;
    }
    return ::kill(owner.pid, 0) == 0 || errno == EPERM;
}

int RemoveLeftovers(const std::string& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing)
        return 0;
    const int dir = ::dirfd(listing);
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        Owner owner;
        const std::string name = entry->d_name;
        if (!IsOwnName(name, &owner))
            continue;
        struct stat info {};
        // Leaves alone symlinks and other non-regular entries, other users' files, and files whose
        // maker still runs, including this process's own.
        if (::fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || OwnerRuns(owner))
            continue;
        // A file that cannot be unlinked is skipped quietly; only successful removals are counted.
        if (::unlinkat(dir, name.c_str(), 0) == 0)
            ++removed;
    }
    ::closedir(listing);
    return removed;
}

void RefuseUnnamedFiles(bool refuse) {
    g_refuseUnnamed = refuse;
}

} // namespace OwnTempFiles
