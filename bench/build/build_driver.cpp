// Builds one e-book from a folder with the real build engine, for the benchmark script; or generates a
// content folder to build from.
//   build_driver build <builder-folder> <content-folder> <output-folder> <name> [mode]
//   build_driver generate <folder> <count> <bytes-each> [bytes-of-one-big-file] [pages]
// "build" prints the peak resident memory in KiB and the time the build itself took in microseconds
// (without the program's start-up), and exits 0 when the e-book was built. "pages" names every
// generated file as a page.
#include "build_engine.h"
#include "desktop.h"
#include "fake_build_window.h"
#include "modmain.h"

#include <algorithm>
#include <chrono>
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

int generate(const std::string& folder, long count, long bytes, long bigBytes, bool pages) {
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
        const std::string name = "file" + std::to_string(i) + (pages || i % 3 == 0 ? ".htm" : ".gif");
        if (!write(name, big ? bigBytes : bytes))
            return 1;
    }
    return 0;
}

} // namespace

// The driver answers every question itself, so it brings its own desktop: the builder's Qt desktop,
// and the window libraries it needs, would only add their loading to each timed process.
namespace platform {
namespace {
Desktop* g_desktop = nullptr;
}
Desktop& desktop() {
    return *g_desktop;
}
void setDesktop(Desktop* replacement) {
    g_desktop = replacement;
}
} // namespace platform

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv, argv + argc);
    if (argc >= 5 && args[1] == "generate")
        return generate(args[2], std::atol(argv[3]), std::atol(argv[4]), argc > 5 ? std::atol(argv[5]) : 0,
                        argc > 6 && args[6] == "pages");
    if (argc < 6 || args[1] != "build") {
        std::cerr
            << "usage: build_driver build <builder-folder> <content-folder> <output-folder> <name> [mode]\n"
               "       build_driver generate <folder> <count> <bytes-each> [bytes-of-one-big-file] [pages]\n";
        return 2;
    }
    BenchDesktop desktop;
    platform::setDesktop(&desktop);
    FakeBuildWindow window;
    window.path = ModMain::AddBackslash(args[3]);
    window.outfolder = ModMain::AddBackslash(args[4]);
    window.outfile = args[5];
    const int mode = argc > 6 ? std::atoi(argv[6]) : 0;
    window.norightclick_ = mode & 1;
    window.encrypt_ = (mode & 2) ? 1 : 0;
    window.title_ = "Benchmark";
    window.author_ = "Bench";
    window.ebookid_ = "bench";
    window.comment_ = "generated";
    window.caption = "bench";
    for (const std::string& name : Names(window.path))
        window.files.push_back({name});
    if (window.files.empty()) {
        std::cerr << "no files in " << window.path << "\n";
        return 1;
    }
    window.homepage = window.files.front().name;
    ModMain::ProjectFolder = window.path;
    const auto start = std::chrono::steady_clock::now();
    const bool built = ModMain::BuildEbook(window, args[2]).built;
    const auto took = std::chrono::steady_clock::now() - start;
    platform::setDesktop(nullptr);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::cout << usage.ru_maxrss << " " << std::chrono::duration_cast<std::chrono::microseconds>(took).count()
              << "\n";
    return built ? 0 : 1;
}
