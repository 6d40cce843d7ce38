#include "window_helpers.h"

#include "desktop.h"
#include "qt_text.h"

#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWidget>

namespace WindowHelpers {

namespace {
constexpr const char* FlatProperty = "wdFlatBorder";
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

} // namespace WindowHelpers
