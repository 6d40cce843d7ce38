#pragma once
// The running program's folder, name and version.
#include <string>

namespace platform {

struct Version {
    int major = 0, minor = 0, revision = 0;
};

std::string ProgramFolder();   // without trailing "/" (except the root)
std::string ProgramName();     // file name without its extension
Version ProgramVersion();      // from QCoreApplication::applicationVersion() "major.minor.revision"
std::string MakerAddress();    // the maker's web address, one setting for every program

} // namespace platform
