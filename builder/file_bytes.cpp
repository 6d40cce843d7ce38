/*
 * Opens one content file read-only, checks it once in the constructor, and keeps its descriptor,
 * its size and its device and inode until the object is destroyed. A failure to open, stat or read
 * becomes a FileReadError that carries the path and the system's error text. Read and ReadInto
 * open a temporary FileBytes and read it whole with pread at explicit offsets, so the descriptor's
 * file position never moves.
 */
#include "file_bytes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ModMain {

FileReadError::FileReadError(const std::string& path, const std::string& reason)
    : std::runtime_error("The file " + path + " could not be read: " + reason), path_(path), reason_(reason) {
}

FileBytes::FileBytes(const std::string& path) : path_(path) {
    // Non-blocking open, so that a pipe put in a file's place is refused instead of waited on.
    fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw FileReadError(path, std::strerror(errno));
    struct stat info {};
    // A directory reports EISDIR's message; any other non-regular file, such as a pipe or a
    // device, reports "not an ordinary file".
    const int code = ::fstat(fd_, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (code != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd_);
        throw FileReadError(path, code != 0 ? std::strerror(code) : "not an ordinary file");
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    device_ = info.st_dev;
    inode_ = info.st_ino;
}

bool FileBytes::isFile(const struct stat& info) const {
    // The same device and inode mean the same file, even when it was reached by another path.
    return info.st_dev == device_ && info.st_ino == inode_;
}

FileBytes::~FileBytes() {
    ::close(fd_);
}

std::string FileBytes::Read(const std::string& path) {
    std::string text;
    ReadInto(path, text);
    return text;
}

void FileBytes::ReadInto(const std::string& path, std::string& text) {
    FileBytes(path).readInto(text);
}

void FileBytes::readInto(std::string& text) const {
    // Only what lies beyond the text's present size is filled with zeros first.
    text.resize(static_cast<std::size_t>(size_));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = ::pread(fd_, text.data() + done, text.size() - done, static_cast<off_t>(done));
        // A read of zero bytes means the file ended early because it shrank, so the loop stops
        // with what it has.
        if (got == 0)
            break;
        if (got < 0) {
            // A read interrupted by a signal is retried from the same offset.
            if (errno == EINTR)
                continue;
            throw FileReadError(path_, std::strerror(errno));
        }
        done += static_cast<std::size_t>(got);
    }
    // Example: a file opened at 1000 bytes that shrinks to 600 leaves a 600-byte text.
    text.resize(done);
}

} // namespace ModMain
