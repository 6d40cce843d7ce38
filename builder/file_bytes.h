#pragma once
// The bytes of one content file as they stand when it is opened: large files are mapped rather than
// copied into memory, so storing them costs one copy, from the file straight into the e-book.
#include <cstddef>
#include <stdexcept>
#include <string>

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
    // Throws FileReadError when the path is no ordinary file or cannot be read.
    explicit FileBytes(const std::string& path);
    // The whole file read into a text, never mapped.
    static std::string Read(const std::string& path);
    ~FileBytes();
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Never null, also for an empty file. Only the kernel should read a mapping (write(2) and the
    // like): a file cut short meanwhile then gives an error instead of a fault.
    const char* data() const { return mapping_ ? static_cast<const char*>(mapping_) : text_.data(); }
    std::size_t size() const { return mapping_ ? mappedSize_ : text_.size(); }

private:
    FileBytes(const std::string& path, bool mayMap);

    std::string text_;
    void* mapping_ = nullptr;
    std::size_t mappedSize_ = 0;
};

} // namespace ModMain
