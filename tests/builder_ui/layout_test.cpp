// The author sees every control whole: inside its frame or tab, clear of its neighbours, its
// caption fitting its box.
#include "controls.h"
#include "ui_fixture.h"
#include "wizard.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <set>
#include <string>

using namespace uitest;

namespace {

// Controls that lie on top of each other on purpose: the progress track, fill and label; the
// panel's outline; the version text over the banner.
bool MayOverlap(const QString& a, const QString& b) {
    // Each pair is a two-element set, so {a, b} matches whichever order the names come in. A
    // control compared with itself makes a one-element set and never matches.
    static const std::set<std::set<QString>> allowed = {
        {"bar1", "Bar2"}, {"bar1", "Label18"}, {"Bar2", "Label18"}, {"Image2", "Label20"}};
    // Shape1 has the same corner and size as Frame6, so it covers every control there.
    if (a == "Shape1" || b == "Shape1")
        return true;
    // The wizard's four steps share one place, so any two of them may overlap.
    static const std::set<QString> steps = {"F1", "F2", "F3", "F4"}; // the wizard's stacked steps
    if (steps.count(a) && steps.count(b))
        return true;
    return allowed.count({a, b}) > 0;
}

// Only direct children with a name are taken. Unnamed widgets and Qt's own "qt_"-prefixed helpers
// are left out.
std::vector<QWidget*> Controls(QWidget* container) {
    std::vector<QWidget*> controls;
    for (QWidget* child : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
            controls.push_back(child);
    }
    return controls;
}

QString Plain(QString caption) {
    // & marks a mnemonic and is not drawn as a character, so it is removed before the text is
    // measured. The parameter is a copy, so the caller's string is unchanged.
    return caption.remove(QLatin1Char('&'));
}

// Each control kind gets its own fit rule. Labels showing a pixmap or no text, and kinds not
// listed here, are not checked.
void ExpectCaptionFits(QWidget* control) {
    const QString name = control->objectName();
    const QFontMetrics metrics(control->font());
    if (auto* label = qobject_cast<QLabel*>(control);
        label && label->pixmap().isNull() && !label->text().isEmpty()) {
        if (label->wordWrap()) {
            // A wrapping label must have room for the height it needs at its current width.
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name.toStdString();
        } else {
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width())
                << name.toStdString();
            // One pixel of slack is allowed on the label's height.
            EXPECT_LE(metrics.height(), label->height() + 1) << name.toStdString();
        }
    } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
        // For check and radio buttons, sizeHint includes the indicator as well as the caption.
        EXPECT_LE(control->sizeHint().width(), control->width()) << name.toStdString();
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
        // A push button needs 6 pixels of room beyond the text width and 2 pixels beyond its tight
        // height.
        EXPECT_LE(metrics.horizontalAdvance(Plain(button->text())) + 6, button->width())
            << name.toStdString();
        EXPECT_LE(metrics.tightBoundingRect(Plain(button->text())).height() + 2, button->height())
            << name.toStdString();
    } else if (qobject_cast<QLineEdit*>(control)) {
        EXPECT_LE(metrics.height() + 2, control->height()) << name.toStdString();
    }
}

void ExpectWholeAndApart(QWidget* container) {
    const auto controls = Controls(container);
    for (QWidget* control : controls) {
        SCOPED_TRACE(control->objectName().toStdString());
        // rect() is in the container's own coordinates and geometry() in its parent's. These match
        // because every control is a direct child of the container.
        EXPECT_TRUE(container->rect().contains(control->geometry()))
            << "outside " << container->objectName().toStdString();
        if (auto* frame = qobject_cast<QGroupBox*>(container); frame && !frame->title().isEmpty()) {
            // Under a titled frame, a control must start no higher than the caption height less 2
            // pixels.
            EXPECT_GE(control->y(), QFontMetrics(frame->font()).height() - 2) << "under the frame's caption";
        }
        ExpectCaptionFits(control);
    }
    // Each unordered pair is tested once, so n controls give n(n-1)/2 checks.
    for (std::size_t i = 0; i < controls.size(); ++i) {
        for (std::size_t j = i + 1; j < controls.size(); ++j) {
            if (MayOverlap(controls[i]->objectName(), controls[j]->objectName()))
                continue;
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << controls[i]->objectName().toStdString() << " overlaps "
                << controls[j]->objectName().toStdString();
        }
    }
}

class LayoutTest : public WindowTest {};

TEST_F(LayoutTest, MainWindowControlsAreWholeAndApart) {
    EXPECT_EQ(window->centralWidget()->size(), QSize(577, 354));
    EXPECT_EQ(window->ui.SSTab1->geometry(), QRect(8, 8, 557, 329));
    for (int tab = 0; tab < window->ui.SSTab1->count(); ++tab) {
        window->ui.SSTab1->setCurrentIndex(tab);
        QWidget* page = window->ui.SSTab1->widget(tab);
        SCOPED_TRACE(window->ui.SSTab1->tabText(tab).toStdString());
        ExpectWholeAndApart(page);
        // findChildren searches the whole tree, so nested frames such as Frame10 inside Frame9 are
        // checked too. Frame6 is added by name alongside every QGroupBox.
        for (QWidget* inner : page->findChildren<QWidget*>()) {
            if (qobject_cast<QGroupBox*>(inner) || inner->objectName() == QStringLiteral("Frame6"))
                ExpectWholeAndApart(inner);
        }
    }
}

TEST_F(LayoutTest, PlacesInATabCountFromTheTabControlsCorner) {
    // txtpath lies 1080 twips below the tab control's top, whatever the height of the tab row.
    const QPoint inTabs = window->ui.txtpath->mapTo(window->ui.SSTab1, QPoint(0, 0));
    // Twips become pixels by dividing by 15: 240 and 1080 give 16 and 72.
    EXPECT_EQ(inTabs, QPoint(16, 72));
    // 6015 x 285 twips gives 401 x 19 pixels.
    EXPECT_EQ(window->ui.txtpath->size(), QSize(401, 19));
    const QPoint frame = window->ui.Frame3->mapTo(window->ui.SSTab1, QPoint(0, 0));
    // Frame3's 240 and 840 twips give 16 and 56 pixels.
    EXPECT_EQ(frame, QPoint(16, 56));
}

// Every control of the main window and of the wizard at its place with its size, in twips as the
// window's table gives them: relative to the tab control's corner for a control on a tab, to its
// frame or panel otherwise. No size: the control is sized to its text.
struct Place {
    // -1 also sends ExpectAtItsPlace a null tab control for the wizard's controls.
    int tab;        // the main window's tab that shows the control; -1 for the wizard
    const char* in; // the frame or panel that holds it; null: the tab, or the wizard itself
    const char* name;
    // Twips; a width of 0 means the control is expected at its size hint.
    int left, top, width = 0, height = 0;
    // Only the height may come up short, by less than one font height.
    bool wholeRows = false; // a list cut down to the whole rows that fit the height
};

// Where a full width would reach into the neighbour on the right or below, the control stops one
// pixel short, so the two never cover each other.
const Place kMainWindow[] = {
    {0, nullptr, "Label2", 240, 840},
    {0, nullptr, "txtpath", 240, 1080, 6015, 285},
    {0, nullptr, "Label8", 6360, 1080, 255, 255},
    {0, nullptr, "cmdopen", 6720, 1080, 795, 225},
    {0, nullptr, "Frame4", 240, 1440, 7335, 3255},
    {0, "Frame4", "Label1_4", 120, 360, 1575, 255},
    {0, "Frame4", "title", 1920, 240, 5055, 285},
    {0, "Frame4", "Label1_1", 120, 720, 1575, 255},
    {0, "Frame4", "ebookid", 1920, 600, 1935, 285},
    {0, "Frame4", "Label28", 4080, 600, 975, 255},
    {0, "Frame4", "txtDate", 5280, 600, 1695, 285},
    {0, "Frame4", "Label1_2", 120, 1080, 1575, 255},
    {0, "Frame4", "author", 1920, 960, 5055, 285},
    {0, "Frame4", "Label1_3", 120, 1440, 1575, 255},
    {0, "Frame4", "comment", 1920, 1320, 5055, 1125},

    {1, nullptr, "Frame2", 240, 720, 7335, 3975},
    {1, "Frame2", "Label4", 120, 360},
    {1, "Frame2", "txthomepage", 120, 720, 5685, 285},
    {1, "Frame2", "Label9", 5880, 720, 255, 255},
    {1, "Frame2", "Command1", 6240, 720, 975, 255},
    {1, "Frame2", "Label5", 120, 1200},
    {1, "Frame2", "lstFiles", 120, 1440, 5700, 2310, true},
    {1, "Frame2", "Label10", 5880, 1440, 255, 255},
    {1, "Frame2", "cmdselall", 6240, 1440, 975, 330},

    {2, nullptr, "Frame1", 240, 720, 2655, 2535},
    {2, "Frame1", "passprotect", 240, 360, 2040, 255}, // one pixel short of its "?" label
    {2, "Frame1", "Label13_0", 2280, 360, 255, 255},
    {2, "Frame1", "password", 240, 720, 2175, 285},
    {2, "Frame1", "norightclick", 240, 1200, 1935, 375},
    {2, "Frame1", "Label14", 2280, 1320, 255, 255},
    {2, "Frame1", "EncryptContent", 240, 1680, 2040, 255}, // one pixel short of its "?" label
    {2, "Frame1", "Label15", 2280, 1680, 255, 255},
    {2, "Frame1", "printing", 240, 2040, 2025, 255}, // up to its "?" label: 1815 cuts the caption
    {2, "Frame1", "Label29", 2280, 2040, 255, 255},

    // The option buttons reach up to their text boxes: 1815 and 2055 cut the captions, 2415 and
    // 2175 cover the boxes.
    {3, nullptr, "Frame9", 240, 720, 7815, 3735},
    {3, "Frame9", "Frame10", 240, 480, 7335, 1215},
    {3, "Frame9", "Frame11", 240, 1920, 7335, 1215},
    {3, "Frame10", "onLoad_msg", 240, 360, 2265, 255},
    {3, "Frame10", "txtLoad_msg", 2520, 360, 4335, 285},
    {3, "Frame10", "Label30", 6960, 360, 255, 255},
    {3, "Frame10", "onLoad_Url", 240, 720, 2265, 255},
    {3, "Frame10", "txtLoad_Url", 2520, 720, 4335, 285},
    {3, "Frame10", "Label31", 6960, 720, 255, 255},
    {3, "Frame11", "OnExit_msg", 240, 360, 2265, 255},
    {3, "Frame11", "txtExit_Msg", 2520, 360, 4335, 285},
    {3, "Frame11", "Label32", 6960, 360, 255, 255},
    {3, "Frame11", "onExit_url", 240, 720, 2265, 255},
    {3, "Frame11", "txtExit_Url", 2520, 720, 4335, 285},
    {3, "Frame11", "Label33", 6960, 720, 255, 255},

    {4, nullptr, "Frame3", 240, 840, 7815, 2175},
    {4, "Frame3", "Label12", 240, 360, 975, 255},
    {4, "Frame3", "File1", 1440, 240, 2295, 675, true},
    {4, "Frame3", "Label27", 3840, 240, 255, 255},
    {4, "Frame3", "Command3", 3840, 600, 1095, 255},
    {4, "Frame3", "Label6", 150, 1080},
    {4, "Frame3", "txtoutfolder", 1440, 1080, 4800, 285},
    {4, "Frame3", "cmdoutput", 6600, 1080, 855, 255},
    {4, "Frame3", "Label7", 165, 1440},
    {4, "Frame3", "txtoutfile", 1440, 1440, 4815, 285},
    {4, nullptr, "cmdcompile", 5640, 3480, 1200, 350}, // one pixel short of cmdExit
    {4, nullptr, "cmdExit", 6840, 3480, 1215, 350},
    {4, nullptr, "bar1", 240, 4440, 7815, 255},
    {4, nullptr, "Bar2", 240, 4440, 135, 255},
    {4, nullptr, "Label18", 3240, 4440, 1695, 255},

    {5, nullptr, "Frame6", 240, 720, 7815, 3855},
    {5, "Frame6", "Shape1", 0, 0, 7815, 3855},
    {5, "Frame6", "Image2", 360, 120, 6855, 1320}, // one pixel short of Image1
    {5, "Frame6", "Label20", 3630, 840},
    {5, "Frame6", "Image1", 2760, 1440, 405, 450},
    {5, "Frame6", "Label19", 3360, 1560, 3255, 255},
    {5, "Frame6", "lbVer", 6720, 1560},
};

// Main-window names such as Frame3 and txtpath appear here too; they are looked up inside the
// wizard, so they do not clash.
const Place kWizard[] = {
    {-1, nullptr, "F1", 120, 120, 5775, 3615},
    {-1, nullptr, "F2", 120, 120, 5775, 3615},
    {-1, nullptr, "F3", 120, 120, 5775, 3615},
    {-1, nullptr, "F4", 120, 120, 5775, 3615},
    {-1, "F1", "Label1_0", 360, 480, 5175, 855},
    {-1, "F1", "txtpath", 360, 1440, 3975, 285},
    {-1, "F1", "browse1", 4560, 1440, 975, 255},
    {-1, "F1", "cmdNext1", 3600, 3000, 1935, 375},
    {-1, "F2", "Label2", 240, 360, 5055, 495},
    {-1, "F2", "Label1_4", 240, 960, 1575, 255},
    {-1, "F2", "title", 2040, 960, 3495, 285},
    {-1, "F2", "Label1_1", 240, 1320, 1575, 255},
    {-1, "F2", "ebookid", 2040, 1320, 3495, 285},
    {-1, "F2", "Label1_2", 240, 1680, 1575, 255},
    {-1, "F2", "author", 2040, 1680, 3495, 285},
    {-1, "F2", "Label1_3", 240, 2040, 1575, 255},
    {-1, "F2", "comment", 2040, 2040, 3495, 1005},
    {-1, "F2", "cmdBack2", 1680, 3120, 1920, 375}, // one pixel short of cmdNext2
    {-1, "F2", "cmdNext2", 3600, 3120, 1935, 375},
    {-1, "F3", "Label1_5", 240, 360, 5175, 360}, // one pixel short of Frame3
    {-1, "F3", "Frame3", 120, 720, 5535, 2175},
    {-1, "Frame3", "Label6", 150, 720},
    {-1, "Frame3", "txtoutfolder", 1440, 720, 2880, 285},
    {-1, "Frame3", "cmdoutput", 4440, 720, 855, 255},
    {-1, "Frame3", "Label7", 165, 1200},
    {-1, "Frame3", "txtoutfile", 1440, 1200, 2895, 285},
    {-1, "F3", "cmdBack3", 1680, 3120, 1920, 375}, // one pixel short of cmdNext3
    {-1, "F3", "cmdNext3", 3600, 3120, 1935, 375},
    {-1, "F4", "Label1_6", 360, 720, 5175, 1095},
    {-1, "F4", "Command3", 1680, 3120, 1920, 375}, // one pixel short of Command2
    {-1, "F4", "Command2", 3600, 3120, 1935, 375},
};

// Comparing as text makes a failure print readable coordinates instead of bare Qt values.
std::string Text(QPoint point) {
    return std::to_string(point.x()) + ", " + std::to_string(point.y());
}
std::string Text(QSize size) {
    return std::to_string(size.width()) + " x " + std::to_string(size.height());
}

void ExpectAtItsPlace(QWidget& window, QWidget* tabs, const Place& place) {
    SCOPED_TRACE(place.name);
    auto* control = window.findChild<QWidget*>(QString::fromLatin1(place.name));
    ASSERT_NE(control, nullptr);
    // Integer division by 15 turns twips into pixels, so 240 gives 16 and any remainder is
    // dropped.
    const QPoint corner(place.left / 15, place.top / 15);
    // There are three cases. Inside a frame, the parent's name and the local position are checked.
    // On a tab, the position is mapped to the tab control's corner. Otherwise the control must be
    // a direct child of the window.
    if (place.in) {
        ASSERT_NE(control->parentWidget(), nullptr);
        EXPECT_EQ(control->parentWidget()->objectName(), QString::fromLatin1(place.in));
        EXPECT_EQ(Text(control->pos()), Text(corner));
    } else if (tabs) {
        EXPECT_EQ(Text(control->mapTo(tabs, QPoint(0, 0))), Text(corner));
    } else {
        EXPECT_EQ(control->parentWidget(), &window);
        EXPECT_EQ(Text(control->pos()), Text(corner));
    }
    const QSize size(place.width / 15, place.height / 15);
    if (!place.width) {
        EXPECT_EQ(Text(control->size()), Text(control->sizeHint())) << "sized to its text";
    } else if (place.wholeRows) {
        EXPECT_EQ(control->width(), size.width());
        EXPECT_LE(control->height(), size.height());
        EXPECT_GT(control->height(), size.height() - control->fontMetrics().height())
            << "no whole row cut off";
    } else {
        EXPECT_EQ(Text(control->size()), Text(size));
    }
}

TEST_F(LayoutTest, EveryControlSitsAtItsPlaceWithItsSize) {
    window->show();
    for (const Place& place : kMainWindow) {
        window->ui.SSTab1->setCurrentIndex(place.tab);
        // processEvents lets the tab switch and its layout take effect before anything is
        // measured.
        QCoreApplication::processEvents();
        ExpectAtItsPlace(*window, window->ui.SSTab1, place);
    }
    // The wizard is built over the main window. With no tab control given, positions are checked
    // against each control's parent.
    wizard steps(*window);
    steps.show();
    for (const Place& place : kWizard)
        ExpectAtItsPlace(steps, nullptr, place);
}

TEST_F(LayoutTest, WizardStepsAreWholeAndApart) {
    wizard steps(*window);
    steps.show();
    EXPECT_EQ(steps.size(), QSize(397, 258));
    ExpectWholeAndApart(&steps);
    for (QGroupBox* frame : {steps.ui.F1, steps.ui.F2, steps.ui.F3, steps.ui.F4, steps.ui.Frame3}) {
        SCOPED_TRACE(frame->objectName().toStdString());
        ExpectWholeAndApart(frame);
    }
}

// A long list shows whole rows only, scrolled to its top or further down: no entry cut at the foot.
TEST_F(LayoutTest, TheContentAndTemplateListsShowOnlyWholeRows) {
    // Twenty-five pages with long names make the Content list hold more rows than it can show.
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 0; i < 25; ++i)
        files.push_back(
            {"page" + std::to_string(100 + i) + "-with-a-name-longer-than-the-box-is-wide.htm", "x"});
    ChooseContentFolder(MakeFolder("many", files));
    window->show();
    // File1 gets 25 extra entries so it scrolls too.
    for (int i = 0; i < 25; ++i)
        window->ui.File1->addItem(QStringLiteral("extra%1.tpl").arg(i));
    for (QListWidget* list :
         {static_cast<QListWidget*>(window->ui.lstFiles), static_cast<QListWidget*>(window->ui.File1)}) {
        SCOPED_TRACE(list->objectName().toStdString());
        // Index 1 is the Content tab and index 4 the template tab; each list is measured only
        // while its own page shows.
        window->ui.SSTab1->setCurrentIndex(list == window->ui.lstFiles ? 1 : 4);
        QCoreApplication::processEvents();
        // The list is scrolled to rows 0, 1 and 7, so whole rows are checked at the top and
        // further down.
        for (int step : {0, 1, 7}) {
            list->scrollToItem(list->item(step), QAbstractItemView::PositionAtTop);
            QCoreApplication::processEvents();
            int whole = 0;
            const QRect shown = list->viewport()->rect();
            for (int i = 0; i < list->count(); ++i) {
                const QRect row = list->visualItemRect(list->item(i));
                // Every row must lie wholly inside the viewport or wholly outside it; a row that
                // straddles the edge fails.
                EXPECT_TRUE(shown.contains(row) || !shown.intersects(row)) << "row " << i << " from " << step;
                whole += shown.contains(row) ? 1 : 0;
            }
            // At least 7 whole rows must show in lstFiles and 2 in File1.
            EXPECT_GE(whole, list == window->ui.lstFiles ? 7 : 2);
        }
    }
}

} // namespace
