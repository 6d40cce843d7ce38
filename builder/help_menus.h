#pragma once
// The builder's help boxes and the items of its Help and About menus.
#include <string>
#include <vector>

class QWidget;

namespace HelpMenus {

struct HelpBox {
    std::string label; // the control that shows it
    std::string title;
    std::string text;
};
const std::vector<HelpBox>& HelpBoxes();

// The help box of the named label; nothing for a name without one.
void ShowHelpBox(QWidget* owner, const std::string& label);

// Starts the program at path when it holds data; otherwise says that it is missing.
void StartHelperProgram(QWidget* owner, const std::string& path, const std::string& missingText,
                        const std::string& missingTitle);
void mnHelpContent_Click(QWidget* owner);
void mnTutorial_Click(QWidget* owner);

std::string UpdateAddress();
// Opens the address in the desktop's browser; where that cannot be done, says so and shows it.
void OpenMakerPage(QWidget* owner, const std::string& address);
void mnWebsite_Click(QWidget* owner);
void mnUpdate_Click(QWidget* owner);

} // namespace HelpMenus
