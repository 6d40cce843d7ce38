/*
 * Keeps every project field the project code reads or writes in one plain ProjectFields value, so
 * a test can set a whole window directly and compare two windows with a single ==. The
 * ProjectWindow overrides mostly read or write those fields. A few copy the real window's
 * behaviour: the two options of a frame exclude each other, a template is chosen only from the
 * templates list, DoEvents counts its calls in yields, and passwordPending settles the inherited
 * passwordState. Tests fill f, call the ProjectFile functions, which reach the window only through
 * these overrides, and then inspect f, focus, yields and dialog.
 */
#pragma once
// The main window's project fields in memory, with the click actions the real window runs.
#include "project_window.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The defaulted == compares every member in order. Any field added here is checked by every
// whole-window EXPECT_EQ in the tests, so it must be comparable and be set by both Filled and
// Other there.
struct ProjectFields {
    std::string txtpath, title, author, ebookid, comment, txthomepage, txtoutfolder, txtoutfile;
    int passprotect = 0;
    std::string password = "Type In your Password";
    bool passwordEnabled = false;
    int norightclick = 0, EncryptContent = 0;
    // The index is the ActionOption value: 0 onLoad_msg, 1 onLoad_Url, 2 OnExit_msg, 3 onExit_url,
    // matching the getters below, so the enum's order must not change.
    std::array<bool, 4> option{};                       // by ActionOption
    std::array<std::string, 4> text{};                  // by ActionText
    std::array<bool, 4> textEnabled{};                  // by ActionText
    std::vector<std::pair<std::string, bool>> lstFiles; // name, checked
    bool Bar2Visible = false;
    int printing = 0;
    std::optional<std::string> chosenTemplate; // none chosen

    bool operator==(const ProjectFields&) const = default;
};

class FakeProjectWindow final : public ProjectWindow {
public:
    ProjectFields f;
    // Holds the box named by the last ActionTextSetFocus call, so a test can tell which click ran
    // last.
    std::optional<ActionText> focus;
    platform::CommonDialog dialog;
    // File1Select accepts only these names. A test adds a name here to have a template at save
    // time that the opening window lacks.
    std::vector<std::string> templates = {"default.tpl", "quorrel.tpl", "wendril.tpl"}; // the list
    // Counts DoEvents calls; the open test expects one while the file is open plus one per listed
    // name.
    int yields = 0;
    // With no event loop to come back to, a password on its way from the keyring is waited for at
    // once; a test of the waiting itself turns this off and settles when it chooses.
    bool settleAtOnce = true;

    // Turns an enum into an array index; this works only while the enum values run 0 to 3.
    static int At(ActionOption o) { return static_cast<int>(o); }
    static int At(ActionText t) { return static_cast<int>(t); }

    std::string txtpath() const override { return f.txtpath; }
    void setTxtpath(const std::string& t) override { f.txtpath = t; }
    std::string title() const override { return f.title; }
    void setTitle(const std::string& t) override { f.title = t; }
    std::string author() const override { return f.author; }
    void setAuthor(const std::string& t) override { f.author = t; }
    std::string ebookid() const override { return f.ebookid; }
    void setEbookid(const std::string& t) override { f.ebookid = t; }
    std::string comment() const override { return f.comment; }
    void setComment(const std::string& t) override { f.comment = t; }
    std::string txthomepage() const override { return f.txthomepage; }
    void setTxthomepage(const std::string& t) override { f.txthomepage = t; }
    std::string txtoutfolder() const override { return f.txtoutfolder; }
    void setTxtoutfolder(const std::string& t) override { f.txtoutfolder = t; }
    std::string txtoutfile() const override { return f.txtoutfile; }
    void setTxtoutfile(const std::string& t) override { f.txtoutfile = t; }

    bool passprotect() const override { return f.passprotect != 0; }
    void setPassprotectValue(int v) override { f.passprotect = v; }
    std::string password() const override { return f.password; }
    void setPassword(const std::string& t) override { f.password = t; }
    void setPasswordEnabled(bool e) override { f.passwordEnabled = e; }
    int norightclick() const override { return f.norightclick; }
    void setNorightclick(int v) override { f.norightclick = v; }
    int EncryptContent() const override { return f.EncryptContent; }
    void setEncryptContent(int v) override { f.EncryptContent = v; }

    bool onLoad_msg() const override { return f.option[0]; }
    bool onLoad_Url() const override { return f.option[1]; }
    bool OnExit_msg() const override { return f.option[2]; }
    bool onExit_url() const override { return f.option[3]; }
    // Clearing the partner only when selecting matches a radio pair. At(o) ^ 1 flips the lowest
    // bit, pairing 0 with 1 and 2 with 3: selecting onLoad_Url (1) clears onLoad_msg (0).
    // Deselecting leaves the partner as it was.
    void setOptionValue(ActionOption o, bool selected) override {
        f.option[At(o)] = selected;
        if (selected)
            f.option[At(o) ^ 1] = false; // the two of a frame exclude each other
    }

    std::string txtLoad_msg() const override { return f.text[0]; }
    std::string txtLoad_Url() const override { return f.text[1]; }
    std::string txtExit_Msg() const override { return f.text[2]; }
    std::string txtExit_Url() const override { return f.text[3]; }
    void setActionText(ActionText b, const std::string& t) override { f.text[At(b)] = t; }
    void setActionTextEnabled(ActionText b, bool e) override { f.textEnabled[At(b)] = e; }
    void ActionTextSetFocus(ActionText b) override { focus = b; }

    int printing() const override { return f.printing; }
    void setPrinting(int v) override { f.printing = v; }
    std::optional<std::string> File1Selected() const override { return f.chosenTemplate; }
    // The old choice is cleared first, so an unknown name leaves nothing chosen and returns false.
    // An empty name chooses none and counts as success.
    bool File1Select(const std::string& name) override {
        f.chosenTemplate.reset();
        if (name.empty())
            return true;
        if (std::find(templates.begin(), templates.end(), name) == templates.end())
            return false;
        f.chosenTemplate = name;
        return true;
    }

    void lstFilesClear() override { f.lstFiles.clear(); }
    // Only appends, with no duplicate check, so a load must call lstFilesClear first or a second
    // open doubles the list.
    void lstFilesAddUnchecked(const std::string& name) override { f.lstFiles.emplace_back(name, false); }
    void Bar2Hide() override { f.Bar2Visible = false; }

    platform::CommonDialog& CommonDialog1() override { return dialog; }
    // No parent widget exists in tests, so dialogs get a null owner.
    QWidget* DialogOwner() override { return nullptr; }
    void DoEvents() override { ++yields; }
    // With settleAtOnce off this does nothing, and the test must call passwordState.SettleWithin
    // itself before reading the password.
    void passwordPending() override {
        if (settleAtOnce)
            passwordState.SettleWithin(*this, std::chrono::seconds(60));
    }
};
