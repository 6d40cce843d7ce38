/*
 * Runs an outside maker command that writes a sample project file, then loads that file into a
 * fake project window while a scripted desktop records message boxes. It checks that loading asked
 * nothing and filled the window's fields with the sample folder, title, home page, output folder
 * and output file.
 */
#include "fake_project_window.h"
#include "modmain.h"
#include "project_file.h"
#include "project_test_support.h"
#include "scripted_desktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

TEST(SampleProject, OpensInThisBuilderWithoutAQuestionReadyToBuild) {
    projecttest::TempFolder tmp;
    const std::string project = tmp / "sample.pgw";
    // Each path is put in single quotes so the shell started by std::system keeps a folder name
    // with blanks as one argument.
    const std::string command = std::string("'") + WD_MAKE_SAMPLE_PROJECT + "' '" + WD_SAMPLE_DIR + "' '" +
                                tmp.path() + "/out' '" + project + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    testsupport::ScriptedDesktop desk;
    FakeProjectWindow w;
    const platform::Version builder{WD_OWN_VERSION_MAJOR, WD_OWN_VERSION_MINOR, WD_OWN_VERSION_PATCH};
    ProjectFile::loadProject(w, project, builder);
    EXPECT_TRUE(desk.msgBoxes.empty());
    // The expected folder is absolute, lexically normalised and ends in "/", because txtpath and
    // ProjectFolder are compared as plain strings.
    const std::string folder = std::filesystem::absolute(WD_SAMPLE_DIR).lexically_normal().string() + "/";
    EXPECT_EQ(w.f.txtpath, folder);
    EXPECT_EQ(ModMain::ProjectFolder, folder);
    EXPECT_EQ(w.f.title, "Sample Ebook");
    EXPECT_EQ(w.f.txthomepage, "index.htm");
    EXPECT_EQ(w.f.txtoutfolder, tmp.path() + "/out/");
    EXPECT_EQ(w.f.txtoutfile, "sample.exe");
    EXPECT_TRUE(std::filesystem::exists(folder + w.f.txthomepage));
    bool listsIndex = false;
    for (const auto& [name, checked] : w.f.lstFiles)
        listsIndex = listsIndex || name == "index.htm";
    EXPECT_TRUE(listsIndex);
}

} // namespace
