#include "window_helpers.h"

#include "desktop.h"
#include "qt_text.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWidget>

namespace WindowHelpers {

namespace {
constexpr const char* FlatProperty = "wdFlatBorder";

class TextBoxKeys final : public QObject {
public:
    using QObject::QObject;

protected:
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
            event->ignore();
            return true;
        }
        // An access key that matched was taken as a shortcut before the box saw the key.
        if (altOnly)
            return !key->text().isEmpty() && key->text().front().isPrint();
        if (auto* lines = qobject_cast<QPlainTextEdit*>(target)) {
            if (key->key() == Qt::Key_Tab && modifiers == Qt::ControlModifier) {
                if (!lines->isReadOnly())
                    lines->insertPlainText(QStringLiteral("\t"));
                return true;
            }
            return false;
        }
        return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    }
};

// A masked box shows one "*" per character.
constexpr const char* FlatLineEditSheet =
    "QLineEdit { border: 1px solid #8c8c8c; padding: 0px 1px; lineedit-password-character: 42; }";
} // namespace

QRect Twips(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

QFont VerdanaFont(double points, bool bold) {
    QFont font(QStringLiteral("Verdana"));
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
    entry->setData(Qt::UserRole, QByteArray(name.data(), static_cast<qsizetype>(name.size())));
}

std::string EntryName(const QListWidgetItem* entry) {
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
    if (cls.size() > 1 && cls[0] == 'Q')
        return cls.substr(1);
    return cls;
}

void SetFlatBorder(QWidget* control, bool flat) {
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
    control->setProperty(FlatProperty, flat);
    control->update();
}

bool HasFlatBorder(const QWidget* control) {
    return control->property(FlatProperty).toBool();
}

void FlattenControls(QWidget* window) {
    const auto controls = window->findChildren<QWidget*>();
    for (QWidget* control : controls) {
        const std::string type = TypeName(control);
        if (type == "ListBox" || type == "TextBox")
            SetFlatBorder(control, true);
    }
}

void UseTextBoxKeys(QWidget* window) {
    auto* keys = new TextBoxKeys(window);
    for (QLineEdit* box : window->findChildren<QLineEdit*>())
        box->installEventFilter(keys);
    for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>()) {
        box->setTabChangesFocus(true);
        box->installEventFilter(keys);
    }
}

} // namespace WindowHelpers
