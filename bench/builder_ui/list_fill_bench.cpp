// Filling the builder's file list through the real main window on Qt's offscreen platform, each of the
// three ways of choosing a folder: Browse on the Project tab, the wizard's browse (the list showing
// behind it), and opening a project with the Content tab showing. Each run ends when the list has
// every entry and, where it is visible, has laid out its last one.
//   list_fill_bench [pairs]
#include "frmmain.h"
#include "modmain.h"
#include "project_file.h"
#include "controls.h"
#include "wizard.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Gives the folder to every folder chooser and the project to every open dialog; says yes to the rest.
class BenchDesktop final : public platform::Desktop {
public:
    // BrowseFolder returns `folder` and ShowOpen returns `project`; fill() sets both before each
    // click, so every chooser in a run lands on the folder or project being timed.
    std::string folder, project;
    platform::MsgResult MsgBox(QWidget*, const std::string& text, platform::MsgButtons, platform::MsgIcon,
                               const std::string& title) override {
        // Any question the window asks is printed and answered Yes, so no dialog can hold up a
        // timed run.
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
        return platform::MsgResult::Yes;
    }
    std::string BrowseFolder(QWidget*, const std::string&) override { return folder; }
    // Reports the open dialog as accepted with the project path already in FileName.
    bool ShowOpen(QWidget*, platform::CommonDialog& dialog) override {
        dialog.FileName = project;
        return true;
    }
    bool ShowSave(QWidget*, platform::CommonDialog&) override { return false; }
    bool StartProgram(const std::string&, const std::vector<std::string>&, platform::WindowStyle) override {
        return false;
    }
    bool OpenAddress(const std::string&) override { return false; }
};

// A content folder, the project file beside it, and how many entries the list must reach.
struct Folder {
    std::string path, project;
    int files = 0;
};

Folder makeFolder(const std::string& root, int files) {
    // For 1000 files this gives root/files1000 and root/files1000.pgw.
    Folder folder{root + "/files" + std::to_string(files), root + "/files" + std::to_string(files) + ".pgw", files};
    std::filesystem::create_directories(folder.path);
    for (int i = 0; i < files; ++i)
        std::ofstream(folder.path + "/page" + std::to_string(i) + (i % 4 ? ".gif" : ".htm")) << i;
    return folder;
}

// The count must match exactly. A hidden list counts as settled on the count alone. A visible one
// must also have given its last item a valid rectangle, meaning it has been laid out.
bool settled(const QListWidget& list, int files) {
    if (list.count() != files)
        return false;
    return !list.isVisible() || list.visualItemRect(list.item(files - 1)).isValid();
}

enum class Way { Browse, Wizard, Project };
// Indexed by int(Way), so the order must match the enum.
const char* const kWayNames[] = {"main window Browse (Project tab)", "wizard browse (Content tab behind)",
                                 "Open Project (Content tab showing)"};

// Seconds from the click to a settled list.
double fill(frmmain& window, BenchDesktop& desktop, Way way, const Folder& folder) {
    // Clearing and draining events before the clock starts keeps the clear out of the timing and
    // guarantees the list starts empty.
    window.lstFilesClear();
    QCoreApplication::processEvents();
    desktop.folder = folder.path;
    desktop.project = folder.project;
    // The wizard lives until fill() returns, after the list has settled.
    std::unique_ptr<wizard> steps;
    if (way == Way::Wizard) {
        steps = std::make_unique<wizard>(window);
        steps->show();
    } else {
        // Tab 0 is Project and tab 1 is Content. With Content showing, the list is visible, so
        // settled() also waits for layout.
        window.ui.SSTab1->setCurrentIndex(way == Way::Browse ? 0 : 1);
    }
    QCoreApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    if (way == Way::Browse)
        window.ui.cmdopen->click();
    else if (way == Way::Wizard)
        steps->ui.browse1->click();
    else
        window.ui.mnOpen->trigger();
    // Polls in slices of at most 10 ms. After 600 s the whole benchmark exits rather than return a
    // time.
    while (!settled(*window.ui.lstFiles, folder.files)) {
        if (clock.elapsed() > 600'000) {
            std::fprintf(stderr, "the list did not settle within 600 s\n");
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

struct Summary {
    double median, min, max;
};
// Takes a copy so the caller's order is kept. With an even count the median averages the two
// middle values: {1, 2, 3, 4} gives 2.5. The input must not be empty; pairs is at least 1.
Summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
}

} // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform only when the caller has not chosen one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    BenchDesktop desktop;
    platform::setDesktop(&desktop);
    QTemporaryDir root;
    const Folder small = makeFolder(root.path().toStdString(), 1000);
    const Folder large = makeFolder(root.path().toStdString(), 10000);

    frmmain window;
    window.Form_Load("");
    window.show();
    // Each project is written from the window's state, so the path is set, and the password
    // emptied, just before Write. The project then names its own folder.
    for (const Folder* folder : {&small, &large}) {
        window.setPassword(""); // nothing to seal
        window.setTxtpath(ModMain::AddBackslash(folder->path));
        if (ProjectFile::Write(window, folder->project, platform::ProgramVersion()) == ProjectFile::WriteResult::Failed) {
            std::fprintf(stderr, "the project %s could not be written\n", folder->project.c_str());
            return 1;
        }
    }
    std::printf("%d pairs, interleaved; medians (min-max)\n", pairs);
    for (Way way : {Way::Browse, Way::Wizard, Way::Project}) {
        std::vector<double> largeTimes, smallTimes, ratios;
        for (int i = 0; i < pairs; ++i) {
            double l = 0, s = 0;
            // Which size goes first alternates between pairs, so any advantage of running second
            // is shared between the two sizes.
            if (i % 2 == 0) {
                l = fill(window, desktop, way, large);
                s = fill(window, desktop, way, small);
            } else {
                s = fill(window, desktop, way, small);
                l = fill(window, desktop, way, large);
            }
            largeTimes.push_back(l);
            smallTimes.push_back(s);
            // Ratios are taken per pair and summarised on their own; their median is not the ratio
            // of the two medians.
            ratios.push_back(l / s);
            std::fprintf(stderr, "  %s pair %d: 10,000 files %.3f s, 1,000 files %.3f s\n", kWayNames[int(way)],
                         i + 1, l, s);
        }
        const Summary l = summarise(largeTimes), s = summarise(smallTimes), r = summarise(ratios);
        // The goals are only printed; nothing here compares against them.
        std::printf("%s: 10,000 files %.3f s (%.3f-%.3f), goal <= 1 s; 1,000 files %.3f s (%.3f-%.3f); "
                    "10,000 / 1,000 %.2f (%.2f-%.2f), goal <= 12\n",
                    kWayNames[int(way)], l.median, l.min, l.max, s.median, s.min, s.max, r.median, r.min, r.max);
        std::fflush(stdout);
    }
    // Cleared before `desktop` goes out of scope, so the global pointer does not outlive it.
    platform::setDesktop(nullptr);
    return 0;
}
