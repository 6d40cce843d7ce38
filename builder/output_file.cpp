#include "output_file.h"

#include "own_temp_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ModMain {

namespace {

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool closeChecked() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string reason(int error) {
    return std::strerror(error);
}

bool copyBytes(int from, int to) {
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, 1u << 30, 0);
            if (copied > 0)
                continue;
            if (copied == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            kernelCopy = false; // nothing was copied yet by this call; go on with plain reads
        }
        static thread_local std::vector<char> buffer(1u << 20);
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got == 0)
            return true;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += put;
        }
    }
}

} // namespace

OutputFile::OutputFile(std::string outputPath) : outputPath_(std::move(outputPath)) {}

OutputFile::~OutputFile() {
    if (!committed_ && !tempPath_.empty())
        ::unlink(tempPath_.c_str());
    if (fd_ >= 0)
        ::close(fd_);
}

bool OutputFile::CopyFrom(const std::string& templatePath, std::string& error) {
    const std::string folder = folderOf(outputPath_);
    Fd source(::open(templatePath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (source.get() < 0 || ::fstat(source.get(), &info) != 0) {
        error = "The template " + templatePath + " could not be read: " + reason(errno) + ".";
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = "The template " + templatePath + " could not be read: not an ordinary file.";
        return false;
    }
    // Leftovers of builders killed while they wrote here go first.
    OwnTempFiles::RemoveLeftovers(folder);
    // A file without a name, reached through its descriptor until it is linked in.
    const int made = OwnTempFiles::OpenBeside(folder, nameOf(outputPath_), 0600, workPath_, tempPath_);
    if (made < 0) {
        const int code = errno;
        if (code == ENOENT || code == ENOTDIR)
            error = "The output folder " + folder + " does not exist.";
        else
            error = "The output folder " + folder + " cannot be written: " + reason(code) + ".";
        return false;
    }
    // The unnamed file keeps its descriptor open; its copy goes through a second one.
    if (tempPath_.empty())
        fd_ = made;
    Fd target(fd_ >= 0 ? ::dup(fd_) : made);
    const mode_t mode = (info.st_mode & 0777) | S_IRUSR | S_IWUSR;
    if (!copyBytes(source.get(), target.get()) || ::fchmod(target.get(), mode) != 0 ||
        !target.closeChecked()) {
        error =
            "The template " + templatePath + " could not be copied to " + folder + ": " + reason(errno) + ".";
        return false;
    }
    return true;
}

bool OutputFile::Commit(std::string& error) {
    // A kill leaves the earlier e-book or the new one, as the rename is one step. Before an earlier
    // e-book is replaced, the new bytes are sent to the disk, so that after a crash the name does not
    // point at data that never arrived. Waiting until they are there would cost several times the
    // build itself, and an e-book is built again from its project.
    struct stat existing {};
    if (::stat(outputPath_.c_str(), &existing) == 0) {
        Fd file(::open(workPath_.c_str(), O_RDONLY | O_CLOEXEC));
        if (file.get() < 0 || ::sync_file_range(file.get(), 0, 0, SYNC_FILE_RANGE_WRITE) != 0 ||
            !file.closeChecked()) {
            error = "The ebook " + outputPath_ + " could not be saved: " + reason(errno) + ".";
            return false;
        }
    }
    if (fd_ >= 0) {
        if (!LinkIn(error))
            return false;
        // No descriptor open for writing may outlive the build: a program still open for writing
        // cannot be started ("text file busy"), and every child started from here holds it until its
        // exec.
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) {
            error = "The ebook " + outputPath_ + " could not be saved: " + reason(errno) + ".";
            return false;
        }
    }
    if (::rename(tempPath_.c_str(), outputPath_.c_str()) != 0) {
        error = "The ebook could not be saved as " + outputPath_ + ": " + reason(errno) + ".";
        return false;
    }
    committed_ = true;
    return true;
}

// Gives the unnamed file a hidden name for the moment of the rename over the output; a file cannot
// be linked over an existing one.
bool OutputFile::LinkIn(std::string& error) {
    if (OwnTempFiles::LinkNamed(fd_, folderOf(outputPath_), nameOf(outputPath_), tempPath_))
        return true;
    error = "The ebook could not be saved as " + outputPath_ + ": " + reason(errno) + ".";
    return false;
}

std::string OutputFile::Absolute(const std::string& path) {
    std::error_code ignored;
    const auto absolute = std::filesystem::absolute(path, ignored);
    return ignored ? path : absolute.string();
}

} // namespace ModMain
