#pragma once
// The build: checks the main window's project, copies the chosen template, stores the information
// text and every checked content file in the copy as resources, appends the e-book's settings and
// offers to start the new e-book.
#include "build_window.h"

#include <QDate>
#include <string>

class SettingsBag;

namespace ModMain {

struct BuildResult {
    bool built = false;     // an e-book now stands at outputPath
    std::string outputPath; // as the window's fields gave it (empty when the build stopped before)
};

// The whole build, as the Build button and the menu item run it. `builderFolder` holds template/;
// `today` is the build's date (today when invalid).
BuildResult BuildEbook(BuildWindow& window, const std::string& builderFolder, QDate today = {});
// The same with the running program's own folder.
BuildResult BuildEbook(BuildWindow& window);

// The information text stored as resource "CUSTOM" 101, from the working copies.
std::string BookInfoText(const std::string& ebookid);
// The e-book's settings, from the window's fields as they stand.
SettingsBag EbookSettings(const BuildWindow& window, const std::string& dateText);

constexpr std::uint32_t ContentResourceType = 2110;

} // namespace ModMain
