/*
 * Test helpers for file work: TempDir makes a uniquely named folder under the system temporary
 * folder, builds paths inside it and removes it on destruction; WriteBytes and ReadBytes move raw
 * bytes to and from files.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

class TempDir final {
public:
    TempDir() {
        // mkdtemp fills in the six X characters in place, so the pattern must be a writable
        // std::string.
        std::string pattern = (std::filesystem::temp_directory_path() / "wd-codecs-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        path_ = pattern;
    }
    // Copying is deleted so two objects never remove the same folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        // Errors are swallowed so the destructor never throws.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    // File("") yields the folder path with a trailing separator.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // ASSERT_TRUE in a void helper returns only from the helper; the test records the failure and
    // goes on.
    ASSERT_TRUE(out.good()) << path;
}

inline std::string ReadBytes(const std::string& path) {
    // A missing file gives an empty string, as the failed stream makes the iterator start at its
    // end.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every byte value 0..255, the 0 byte first.
inline std::string AllByteValues() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    return bytes;
}
