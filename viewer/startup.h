#pragma once
// The e-book's start-up: reads the settings package at the end of the own file and prepares the main
// window. Every step runs on its own; a step that fails is skipped silently.
#include <optional>
#include <string>

class QWidget;

namespace viewer {

// What the start-up reads and sets of the main window. Texts are UTF-8 bytes.
class StartupWindow {
public:
    virtual ~StartupWindow() = default;

    virtual void YieldOnce() = 0;           // one pass of the event loop
    virtual void DisablePrintCommand() = 0; // the control the print setting disables
    // Shows the password prompt modally with the stored digest; true once the right password was given.
    // False means the program has ended.
    virtual bool ShowLogin(const std::string& storedDigest) = 0;
    // Loads the information box hidden and gives its title field; nullopt when it cannot load.
    virtual std::optional<std::string> LoadAboutTitle() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void SetTxtTemp(const std::string& text) = 0;
    virtual void SetHomeUrl(const std::string& address) = 0;
    virtual void Navigate(const std::string& address) = 0;
    // Runs after the closing action is stored and before the home address is built.
    virtual void BeforeHomePage() {}
    virtual QWidget* DialogOwner() = 0;
};

// Title of the opening message box.
inline constexpr const char* kApplicationTitle = "Pagewright";
// What a file with stored content but no trustworthy settings shows before it ends.
inline constexpr const char* kDamagedMessage = "This e-book is damaged and cannot be opened.";

std::string AddBackslash(const std::string& text);
std::string BuildHomeUrl(const std::string& programFolder, const std::string& programFileName,
                         const std::string& homePage);

// The whole start-up for the program file `programFileName` (extension included) in `programFolder`:
// the running e-book's own file, whatever it is named. Its settings are read from `ownFile`, by default
// the program file itself. A file with stored content whose settings cannot be read, or do not match
// their digest, is a damaged e-book: the start-up shows so and ends the program.
void RunStartup(StartupWindow& window, const std::string& programFolder, const std::string& programFileName,
                const std::string& ownFile = {});

} // namespace viewer
