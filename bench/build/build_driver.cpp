// Builds one e-book from a folder with the real build engine, for the benchmark script; or generates a
// content folder to build from.
//   build_driver build <builder-folder> <content-folder> <output-folder> <name> [mode]
//   build_driver generate <folder> <count> <bytes-each> [bytes-of-one-big-file]
// "build" prints the peak resident memory in KiB and exits 0 when the e-book was built.
#include "build_engine.h"
#include "desktop.h"
#include "modmain.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

class BenchWindow final : public BuildWindow {
public:
    std::string folder, outfolder, outfile, homepage;
    std::vector<std::string> files;
    int mode = 0;

    std::optional<std::string> File1Selected() const override { return std::nullopt; }
    std::string txtpath() const override { return folder; }
    int lstFilesCount() const override { return static_cast<int>(files.size()); }
    std::string lstFilesItem(int index) const override { return files[static_cast<std::size_t>(index)]; }
    bool lstFilesChecked(int) const override { return true; }
    std::string txthomepage() const override { return homepage; }
    void txthomepageSetFocus() override {}
    std::string txtoutfolder() const override { return outfolder; }
    std::string txtoutfile() const override { return outfile; }
    void setTxtoutfile(const std::string& text) override { outfile = text; }
    std::string title() const override { return "Benchmark"; }
    std::string author() const override { return "Bench"; }
    std::string ebookid() const override { return "bench"; }
    std::string comment() const override { return "generated"; }
    bool passprotect() const override { return false; }
    std::string password() const override { return {}; }
    int norightclick() const override { return mode & 1; }
    int EncryptContent() const override { return (mode & 2) ? 1 : 0; }
    int printing() const override { return 0; }
    bool onLoad_msg() const override { return false; }
    bool onLoad_Url() const override { return false; }
    bool OnExit_msg() const override { return false; }
    bool onExit_url() const override { return false; }
    std::string txtLoad_msg() const override { return {}; }
    std::string txtLoad_Url() const override { return {}; }
    std::string txtExit_Msg() const override { return {}; }
    std::string txtExit_Url() const override { return {}; }
    void SSTab1Select(int) override {}
    void Bar2Show() override {}
    int bar1Width() const override { return 4800; }
    void setBar2Width(int) override {}
    void setLabel18(const std::string&) override {}
    void Redraw() override {}
    std::string Caption() const override { return "bench"; }
    QWidget* DialogOwner() override { return nullptr; }
};

// Answers No to the offer to start the e-book and prints every other message.
class BenchDesktop final : public platform::Desktop {
public:
    platform::MsgResult MsgBox(QWidget*, const std::string& text, platform::MsgButtons, platform::MsgIcon,
                               const std::string& title) override {
        if (title != "Compile Finished.")
            std::cerr << title << ": " << text << "\n";
        return platform::MsgResult::No;
    }
    std::string BrowseFolder(QWidget*, const std::string&) override { return {}; }
    bool ShowOpen(QWidget*, platform::CommonDialog&) override { return false; }
    bool ShowSave(QWidget*, platform::CommonDialog&) override { return false; }
    bool StartProgram(const std::string&, const std::vector<std::string>&, platform::WindowStyle) override {
        return false;
    }
    bool OpenAddress(const std::string&) override { return false; }
};

// The window lists the folder when it is chosen, not when it builds; here the names come from a bare
// directory read (as a shell glob gets them) so that the timing is the build's.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& item : std::filesystem::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        if (name[0] != '.')
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int generate(const std::string& folder, long count, long bytes, long bigBytes) {
    std::mt19937_64 random(12345);
    std::vector<char> buffer;
    auto write = [&](const std::string& name, long size) {
        buffer.resize(static_cast<std::size_t>(size));
        for (auto& c : buffer)
            c = static_cast<char>(random());
        std::ofstream out(folder + "/" + name, std::ios::binary);
        out.write(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        return static_cast<bool>(out);
    };
    for (long i = 0; i < count; ++i) {
        const bool big = bigBytes > 0 && i == count / 2;
        const std::string name = "file" + std::to_string(i) + (i % 3 == 0 ? ".htm" : ".gif");
        if (!write(name, big ? bigBytes : bytes))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    if (argc >= 5 && args[1] == "generate")
        return generate(args[2], std::atol(argv[3]), std::atol(argv[4]), argc > 5 ? std::atol(argv[5]) : 0);
    if (argc < 6 || args[1] != "build") {
        std::cerr
            << "usage: build_driver build <builder-folder> <content-folder> <output-folder> <name> [mode]\n"
               "       build_driver generate <folder> <count> <bytes-each> [bytes-of-one-big-file]\n";
        return 2;
    }
    BenchDesktop desktop;
    platform::setDesktop(&desktop);
    BenchWindow window;
    window.folder = ModMain::AddBackslash(args[3]);
    window.outfolder = ModMain::AddBackslash(args[4]);
    window.outfile = args[5];
    window.mode = argc > 6 ? std::atoi(argv[6]) : 0;
    window.files = Names(window.folder);
    if (window.files.empty()) {
        std::cerr << "no files in " << window.folder << "\n";
        return 1;
    }
    window.homepage = window.files.front();
    ModMain::ProjectFolder = window.folder;
    const bool built = ModMain::BuildEbook(window, args[2]).built;
    platform::setDesktop(nullptr);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::cout << usage.ru_maxrss << "\n";
    return built ? 0 : 1;
}
