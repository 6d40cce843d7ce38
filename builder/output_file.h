#pragma once
// The e-book being built: a file in the output folder that takes the output's name only when it is
// complete, so a failed build leaves an earlier e-book of that name as it was (even one that is
// running) and never a half-made one. Where the file system allows, the file has no name until then,
// so that a build killed on the way leaves nothing behind; elsewhere it has a hidden name of the
// builder's own naming (own_temp_files.h), which the next build into the folder takes away.
#include <string>

namespace ModMain {

class OutputFile final {
public:
    explicit OutputFile(std::string outputPath);
    ~OutputFile(); // drops the file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file as a copy of the template, with the template's permissions.
    bool CopyFrom(const std::string& templatePath, std::string& error);
    // A path that opens the file being written, for the resources and the package; not one to show.
    const std::string& path() const { return workPath_; }
    // Moves the file over the output path; flushes it to disk first (once) when that replaces a file.
    // Afterwards no descriptor of the file is open.
    bool Commit(std::string& error);

    static std::string Absolute(const std::string& path);

private:
    bool LinkIn(std::string& error);

    std::string outputPath_;
    std::string tempPath_; // the hidden name, when the file has one
    std::string workPath_;
    int fd_ = -1; // kept open while the file has no name
    bool committed_ = false;
};

} // namespace ModMain
