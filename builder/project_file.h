#pragma once
// The project file (".pgw"): a text banner, then the project's settings bag as a package at the
// end. The project lives in the main window's fields; these commands read and set them.
#include "app_info.h"
#include "project_window.h"
#include "settings_bag.h"

#include <string>

namespace ProjectFile {

// "major.minor.revision", as the banner and the key ProjectVer carry it.
std::string VersionText(const platform::Version& version);
// The five banner texts, each ending in CR LF.
std::string Banner(const platform::Version& version);

// The project's settings, each value taken from its field now, the password in its stored form.
SettingsBag ProjectBag(const ProjectWindow& window, const platform::Version& version,
                       const ProjectPassword::Stored& password);

enum class WriteResult { Saved, SavedWithoutPassword, Failed };
// Writes the banner and the package beside `path` and moves the result into place only when it is
// complete, so a failed write leaves whatever file was there untouched; `reason` then says why, in
// the system's words. No questions, no messages.
WriteResult Write(const ProjectWindow& window, const std::string& path, const platform::Version& version,
                  const ProjectPassword::Stored& password, std::string* reason = nullptr);
// The same for programs without a window: waits for the password to be sealed.
WriteResult Write(const ProjectWindow& window, const std::string& path, const platform::Version& version,
                  std::string* reason = nullptr);

// Save Project (mnSave): dialog, overwrite question, write, confirmation. True when the project
// was written.
bool SaveProject(ProjectWindow& window, const platform::Version& version = platform::ProgramVersion());
// Open Project (mnOpen): dialog, then loadProject.
void OpenProject(ProjectWindow& window, const platform::Version& version = platform::ProgramVersion());
// Reads a project file into the window; asks before opening a project of another version.
void loadProject(ProjectWindow& window, const std::string& path,
                 const platform::Version& version = platform::ProgramVersion());
// New Project (mnStandard): empties the project fields.
void NewProject(ProjectWindow& window);
// The save question of mnExit and of the window's unload: No ends the program at once; Yes saves,
// and a cancelled or failed save keeps the builder open, so nothing is lost.
enum class SaveAnswer { EndAtOnce, Saved, NotSaved };
SaveAnswer SaveQuestion(ProjectWindow& window, const platform::Version& version = platform::ProgramVersion());

} // namespace ProjectFile

namespace ModMain {
// True when a file exists at the path and is not empty; every failure gives false.
bool FileHasData(const std::string& path);
} // namespace ModMain
