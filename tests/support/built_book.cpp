/*
 * Writes each page into a content subfolder, lists it in a fake build window with fixed book
 * metadata, lets the caller override any field, then builds the ebook into an out subfolder and
 * returns its path. The content folder is removed afterwards while out is kept, so the returned
 * path stays usable.
 */
#include "built_book.h"

#include "build_engine.h"
#include "modmain.h"
#include "scripted_desktop.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace testsupport {

std::string BuildBook(const QString& folder, const std::string& templateFile,
                      const std::vector<BookPage>& pages,
                      const std::function<void(FakeBuildWindow&)>& adjust) {
    const QString content = folder + "/content";
    const QString out = folder + "/out";
    QDir().mkpath(content);
    QDir().mkpath(out);
    FakeBuildWindow window;
    for (const BookPage& page : pages) {
        QFile file(content + "/" + QString::fromStdString(page.name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << page.name;
        file.write(page.text.data(), static_cast<qint64>(page.text.size()));
        window.files.push_back({page.name});
    }
    window.template_ = templateFile;
    window.path = content.toStdString() + "/";
    // With no pages the homepage falls back to "index.htm"; otherwise the first page is used.
    window.homepage = pages.empty() ? "index.htm" : pages.front().name;
    window.outfolder = out.toStdString() + "/";
    window.outfile = "guide";
    window.title_ = "Harbour Lights";
    window.author_ = "Ada Quill";
    window.ebookid_ = "EBN-77";
    if (adjust)
        adjust(window);
    // Set after adjust runs, so an overridden path is honoured.
    ModMain::ProjectFolder = window.path;
    ScriptedDesktop desktop; // "test it?" is answered No
    const ModMain::BuildResult result = ModMain::BuildEbook(window, WD_BIN_DIR);
    // On failure, the latest message box text explains why.
    EXPECT_TRUE(result.built) << (desktop.msgBoxes.empty() ? "" : desktop.msgBoxes.back().text);
    EXPECT_TRUE(QDir(content).removeRecursively());
    return result.outputPath;
}

} // namespace testsupport
