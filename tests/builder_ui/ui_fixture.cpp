/*
 * Shared helpers and the WindowTest fixture used by the window tests. The suite set-up puts
 * template files beside the test program once. Each test then gets a new main window that has
 * already run Form_Load, with the shared project folder cleared, and a temporary folder in which
 * MakeFolder builds content. Folder choosers are answered by the scripted desktop, so an answer
 * has to be queued before the button that asks for it is clicked.
 */
#include "ui_fixture.h"

#include "app_info.h"
#include "modmain.h"

#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace uitest {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file yields an empty string, because the first read already reports
    // end of stream.
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string TemplateFolder() {
    return platform::ProgramFolder() + "/template";
}

std::vector<std::string> Entries(const frmmain& window) {
    std::vector<std::string> names;
    for (int i = 0; i < window.lstFilesCount(); ++i)
        names.push_back(window.lstFilesItem(i));
    return names;
}

void WindowTest::SetUpTestSuite() {
    const fs::path folder = TemplateFolder();
    fs::create_directories(folder);
    // Test programs run side by side: each file is put in place whole, never rewritten in place.
    const std::string own = ".part" + std::to_string(::getpid());
    for (const char* name : {"default.tpl", "plain.tpl"}) {
        fs::copy_file(WD_TINY_PROGRAM, folder / (name + own), fs::copy_options::overwrite_existing);
        fs::rename(folder / (name + own), folder / name);
    }
    WriteFile((folder / ("notes.txt" + own)).string(), "not a template");
    fs::rename(folder / ("notes.txt" + own), folder / "notes.txt");
}

void WindowTest::SetUp() {
    ASSERT_TRUE(temp.isValid());
    // ModMain::ProjectFolder is static and outlives a test, so a folder chosen in one test would
    // otherwise carry into the next.
    ModMain::ProjectFolder.clear();
    window = std::make_unique<frmmain>();
    window->Form_Load("");
    window->show();
}

void WindowTest::TearDown() {
    // The window is destroyed here so that each test starts from a window built by SetUp.
    window.reset();
}

std::string WindowTest::MakeFolder(const std::string& name,
                                   const std::vector<std::pair<std::string, std::string>>& files) {
    const fs::path folder = fs::path(temp.path().toStdString()) / name;
    fs::create_directories(folder);
    for (const auto& [file, bytes] : files) {
        fs::create_directories((folder / file).parent_path());
        // Parent folders are made first, so a name like "sub/a.htm" can be written.
        WriteFile((folder / file).string(), bytes);
    }
    return folder.string();
}

void WindowTest::ChooseContentFolder(const std::string& folder) {
    // The Browse handler takes its answer from the desktop's queue, so the answer goes in before
    // the click.
    desktop.folderAnswers.push_back(folder);
    window->ui.cmdopen->click();
}

} // namespace uitest
