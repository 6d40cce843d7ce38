#pragma once
// One content file, opened and checked once: stored as it is, its bytes go from the open file straight
// into the e-book (the kernel copies them); read, they go into a text the caller can keep reusing.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace ModMain {

// A content file that could not be opened or read; `what()` names the file and the reason.
class FileReadError : public std::runtime_error {
public:
    FileReadError(const std::string& path, const std::string& reason);
    const std::string& path() const { return path_; }
    const std::string& reason() const { return reason_; }

private:
    std::string path_;
    std::string reason_;
};

class FileBytes final {
public:
    // Throws FileReadError when the path is no ordinary file or cannot be opened.
    explicit FileBytes(const std::string& path);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // The whole file read into a text.
    static std::string Read(const std::string& path);
    // The same into `text`, whose room is kept for the next file.
    static void ReadInto(const std::string& path, std::string& text);
    // This file's bytes into `text`, likewise.
    void readInto(std::string& text) const;

    int fd() const { return fd_; }
    // The size when it was opened: a file growing meanwhile is stored up to that size.
    std::uint64_t size() const { return size_; }
    // Whether this is the file that `info` describes.
    bool isFile(const struct stat& info) const;

private:
    std::string path_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace ModMain
