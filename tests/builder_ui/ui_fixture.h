#pragma once
// A fresh main window after its start-up, the scripted desktop, and content folders to choose.
#include "frmmain.h"
#include "scripted_desktop.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace uitest {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
// The template folder beside the test program: default.tpl and plain.tpl (the tiny program) and
// a file that does not match "*.tpl".
std::string TemplateFolder();
std::vector<std::string> Entries(const frmmain& window); // the file list's entries in order

class WindowTest : public ::testing::Test {
public:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // A folder under the temporary folder holding the named files (a name with "/" makes its folder).
    std::string MakeFolder(const std::string& name,
                           const std::vector<std::pair<std::string, std::string>>& files);
    // Chooses the folder with the Browse button of the Project tab.
    void ChooseContentFolder(const std::string& folder);

    testsupport::ScriptedDesktop desktop;
    QTemporaryDir temp;
    std::unique_ptr<frmmain> window;
};

} // namespace uitest
