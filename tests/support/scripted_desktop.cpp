/*
 * Answers the program's desktop calls from queues the test fills, and records each call in a
 * public list. The constructor installs the object with platform::setDesktop and the destructor
 * clears it, so exactly one instance should live at a time. Every answer is taken from the front
 * of its queue, and once a queue is empty a fixed default takes over.
 */
#include "scripted_desktop.h"

#include "qt_text.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace testsupport {

ScriptedDesktop::ScriptedDesktop() {
    platform::setDesktop(this);
}

ScriptedDesktop::~ScriptedDesktop() {
    platform::setDesktop(nullptr);
}

platform::MsgResult ScriptedDesktop::MsgBox(QWidget*, const std::string& text, platform::MsgButtons buttons,
                                            platform::MsgIcon icon, const std::string& title) {
    // The call is recorded before it is answered, so unscripted boxes show up too.
    msgBoxes.push_back({text, buttons, icon, title});
    if (!msgAnswers.empty()) {
        auto answer = msgAnswers.front();
        msgAnswers.pop_front();
        return answer;
    }
    // Without a script the box is refused: No for any Yes/No box, Cancel for OK/Cancel, and OK for
    // a box that has only OK.
    switch (buttons) {
    case platform::MsgButtons::YesNo:
    case platform::MsgButtons::YesNoDefaultNo:
    case platform::MsgButtons::YesNoCancel:
        return platform::MsgResult::No;
    case platform::MsgButtons::OkCancel:
        return platform::MsgResult::Cancel;
    case platform::MsgButtons::Ok:
        break;
    }
    return platform::MsgResult::Ok;
}

std::string ScriptedDesktop::BrowseFolder(QWidget*, const std::string& prompt) {
    folderPrompts.push_back(prompt);
    if (folderAnswers.empty())
        return {};
    auto answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
}

bool ScriptedDesktop::pickFile(QWidget*, platform::CommonDialog& dialog, bool save) {
    // The dialog is copied before FileName is set, so the record shows how the caller set it up.
    dialogs.push_back({save, dialog});
    if (fileAnswers.empty())
        return false;
    auto answer = fileAnswers.front();
    fileAnswers.pop_front();
    // A scripted nullopt, like an empty queue, cancels and leaves FileName as it was.
    if (!answer)
        return false;
    dialog.FileName = *answer;
    return true;
}

bool ScriptedDesktop::ShowOpen(QWidget* owner, platform::CommonDialog& dialog) {
    return pickFile(owner, dialog, false);
}

bool ScriptedDesktop::ShowSave(QWidget* owner, platform::CommonDialog& dialog) {
    return pickFile(owner, dialog, true);
}

bool ScriptedDesktop::StartProgram(const std::string& path, const std::vector<std::string>& arguments,
                                   platform::WindowStyle style) {
    started.push_back({path, arguments, style});
    // When it starts for real, the result of the detached start is returned and startSucceeds is
    // not used.
    if (reallyStart) {
        QStringList args;
        for (const auto& a : arguments)
            args << platform::FromPath(a);
        return QProcess::startDetached(platform::FromPath(path), args);
    }
    return startSucceeds;
}

bool ScriptedDesktop::OpenAddress(const std::string& address) {
    opened.push_back(address);
    // Every address counts as opened; nothing is started.
    return true;
}

} // namespace testsupport
