#pragma once
// The running program's folder, name and version.
#include <string>
#include <string_view>

namespace platform {

struct Version {
    int major = 0, minor = 0, revision = 0;
};

std::string ProgramFolder(); // without trailing "/" (except the root)
std::string ProgramName();   // file name without its extension
Version ProgramVersion();    // from QCoreApplication::applicationVersion() "major.minor.revision"
std::string MakerAddress();  // the maker's web address, one setting for every program

// The rules behind the three above, for any name or text.
std::string NameWithoutExtension(std::string_view fileName);     // "ebook.exe" -> "ebook"
std::string FolderWithoutTrailingSlash(std::string_view folder); // "/a/b/" -> "/a/b", "/" stays
Version ParseVersion(std::string_view text);                     // missing or non-numeric parts are 0

} // namespace platform
