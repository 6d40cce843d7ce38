// Fuzzed project files through Open Project's reader into a window in memory: every file gives
// fields or defaults, never a crash. Every question is answered Yes, so that the whole file is read.
#include "desktop.h"
#include "fake_project_window.h"
#include "private_key_folder.h"
#include "project_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

class YesDesktop final : public Desktop {
public:
    MsgResult MsgBox(QWidget*, const std::string&, MsgButtons, MsgIcon, const std::string&) override {
        return MsgResult::Yes;
    }
    std::string BrowseFolder(QWidget*, const std::string&) override { return {}; }
    bool ShowOpen(QWidget*, CommonDialog&) override { return false; }
    bool ShowSave(QWidget*, CommonDialog&) override { return false; }
    bool StartProgram(const std::string&, const std::vector<std::string>&, WindowStyle) override { return false; }
    bool OpenAddress(const std::string&) override { return false; }
};

} // namespace

// The harness stands in for the Qt desktop, which it does not link.
Desktop& desktop() {
    static YesDesktop answers;
    return answers;
}
void setDesktop(Desktop*) {}

} // namespace platform

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    UsePrivateKeyFolder("wd-fuzz-project");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = ::memfd_create("project", MFD_CLOEXEC);
    if (fd < 0 || ::write(fd, data, size) != static_cast<ssize_t>(size)) {
        return 0;
    }
    FakeProjectWindow window;
    ProjectFile::loadProject(window, "/proc/self/fd/" + std::to_string(fd), platform::Version{2, 5, 0});
    ::close(fd);
    return 0;
}
