#pragma once
// The builder window's fields as an e-book project of the fixture folder fills them, for building
// real e-books in the viewer's end-to-end tests.
#include "build_window.h"

#include <optional>
#include <string>
#include <vector>

class BookBuildWindow final : public BuildWindow {
public:
    std::string templateName = "default.tpl";
    std::string folder; // ends in "/"
    std::vector<std::string> files;
    std::string homepage = "index.htm";
    std::string outfolder, outfile = "guide";
    std::string title_ = "Harbour Lights", author_ = "Ada Quill", ebookid_ = "EBN-77", comment_;
    bool passprotect_ = false;
    std::string password_;
    int norightclick_ = 0, encrypt_ = 0;
    bool exitMsg = false;
    std::string exitMsgText;

    // Always returns a value holding templateName, never an empty optional, even when templateName
    // is an empty string.
    std::optional<std::string> File1Selected() const override { return templateName; }
    std::string txtpath() const override { return folder; }
    int lstFilesCount() const override { return static_cast<int>(files.size()); }
    // at() throws std::out_of_range for an index outside files, so a builder that reads past
    // lstFilesCount fails loudly.
    std::string lstFilesItem(int index) const override { return files.at(static_cast<std::size_t>(index)); }
    // Every listed file reports as checked, so the whole list goes into the build.
    bool lstFilesChecked(int) const override { return true; }
    std::string txthomepage() const override { return homepage; }
    void txthomepageSetFocus() override {}
    std::string txtoutfolder() const override { return outfolder; }
    std::string txtoutfile() const override { return outfile; }
    // The only override that changes state; the value written here is what txtoutfile returns
    // afterwards.
    void setTxtoutfile(const std::string& text) override { outfile = text; }
    std::string title() const override { return title_; }
    std::string author() const override { return author_; }
    std::string ebookid() const override { return ebookid_; }
    std::string comment() const override { return comment_; }
    bool passprotect() const override { return passprotect_; }
    std::string password() const override { return password_; }
    int norightclick() const override { return norightclick_; }
    int EncryptContent() const override { return encrypt_; }
    // Printing and the load and exit-address options are fixed at off; of the four actions, only
    // the exit message can be turned on, through exitMsg and exitMsgText.
    int printing() const override { return 0; }
    bool onLoad_msg() const override { return false; }
    bool onLoad_Url() const override { return false; }
    bool OnExit_msg() const override { return exitMsg; }
    bool onExit_url() const override { return false; }
    std::string txtLoad_msg() const override { return {}; }
    std::string txtLoad_Url() const override { return {}; }
    std::string txtExit_Msg() const override { return exitMsgText; }
    std::string txtExit_Url() const override { return {}; }
    void SSTab1Select(int) override {}
    void Bar2Show() override {}
    // A fixed width, since this window has no bar to measure.
    int bar1Width() const override { return 4800; }
    void setBar2Width(int) override {}
    void setLabel18(const std::string&) override {}
    void Redraw() override {}
    std::string Caption() const override { return "Pagewright"; }
    // No owner widget, so any dialog the builder opens has no parent.
    QWidget* DialogOwner() override { return nullptr; }
};
