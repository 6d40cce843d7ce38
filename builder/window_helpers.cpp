/*
 * Provides the builder windows' shared placement, font, folder browsing and list-entry naming,
 * plus the look and key handling of their controls. Flat one-line borders go on list and text
 * boxes, and group-box captions are drawn on the frame line. An event filter changes how text
 * boxes take Tab, Alt and Return. Each routine that takes a window walks its child widgets once,
 * so it reaches only controls that already exist when it is called.
 */
#include "window_helpers.h"

#include "desktop.h"
#include "qt_text.h"

#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QStyleOptionComplex>
#include <QWidget>
#include <qdrawutil.h>

namespace WindowHelpers {

namespace {
// Dynamic property that records whether SetFlatBorder last asked for a flat border; a control
// never passed to SetFlatBorder has no such property, and toBool reads that as false.
constexpr const char* FlatProperty = "wdFlatBorder";

// The platform's style, with a frame drawn as an etched line through the middle of its caption.
class FrameLineStyle final : public QProxyStyle {
public:
    // The frame starts half a font height below the box's top and the caption moves up to the top,
    // so the line runs through the caption's middle; e.g. with a 14-pixel font height the frame
    // line starts 7 pixels down.
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        QRect rect = QProxyStyle::subControlRect(control, option, part, widget);
        if (control != CC_GroupBox)
            return rect;
        if (part == SC_GroupBoxFrame)
            return option->rect.adjusted(0, option->fontMetrics.height() / 2, 0, 0);
        if (part == SC_GroupBoxLabel)
            rect.moveTop(option->rect.top());
        return rect;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
        // Checkable group boxes, other complex controls and options of another kind all keep the
        // base style's drawing.
        if (control != CC_GroupBox || !box || (box->subControls & SC_GroupBoxCheckBox)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRect caption = subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget);
        painter->save();
        // The caption's rectangle is clipped out, so the line stops on each side of the caption
        // text instead of crossing it.
        if (!box->text.isEmpty())
            painter->setClipRegion(QRegion(option->rect).subtracted(caption));
        // Sunken, one-pixel line width, no middle line and no fill: an etched outline only.
        qDrawShadeRect(painter, subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget), option->palette,
                       true, 1, 0);
        // Restoring drops the clip before the caption is drawn; with the clip still set, the text
        // would be cut away with its own rectangle.
        painter->restore();
        if (!box->text.isEmpty())
            drawItemText(painter, caption, Qt::AlignCenter | Qt::TextShowMnemonic, option->palette,
                         option->state & State_Enabled, box->text, QPalette::WindowText);
    }
};

class TextBoxKeys final : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the event before the box sees it; returning false lets it through
    // unchanged.
    bool eventFilter(QObject* target, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        const bool altOnly = (modifiers & Qt::AltModifier) && !(modifiers & Qt::ControlModifier);
        if (event->type() == QEvent::ShortcutOverride) {
            // The box claims printable keys for itself; an Alt key goes to the access keys first.
            if (!altOnly)
                return false;
            // Ignoring the override while consuming the event keeps the box from claiming the key,
            // so the shortcut system may match it against the window's access keys.
            event->ignore();
            return true;
        }
        // An access key that matched was taken as a shortcut before the box saw the key.
        if (altOnly)
            return !key->text().isEmpty() && key->text().front().isPrint();
        if (auto* lines = qobject_cast<QPlainTextEdit*>(target)) {
            // Only Ctrl+Tab with no other modifier inserts a tab, because plain Tab moves focus; a
            // read-only box swallows it without changing its text.
            if (key->key() == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
                if (!lines->isReadOnly())
                    lines->insertPlainText(QStringLiteral("\t"));
                return true;
            }
            return false;
        }
        // In a one-line box Return and Enter are swallowed, so they press no default button; every
        // other key passes.
        return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    }
};

// A masked box shows one "*" per character.
constexpr const char* FlatLineEditSheet =
    "QLineEdit { border: 1px solid #8c8c8c; padding: 0px 1px; lineedit-password-character: 42; }";
} // namespace

// Each value is rounded on its own by Px; e.g. Twips(120, 120, 5775, 3615) gives left 8, top 8,
// width 385 and height 241.
QRect Twips(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

QFont VerdanaFont(double points, bool bold) {
    QFont font(QStringLiteral("Verdana"));
    // The SansSerif hint steers font matching to a sans-serif face where Verdana itself is
    // missing.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

std::string BrowseFolder(QWidget* owner, const std::string& prompt) {
    return platform::desktop().BrowseFolder(owner, prompt);
}

void SetEntryName(QListWidgetItem* entry, const std::string& name) {
    entry->setText(platform::FromText(name));
    // EntryName reads these bytes back rather than the shown text, so a name that is not valid
    // UTF-8 comes back unchanged.
    entry->setData(Qt::UserRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

std::string EntryName(const QListWidgetItem* entry) {
    // A null entry gives the empty name.
    if (!entry)
        return {};
    const QByteArray bytes = entry->data(Qt::UserRole).toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string TypeName(const QWidget* control) {
    // Exact classes only: the template file list is a list of its own kind and keeps its border.
    const std::string cls = control->metaObject()->className();
    if (cls == "QListWidget")
        return "ListBox";
    if (cls == "QLineEdit" || cls == "QPlainTextEdit")
        return "TextBox";
    // Any other class loses its leading Q, e.g. "QComboBox" becomes "ComboBox"; a name without a
    // leading Q, or a bare "Q", is returned as it is.
    if (cls.size() > 1 && cls[0] == 'Q')
        return cls.substr(1);
    return cls;
}

void SetFlatBorder(QWidget* control, bool flat) {
    // QLineEdit is tested first because it is not a QFrame; its border comes from a style sheet,
    // and setting an empty sheet brings back the platform border.
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        edit->setStyleSheet(flat ? QString::fromLatin1(FlatLineEditSheet) : QString());
    } else if (auto* frame = qobject_cast<QFrame*>(control)) {
        if (flat) {
            frame->setFrameStyle(QFrame::Box | QFrame::Plain);
            frame->setLineWidth(1);
        } else {
            frame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
        }
    }
    // The property is stored even for a control of neither kind, so HasFlatBorder reports what was
    // asked for, not what was drawn.
    control->setProperty(FlatProperty, flat);
    control->update();
}

bool HasFlatBorder(const QWidget* control) {
    return control->property(FlatProperty).toBool();
}

void FlattenControls(QWidget* window) {
    // findChildren searches recursively, so controls inside frames are reached too.
    const auto controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const std::string type = TypeName(control);
        if (type == "ListBox" || type == "TextBox")
            SetFlatBorder(control, true);
    }
}

void CaptionsOnFrameLines(QWidget* window) {
    // One style object serves every window, is created once and is never deleted; setStyle does
    // not take ownership, so it must outlive every frame that uses it.
    static FrameLineStyle* const style = new FrameLineStyle;
    for (QGroupBox* frame : window->findChildren<QGroupBox*>())
        frame->setStyle(style);
}

void UseTextBoxKeys(QWidget* window) {
    // The filter is parented to the window, so it is destroyed with it; this one instance serves
    // every box.
    auto* keys = new TextBoxKeys(window);
    for (QLineEdit* box : window->findChildren<QLineEdit*>())
        box->installEventFilter(keys);
    for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>()) {
        // Plain Tab now moves focus, and the filter gives Ctrl+Tab the job of typing a tab.
        box->setTabChangesFocus(true);
        box->installEventFilter(keys);
    }
}

} // namespace WindowHelpers
