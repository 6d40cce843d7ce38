#pragma once
// Temporary folders and file helpers for the project tests.
#include <functional>
#include <string>

namespace projecttest {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; } // without trailing "/"
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// How a child process is set up before it runs a test's body (ChildRun). A mount or a right that
// the machine does not grant makes the run say so in `skipped`.
struct ChildSetup {
    std::string tmpfsAt{};          // a private tmpfs mounted over this folder, gone with the child
    std::size_t tmpfsBytes = 0;     // its size
    bool tmpfsReadOnly = false;     // made read-only after `prepare` ran
    long fileSizeLimit = -1;        // RLIMIT_FSIZE in bytes; SIGXFSZ ignored as the builder does
    bool withoutFileRights = false; // the file permissions bind even as root
};
struct ChildResult {
    std::string out;     // what the body returned
    std::string skipped; // why the body did not run
};
// Forks; the child sets itself up, runs `prepare` (on the fresh mount), applies the rest of the set-up,
// runs `body` and hands its text back. The child ends with _exit.
ChildResult ChildRun(const ChildSetup& setup, const std::function<void()>& prepare,
                     const std::function<std::string()>& body);

// The per-user key store of this test process ($XDG_DATA_HOME), set before main runs.
const std::string& KeyHome();

} // namespace projecttest
