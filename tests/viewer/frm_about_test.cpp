// The information box as a window: its fields, layout, tab order and the clicks that close it.
#include "frm_about.h"
#include "keep_shot.h"
#include "text_codec.h"
#include "viewer_book.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using viewertest::Encoded;

// Builds the box, shows it and waits until it is the active window, so focus and key tests act on
// a window that takes input. A failed wait is recorded as a test failure, but the box is still
// returned. Leaving `navigate` out passes an empty function.
std::unique_ptr<frmAbout> Shown(frmAbout::Variant variant, const std::string& ownFile,
                                std::function<void(const std::string&)> navigate = {}) {
    auto box = std::make_unique<frmAbout>(nullptr, variant, ownFile, std::move(navigate));
    box->show();
    box->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(box.get()));
    return box;
}

// A path to no file gives the box nothing to read, so every field shows its built-in default. The
// date stays empty and field 3 carries the website line.
TEST(AboutBox, TemplateAloneShowsTheDefaults) {
    frmAbout box(nullptr, frmAbout::Variant::Standard, "/nonexistent/stylist.exe");
    EXPECT_EQ(box.InfoText(0), "My Ebook");
    EXPECT_EQ(box.InfoText(1), "EBN-0000001");
    EXPECT_EQ(box.InfoText(2), "Ebook Author");
    EXPECT_EQ(box.DateText(), "");
    EXPECT_EQ(box.InfoText(3), "Visit https://quillamore.example for more info");
    EXPECT_EQ(box.InfoText(4), "Quillamore Pagewright");
    EXPECT_EQ(box.InfoText(5), "2.4");
    EXPECT_EQ(box.windowTitle(), "About This Ebook");
}

// The comment is written through SwapNibbles, while the other values come from BuiltSettings. Its
// CRLF must split info3 into two blocks, which is counted instead of comparing text. Field 5 shows
// the built book's version, not the template's 2.4.
TEST(AboutBox, BuiltEbookShowsItsValuesCommentOnSeveralLines) {
    viewertest::Folder folder;
    SettingsBag bag = viewertest::BuiltSettings("Garden Notes");
    bag.WriteProperty("Comment", SwapNibbles("first line\r\nsecond line"));
    viewertest::WriteBook(folder.File("g.exe"), bag);
    frmAbout box(nullptr, frmAbout::Variant::Standard, folder.File("g.exe"));
    EXPECT_EQ(box.InfoText(0), "Garden Notes");
    EXPECT_EQ(box.InfoText(1), "EBN-4711");
    EXPECT_EQ(box.InfoText(2), "Ada Quill");
    EXPECT_EQ(box.DateText(), "05/Mar/26");
    EXPECT_EQ(box.InfoText(5), "2.5.0");
    EXPECT_EQ(box.info3->document()->blockCount(), 2);
}

// Compares the widgets' decoded QString text and also InfoText(0). InfoText(0) must equal the very
// UTF-8 bytes written into the settings, so it returns UTF-8 while the widgets hold characters.
TEST(AboutBox, TextsInOtherScriptsShowAsWritten) {
    viewertest::Folder folder;
    SettingsBag bag = viewertest::BuiltSettings("\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0"); // Книга
    bag.WriteProperty(
        "Comment", SwapNibbles("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x9C\xAC")); // 日本語の本
    bag.WriteProperty("Author", Encoded("\xD0\x90\xD0\xBD\xD0\xBD\xD0\xB0"));                    // Анна
    viewertest::WriteBook(folder.File("g.exe"), bag);
    frmAbout box(nullptr, frmAbout::Variant::Standard, folder.File("g.exe"));
    EXPECT_EQ(box.info[0]->text(), QString::fromUtf8("\u041a\u043d\u0438\u0433\u0430"));
    EXPECT_EQ(box.info[2]->text(), QString::fromUtf8("\u0410\u043d\u043d\u0430"));
    EXPECT_EQ(box.info3->toPlainText(), QString::fromUtf8("\u65e5\u672c\u8a9e\u306e\u672c"));
    EXPECT_EQ(box.InfoText(0), "\xD0\x9A\xD0\xBD\xD0\xB8\xD0\xB3\xD0\xB0");
}

// Tall is 33 pixels taller than Standard (544 against 511), and the difference goes to Frame1_0
// and Frame1_2. Only Tall creates Command1, so Standard's pointer stays null. KeepShot writes
// pictures only when its folder variable is set.
TEST(AboutBox, LayoutOfBothVariants) {
    frmAbout standard(nullptr, frmAbout::Variant::Standard, "");
    frmAbout tall(nullptr, frmAbout::Variant::Tall, "");
    EXPECT_EQ(standard.size(), QSize(326, 511));
    EXPECT_EQ(tall.size(), QSize(326, 544));
    EXPECT_EQ(standard.Frame1_0->geometry(), QRect(8, 8, 313, 497));
    EXPECT_EQ(tall.Frame1_0->geometry(), QRect(8, 8, 313, 529));
    EXPECT_EQ(standard.Shape1->geometry(), QRect(0, 0, 313, 497));
    EXPECT_EQ(standard.Frame1_1->geometry(), QRect(16, 16, 273, 217));
    EXPECT_EQ(standard.Frame1_2->geometry(), QRect(16, 328, 273, 161));
    EXPECT_EQ(tall.Frame1_2->geometry(), QRect(16, 328, 273, 185));
    EXPECT_EQ(standard.info[0]->geometry(), QRect(96, 24, 169, 19));
    EXPECT_EQ(standard.info3->geometry(), QRect(96, 120, 169, 83));
    EXPECT_EQ(standard.Image1->geometry(), QRect(16, 24, 121, 131));
    EXPECT_EQ(standard.Command1, nullptr);
    ASSERT_NE(tall.Command1, nullptr);
    EXPECT_EQ(tall.Command1->text(), "Visit Quillamore Website");
    EXPECT_EQ(tall.Command1->geometry(), QRect(96, 72, 169, 25));
    EXPECT_EQ(standard.Label1[1]->text(), "E-Book ID    :");
    EXPECT_EQ(standard.Label1[5]->text(), "Version         :");
    EXPECT_TRUE(standard.Label1[0]->font().bold());
    EXPECT_FALSE(standard.Label1[4]->font().bold());
    EXPECT_FALSE(standard.Image1->pixmap().isNull());
    EXPECT_TRUE(standard.windowFlags() & Qt::Tool);
    viewertest::KeepShot(standard, "about-standard");
    viewertest::KeepShot(tall, "about-tall");
}

// Focus starts on info[5] and Tab walks the fields backwards to info[0], then the date, then the
// button. The last entry, info[5] again, checks that the order wraps.
TEST(AboutBox, FocusStartsInTheVersionAndFollowsTheTabOrder) {
    auto box = Shown(frmAbout::Variant::Tall, "");
    const std::vector<QWidget*> order = {box->info[5], box->info[4],  box->info3,
                                         box->info[2], box->info[1],  box->info[0],
                                         box->txtDate, box->Command1, box->info[5]};
    EXPECT_EQ(QApplication::focusWidget(), order[0]);
    for (std::size_t i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i]) << "step " << i;
    }
}

// The keys are sent first and the texts checked afterwards, so one check covers every box. info3
// and txtDate are left out of the read-only loop; their unchanged values are checked instead.
TEST(AboutBox, TextBoxesCannotBeChangedButCanBeSelected) {
    auto box = Shown(frmAbout::Variant::Standard, "");
    for (int i : {0, 1, 2, 4, 5}) {
        QTest::keyClicks(box->info[i], "xyz");
        EXPECT_TRUE(box->info[i]->isReadOnly());
    }
    QTest::keyClicks(box->info3, "xyz");
    QTest::keyClicks(box->txtDate, "xyz");
    EXPECT_EQ(box->InfoText(0), "My Ebook");
    EXPECT_EQ(box->InfoText(3), "Visit https://quillamore.example for more info");
    EXPECT_EQ(box->DateText(), "");
    box->info[0]->selectAll();
    EXPECT_EQ(box->info[0]->selectedText(), "My Ebook");
}

// Each child is clicked at (2,2) inside itself and the box must stay open. A click at (3,3) on the
// box, outside every child, hides it.
TEST(AboutBox, OnlyAClickOnTheMarginClosesIt) {
    auto box = Shown(frmAbout::Variant::Tall, "");
    for (QWidget* target :
         std::vector<QWidget*>{box->Frame1_0, box->Shape1, box->Frame1_1, box->Frame1_2, box->Label1[0],
                               box->lbDate, box->Image1, box->info[0], box->info3, box->txtDate}) {
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_TRUE(box->isVisible()) << target->objectName().toStdString();
    }
    QTest::mouseClick(box.get(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_FALSE(box->isVisible());
}

// The button hands the website address to the navigate callback exactly once, and the click does
// not hide the box.
TEST(AboutBox, WebSiteButtonNavigatesAndLeavesTheBoxOpen) {
    std::vector<std::string> navigations;
    auto box = Shown(frmAbout::Variant::Tall, "", [&](const std::string& a) { navigations.push_back(a); });
    QTest::mouseClick(box->Command1, Qt::LeftButton);
    EXPECT_EQ(navigations, std::vector<std::string>{"https://quillamore.example"});
    EXPECT_TRUE(box->isVisible());
}

} // namespace
