// Writes a saved project for a content folder, so a new user can open it and press Build at once.
// Usage: wd_make_sample_project <content-folder> <output-folder> <project-file>
#include "project_file.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// Holds the sample's fields; the writer only reads them.
class SampleProject final : public ProjectWindow {
public:
    std::string path, outFolder;
    platform::CommonDialog dialog;

    std::string txtpath() const override { return path; }
    void setTxtpath(const std::string&) override {}
    std::string title() const override { return "Sample Ebook"; }
    void setTitle(const std::string&) override {}
    std::string author() const override { return "Jorn T. Pakel"; }
    void setAuthor(const std::string&) override {}
    std::string ebookid() const override { return "Book-01"; }
    void setEbookid(const std::string&) override {}
    std::string comment() const override { return "A sample e-book made from the example pages."; }
    void setComment(const std::string&) override {}
    std::string txthomepage() const override { return "index.htm"; }
    void setTxthomepage(const std::string&) override {}
    std::string txtoutfolder() const override { return outFolder; }
    void setTxtoutfolder(const std::string&) override {}
    std::string txtoutfile() const override { return "sample.exe"; }
    void setTxtoutfile(const std::string&) override {}
    bool passprotect() const override { return false; }
    void setPassprotectValue(int) override {}
    std::string password() const override { return ""; }
    void setPassword(const std::string&) override {}
    void setPasswordEnabled(bool) override {}
    int norightclick() const override { return 0; }
    void setNorightclick(int) override {}
    int EncryptContent() const override { return 0; }
    void setEncryptContent(int) override {}
    bool onLoad_msg() const override { return false; }
    bool onLoad_Url() const override { return false; }
    bool OnExit_msg() const override { return false; }
    bool onExit_url() const override { return false; }
    void setOptionValue(ActionOption, bool) override {}
    std::string txtLoad_msg() const override { return ""; }
    std::string txtLoad_Url() const override { return ""; }
    std::string txtExit_Msg() const override { return ""; }
    std::string txtExit_Url() const override { return ""; }
    void setActionText(ActionText, const std::string&) override {}
    void setActionTextEnabled(ActionText, bool) override {}
    void ActionTextSetFocus(ActionText) override {}
    int printing() const override { return 0; }
    void setPrinting(int) override {}
    std::optional<std::string> File1Selected() const override { return std::nullopt; } // the default
    bool File1Select(const std::string&) override { return true; }
    void lstFilesClear() override {}
    void lstFilesAddUnchecked(const std::string&) override {}
    void Bar2Hide() override {}
    platform::CommonDialog& CommonDialog1() override { return dialog; }
    QWidget* DialogOwner() override { return nullptr; }
    void DoEvents() override {}
};

// The folder as an absolute path ending in "/", as the folder choosers leave it.
std::string FolderPath(const char* folder) {
    std::string path = std::filesystem::absolute(folder).lexically_normal().string();
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <content-folder> <output-folder> <project-file>\n", argv[0]);
        return 2;
    }
    SampleProject sample;
    sample.path = FolderPath(argv[1]);
    sample.outFolder = FolderPath(argv[2]);
    const platform::Version version{WD_VERSION_MAJOR, WD_VERSION_MINOR, WD_VERSION_PATCH};
    if (ProjectFile::Write(sample, argv[3], version) == ProjectFile::WriteResult::Failed) {
        std::fprintf(stderr, "%s: could not write %s\n", argv[0], argv[3]);
        return 1;
    }
    return 0;
}
