/*
 * Answers the build's questions from public fields and records what the build does to the window.
 * Each getter returns its field unchanged, and each action call adds to a counter or a list, so a
 * test fills the fields, runs the build and then reads the record. The template is optional, so an
 * unset one is answered as none selected. setTxtoutfile writes the same field that txtoutfile
 * reads, so a later read sees the build's own change.
 */
#pragma once
// A stand-in for the builder's main window: plain fields the caller sets, and a record of what the
// build changed.
#include "build_window.h"

#include <optional>
#include <string>
#include <vector>

// One row of the file list; a row counts as ticked unless the test clears it.
struct FakeListEntry {
    std::string name;
    bool checked = true;
};

class FakeBuildWindow final : public BuildWindow {
public:
    // Left empty, File1Selected reports that no template is chosen.
    std::optional<std::string> template_;
    std::string path, homepage, outfolder, outfile;
    std::vector<FakeListEntry> files;
    std::string title_, author_, ebookid_, comment_;
    bool passprotect_ = false;
    std::string password_;
    int norightclick_ = 0, encrypt_ = 0, printing_ = 0;
    bool loadMsg = false, loadUrl = false, exitMsg = false, exitUrl = false;
    std::string loadMsgText, loadUrlText, exitMsgText, exitUrlText;
    // Returned by Caption(), so a test can check text that the build takes from the window's
    // caption.
    std::string caption = "Quillamore Pagewright";
    int bar1 = 4800;

    // What the build did to the window.
    std::vector<int> tabsSelected;
    // Counts the calls to txthomepageSetFocus, not a focus state.
    int homepageFocus = 0;
    bool bar2Shown = false;
    int bar2 = 0;
    // Every width the build set, in order; bar2 holds only the last one.
    std::vector<int> bar2Widths;
    // Each text given to setLabel18, in order.
    std::vector<std::string> labels;
    int redraws = 0;

    std::optional<std::string> File1Selected() const override { return template_; }
    std::string txtpath() const override { return path; }
    int lstFilesCount() const override { return static_cast<int>(files.size()); }
    // at() throws std::out_of_range for an index outside the list, so an index past lstFilesCount
    // fails loudly.
    std::string lstFilesItem(int index) const override {
        return files.at(static_cast<std::size_t>(index)).name;
    }
    bool lstFilesChecked(int index) const override {
        return files.at(static_cast<std::size_t>(index)).checked;
    }
    std::string txthomepage() const override { return homepage; }
    void txthomepageSetFocus() override { ++homepageFocus; }
    std::string txtoutfolder() const override { return outfolder; }
    std::string txtoutfile() const override { return outfile; }
    void setTxtoutfile(const std::string& text) override { outfile = text; }
    std::string title() const override { return title_; }
    std::string author() const override { return author_; }
    std::string ebookid() const override { return ebookid_; }
    std::string comment() const override { return comment_; }
    bool passprotect() const override { return passprotect_; }
    std::string password() const override { return password_; }
    int norightclick() const override { return norightclick_; }
    int EncryptContent() const override { return encrypt_; }
    int printing() const override { return printing_; }
    bool onLoad_msg() const override { return loadMsg; }
    bool onLoad_Url() const override { return loadUrl; }
    bool OnExit_msg() const override { return exitMsg; }
    bool onExit_url() const override { return exitUrl; }
    std::string txtLoad_msg() const override { return loadMsgText; }
    std::string txtLoad_Url() const override { return loadUrlText; }
    std::string txtExit_Msg() const override { return exitMsgText; }
    std::string txtExit_Url() const override { return exitUrlText; }
    void SSTab1Select(int tab) override { tabsSelected.push_back(tab); }
    void Bar2Show() override { bar2Shown = true; }
    int bar1Width() const override { return bar1; }
    void setBar2Width(int twips) override {
        bar2 = twips;
        bar2Widths.push_back(twips);
    }
    void setLabel18(const std::string& text) override { labels.push_back(text); }
    void Redraw() override { ++redraws; }
    std::string Caption() const override { return caption; }
    // No owner widget, so any dialog the build opens has no parent.
    QWidget* DialogOwner() override { return nullptr; }
};
