#pragma once
// The running program's folder, name and version.
#include <string>
#include <string_view>

namespace platform {

struct Version {
    int major = 0, minor = 0, revision = 0;
};

// The running program's own file, as the real path of the file the system runs: whatever its name,
// also when it was started through a symbolic link or from another folder.
std::string ProgramFile();
std::string ProgramFolder();   // its folder, without trailing "/" (except the root)
std::string ProgramFileName(); // its file name, extension included
std::string ProgramName();     // its file name without the extension
Version ProgramVersion();    // from QCoreApplication::applicationVersion() "major.minor.revision"
std::string MakerAddress();  // the maker's web address, one setting for every program

// The rules behind the three above, for any name or text.
std::string NameWithoutExtension(std::string_view fileName);     // "ebook.exe" -> "ebook"
std::string FolderWithoutTrailingSlash(std::string_view folder); // "/a/b/" -> "/a/b", "/" stays
Version ParseVersion(std::string_view text);                     // missing or non-numeric parts are 0

} // namespace platform
