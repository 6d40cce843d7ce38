#pragma once
// The fields of the builder's main window that the project commands (save, open, new, the save
// question) read and set. The real window and the tests' stand-in both implement it. Texts are
// UTF-8 bytes, file and folder names the file system's exact bytes. The getters have the same
// signatures as in BuildWindow, so one window class can implement both interfaces with one override
// each.
#include "desktop.h"
#include "project_password.h"

#include <optional>
#include <string>

class QWidget;

// The four option buttons of the Options tab, two frames of two.
enum class ActionOption { onLoad_msg, onLoad_Url, OnExit_msg, onExit_url };
// The text box beside each option button, in the same order.
enum class ActionText { txtLoad_msg, txtLoad_Url, txtExit_Msg, txtExit_Url };

class ProjectWindow {
public:
    virtual ~ProjectWindow() = default;

    virtual std::string txtpath() const = 0;
    virtual void setTxtpath(const std::string& text) = 0;
    virtual std::string title() const = 0;
    virtual void setTitle(const std::string& text) = 0;
    virtual std::string author() const = 0;
    virtual void setAuthor(const std::string& text) = 0;
    virtual std::string ebookid() const = 0;
    virtual void setEbookid(const std::string& text) = 0;
    virtual std::string comment() const = 0;
    virtual void setComment(const std::string& text) = 0;
    virtual std::string txthomepage() const = 0;
    virtual void setTxthomepage(const std::string& text) = 0;
    virtual std::string txtoutfolder() const = 0;
    virtual void setTxtoutfolder(const std::string& text) = 0;
    virtual std::string txtoutfile() const = 0;
    virtual void setTxtoutfile(const std::string& text) = 0;

    // Check boxes: true / non-zero when checked. The raw setters run no click action.
    virtual bool passprotect() const = 0;
    virtual void setPassprotectValue(int value) = 0;
    virtual std::string password() const = 0;
    virtual void setPassword(const std::string& text) = 0;
    virtual void setPasswordEnabled(bool enabled) = 0;
    virtual int norightclick() const = 0;
    virtual void setNorightclick(int value) = 0;
    virtual int EncryptContent() const = 0;
    virtual void setEncryptContent(int value) = 0;

    // Option buttons. setOptionValue(o, true) selects o (and so clears the other one of its frame);
    // setOptionValue(o, false) leaves o not selected. Neither runs the click action. A window built
    // on exclusive radio buttons must allow both of a frame to be clear.
    virtual bool onLoad_msg() const = 0;
    virtual bool onLoad_Url() const = 0;
    virtual bool OnExit_msg() const = 0;
    virtual bool onExit_url() const = 0;
    virtual void setOptionValue(ActionOption option, bool selected) = 0;

    virtual std::string txtLoad_msg() const = 0;
    virtual std::string txtLoad_Url() const = 0;
    virtual std::string txtExit_Msg() const = 0;
    virtual std::string txtExit_Url() const = 0;
    virtual void setActionText(ActionText box, const std::string& text) = 0;
    virtual void setActionTextEnabled(ActionText box, bool enabled) = 0;
    virtual void ActionTextSetFocus(ActionText box) = 0;

    // "Disable Print Button": non-zero when checked; it has no click action.
    virtual int printing() const = 0;
    virtual void setPrinting(int value) = 0;
    // The template chosen in the template list, by its file name.
    virtual std::optional<std::string> File1Selected() const = 0;
    // Chooses the template of that name, or none for the empty name; false, with none chosen, when
    // the list holds no such template.
    virtual bool File1Select(const std::string& name) = 0;

    virtual void lstFilesClear() = 0;
    virtual void lstFilesAddUnchecked(const std::string& name) = 0; // at the end
    virtual void Bar2Hide() = 0;

    // The one common file dialog of the window, shared with the index-page chooser.
    virtual platform::CommonDialog& CommonDialog1() = 0;
    virtual QWidget* DialogOwner() = 0; // owner of message boxes and dialogs (may be null)
    virtual void DoEvents() = 0;        // yield once to the event loop
    // Yields once to the event loop for repainting and timers; the author's input waits.
    virtual void DoEventsWithoutInput() { DoEvents(); }

    // The password box's project password on its way from the keyring, or not recovered.
    ProjectPassword::BoxState passwordState;
    // passwordState waits for the keyring: the window runs passwordState.Settle(*this) from its
    // event loop until passwordState.Waiting() turns false.
    virtual void passwordPending() {}

    // Click actions. The window's handlers for the author's clicks call these (connect them to the
    // clicked signal, not toggled, so a raw setter above stays free of actions).
    void passprotect_Click() { setPasswordEnabled(passprotect()); }
    void ActionOption_Click(ActionOption option) {
        const ActionText own = OwnText(option);
        const ActionText other = OtherText(option);
        setActionTextEnabled(own, true);
        setActionTextEnabled(other, false);
        ActionTextSetFocus(own);
        setActionText(other, std::string());
    }

    // Putting a value in from code acts as the author's click does.
    void setPassprotect(int value) {
        setPassprotectValue(value);
        passprotect_Click();
    }
    // True selects the option and runs its click action; false only clears it.
    void putOption(ActionOption option, bool selected) {
        setOptionValue(option, selected);
        if (selected)
            ActionOption_Click(option);
    }

    static ActionText OwnText(ActionOption option) { return static_cast<ActionText>(option); }
    // The other text box of the same frame.
    static ActionText OtherText(ActionOption option) {
        return static_cast<ActionText>(static_cast<int>(option) ^ 1);
    }
};
