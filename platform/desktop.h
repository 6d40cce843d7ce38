#pragma once
// The desktop services the programs call: message boxes, folder browser, file dialogs, starting a
// program and opening an address. One implementation talks to Qt; tests install a scripted double.
// Every text is UTF-8 bytes; paths are the file system's exact bytes (qt_text.h).
#include <string>
#include <vector>

class QWidget;

namespace platform {

enum class MsgIcon { None, Information, Critical, Exclamation, Question };
// YesNoDefaultNo: a question whose Yes destroys something, so that Enter alone never answers Yes.
enum class MsgButtons { Ok, YesNo, OkCancel, YesNoCancel, YesNoDefaultNo };
enum class MsgResult { Ok, Cancel, Yes, No };
enum class WindowStyle { Normal, Minimised, Maximised };

// The shared common file dialog: what one use leaves in it is shown again in the next.
struct CommonDialog {
    std::string DialogTitle;
    std::string Filter;   // "Name (*.ext)|*.ext|Other (*.x)|*.x"
    int FilterIndex = 1;  // 1-based
    std::string FileName; // full path
    std::string InitDir;
};

class Desktop {
public:
    virtual ~Desktop() = default;
    // A Yes/No question has no cancel: only Yes or No closes it (Escape and the close box do nothing).
    virtual MsgResult MsgBox(QWidget* owner, const std::string& text, MsgButtons buttons, MsgIcon icon,
                             const std::string& title) = 0;
    // The chosen folder without trailing "/" (the root keeps it), or "" on cancel.
    virtual std::string BrowseFolder(QWidget* owner, const std::string& prompt) = 0;
    // False on cancel; on success dialog.FileName holds the chosen path.
    virtual bool ShowOpen(QWidget* owner, CommonDialog& dialog) = 0;
    virtual bool ShowSave(QWidget* owner, CommonDialog& dialog) = 0;
    // Starts a program detached, with an argument list, never through a shell.
    virtual bool StartProgram(const std::string& path, const std::vector<std::string>& arguments,
                              WindowStyle style) = 0;
    // Opens an address with the desktop's opener, as one argument.
    virtual bool OpenAddress(const std::string& address) = 0;
};

Desktop& desktop();                    // the installed implementation (the Qt one unless replaced)
void setDesktop(Desktop* replacement); // nullptr restores the Qt implementation

} // namespace platform
