/*
 * Shows fixed help boxes chosen by a label's name and carries out the Help and About menu items.
 * ShowHelpBox looks the name up in a table built once and shows its text in an information box.
 * The help and tutorial items start a program from the program folder through StartHelperProgram,
 * and the website and update items open an address through OpenMakerPage. Each falls back to a
 * message box when the program is missing or the address cannot be opened, and all of them go
 * through platform::desktop().
 */
#include "help_menus.h"

#include "app_info.h"
#include "desktop.h"
#include "project_file.h"
#include "qt_text.h"

#include <QWidget>

namespace HelpMenus {

const std::vector<HelpBox>& HelpBoxes() {
    // Built on the first call and returned by reference, so every call sees the same table without
    // copying it.
    static const std::vector<HelpBox> boxes = {
        {"Label8", "Help", "Click browse to select your saved project"},
        {"Label9", "Help", "Select your default index page / home page (index.htm,default.htm)"},
        {"Label10", "help", "check or uncheck to Include of Exclude files into your ebook"},
        {"Label13_0", "Help",
         "Protect your ebook with password, if password is incorrect ebook will not open"},
        {"Label14", "Help", "Disable View Html Source and disable the mouse right click button"},
        {"Label15", "Help", "Encrypt All Html files source code included in your ebook"},
        {"Label29", "Help", "Protect your Ebook From Printing"},
        {"Label30", "Help", "Display a Message box when opening ebook"},
        {"Label31", "Help", "Visit a URL / Website Address with default browser when opening ebook"},
        {"Label32", "Help", "Display a Message box when closing ebook"},
        {"Label33", "Help", "Visit a URL / Website Address with default browser when closing ebook"},
        {"Label27", "Select Template", "Select Your Ebook Template"},
        {"Label17", "Help",
         "Encrypt All Ebook resource or content, including ebook info,html files\r\n"
         "images,flash animation, sound/audio,video, etc.."},
    };
    return boxes;
}

void ShowHelpBox(QWidget* owner, const std::string& label) {
    // A straight search by exact name; a label that is not in the table shows nothing and gives no
    // error.
    for (const HelpBox& box : HelpBoxes()) {
        if (box.label == label) {
            platform::desktop().MsgBox(owner, box.text, platform::MsgButtons::Ok,
                                       platform::MsgIcon::Information, box.title);
            // The first matching entry wins; the labels in the table are distinct, so at most one
            // box is shown.
            return;
        }
    }
}

void StartHelperProgram(QWidget* owner, const std::string& path, const std::string& missingText,
                        const std::string& missingTitle) {
    // A file that is there but will not start is not reported; the builder goes on either way.
    if (ModMain::FileHasData(path)) {
        // Started with no arguments in a normal window; the call's result is not checked.
        platform::desktop().StartProgram(path, {}, platform::WindowStyle::Normal);
        return;
    }
    platform::desktop().MsgBox(owner, missingText, platform::MsgButtons::Ok, platform::MsgIcon::Information,
                               missingTitle);
}

void mnHelpContent_Click(QWidget* owner) {
    StartHelperProgram(owner, platform::ProgramFolder() + "/help.exe",
                       "Thereis No help file currently available", "Missing Help File");
}

void mnTutorial_Click(QWidget* owner) {
    StartHelperProgram(owner, platform::ProgramFolder() + "/tutorial.exe",
                       "Sorry There is no Tutorial curently available", "Missing Tutorial");
}

std::string UpdateAddress() {
    return platform::MakerAddress() + "/update/wrightdesk.php";
}

void OpenMakerPage(QWidget* owner, const std::string& address) {
    if (platform::desktop().OpenAddress(address))
        return;
    // Nothing on this desktop opens addresses: the author can still copy it into a browser.
    const std::string caption = owner ? platform::ToText(owner->window()->windowTitle()) : std::string();
    platform::desktop().MsgBox(owner, "The address could not be opened:\r\n\r\n" + address,
                               platform::MsgButtons::Ok, platform::MsgIcon::Information, caption);
}

void mnWebsite_Click(QWidget* owner) {
    OpenMakerPage(owner, platform::MakerAddress());
}

void mnUpdate_Click(QWidget* owner) {
    OpenMakerPage(owner, UpdateAddress());
}

} // namespace HelpMenus
