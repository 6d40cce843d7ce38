#pragma once
// The e-book being built: a temporary file beside the output path that takes the output's name only
// when it is complete, so a failed build leaves an earlier e-book of that name as it was (even one
// that is running) and never a half-made one.
#include <string>

namespace ModMain {

class OutputFile final {
public:
    explicit OutputFile(std::string outputPath);
    ~OutputFile(); // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file as a copy of the template, with the template's permissions.
    bool CopyFrom(const std::string& templatePath, std::string& error);
    // The file to write the resources and the package into.
    const std::string& path() const { return tempPath_; }
    // Moves the file over the output path; flushes it to disk first (once) when that replaces a file.
    bool Commit(std::string& error);

    static std::string Absolute(const std::string& path);

private:
    std::string outputPath_;
    std::string tempPath_;
    bool committed_ = false;
};

} // namespace ModMain
