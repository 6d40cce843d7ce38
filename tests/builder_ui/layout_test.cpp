// The author sees every control whole: inside its frame or tab, clear of its neighbours, its
// caption fitting its box.
#include "controls.h"
#include "ui_fixture.h"
#include "wizard.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <set>

using namespace uitest;

namespace {

// Controls that lie on top of each other on purpose: the progress track, fill and label; the
// panel's outline; the version text over the banner.
bool MayOverlap(const QString& a, const QString& b) {
    static const std::set<std::set<QString>> allowed = {
        {"bar1", "Bar2"}, {"bar1", "Label18"}, {"Bar2", "Label18"}, {"Image2", "Label20"}};
    if (a == "Shape1" || b == "Shape1")
        return true;
    static const std::set<QString> steps = {"F1", "F2", "F3", "F4"}; // the wizard's stacked steps
    if (steps.count(a) && steps.count(b))
        return true;
    return allowed.count({a, b}) > 0;
}

std::vector<QWidget*> Controls(QWidget* container) {
    std::vector<QWidget*> controls;
    for (QWidget* child : container->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_")))
            controls.push_back(child);
    }
    return controls;
}

QString Plain(QString caption) {
    return caption.remove(QLatin1Char('&'));
}

void ExpectCaptionFits(QWidget* control) {
    const QString name = control->objectName();
    const QFontMetrics metrics(control->font());
    if (auto* label = qobject_cast<QLabel*>(control);
        label && label->pixmap().isNull() && !label->text().isEmpty()) {
        if (label->wordWrap()) {
            EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name.toStdString();
        } else {
            EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width())
                << name.toStdString();
            EXPECT_LE(metrics.height(), label->height() + 1) << name.toStdString();
        }
    } else if (qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control)) {
        EXPECT_LE(control->sizeHint().width(), control->width()) << name.toStdString();
    } else if (auto* button = qobject_cast<QPushButton*>(control)) {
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
        EXPECT_TRUE(container->rect().contains(control->geometry()))
            << "outside " << container->objectName().toStdString();
        if (auto* frame = qobject_cast<QGroupBox*>(container); frame && !frame->title().isEmpty())
            EXPECT_GE(control->y(), QFontMetrics(frame->font()).height() - 2) << "under the frame's caption";
        ExpectCaptionFits(control);
    }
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
        for (QWidget* inner : page->findChildren<QWidget*>()) {
            if (qobject_cast<QGroupBox*>(inner) || inner->objectName() == QStringLiteral("Frame6"))
                ExpectWholeAndApart(inner);
        }
    }
}

TEST_F(LayoutTest, PlacesInATabCountFromTheTabControlsCorner) {
    // txtpath lies 1080 twips below the tab control's top, whatever the height of the tab row.
    const QPoint inTabs = window->ui.txtpath->mapTo(window->ui.SSTab1, QPoint(0, 0));
    EXPECT_EQ(inTabs, QPoint(16, 72));
    EXPECT_EQ(window->ui.txtpath->size(), QSize(401, 19));
    const QPoint frame = window->ui.Frame3->mapTo(window->ui.SSTab1, QPoint(0, 0));
    EXPECT_EQ(frame, QPoint(16, 56));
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

} // namespace
