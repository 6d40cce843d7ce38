#pragma once
// A desktop double for tests: every message box, dialog and program start is recorded, and answered
// from a script that the test fills beforehand. No test waits on a modal dialog.
#include "desktop.h"
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct MsgBoxCall {
    std::string text;
    platform::MsgButtons buttons;
    platform::MsgIcon icon;
    std::string title;
};

struct StartCall {
    std::string path;
    std::vector<std::string> arguments;
    platform::WindowStyle style;
};

struct DialogCall {
    bool save = false;
    platform::CommonDialog before; // the dialog as the caller set it up
};

class ScriptedDesktop final : public platform::Desktop {
public:
    ScriptedDesktop();  // installs itself
    ~ScriptedDesktop() override; // restores the Qt implementation

    // Answers, used in order; a message box without a scripted answer gets Ok (or No for Yes/No).
    std::deque<platform::MsgResult> msgAnswers;
    std::deque<std::string> folderAnswers;                  // "" = cancel
    std::deque<std::optional<std::string>> fileAnswers;     // nullopt = cancel
    bool startSucceeds = true;   // what StartProgram reports
    bool reallyStart = false;    // start the program for real as well (detached)

    std::vector<MsgBoxCall> msgBoxes;
    std::vector<std::string> folderPrompts;
    std::vector<DialogCall> dialogs;
    std::vector<StartCall> started;
    std::vector<std::string> opened;

    platform::MsgResult MsgBox(QWidget* owner, const std::string& text, platform::MsgButtons buttons,
                               platform::MsgIcon icon, const std::string& title) override;
    std::string BrowseFolder(QWidget* owner, const std::string& prompt) override;
    bool ShowOpen(QWidget* owner, platform::CommonDialog& dialog) override;
    bool ShowSave(QWidget* owner, platform::CommonDialog& dialog) override;
    bool StartProgram(const std::string& path, const std::vector<std::string>& arguments,
                      platform::WindowStyle style) override;
    bool OpenAddress(const std::string& address) override;

private:
    bool pickFile(QWidget* owner, platform::CommonDialog& dialog, bool save);
};

} // namespace testsupport
