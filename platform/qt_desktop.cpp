#include "ansi_text.h"
#include "desktop.h"
#include "qt_desktop_helpers.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

namespace platform {
namespace {

QMessageBox::Icon QtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Exclamation:
        return QMessageBox::Warning;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

class QtDesktop final : public Desktop {
public:
    MsgResult MsgBox(QWidget* owner, const std::string& text, MsgButtons buttons, MsgIcon icon,
                     const std::string& title) override {
        QMessageBox box(QtIcon(icon), FromAnsi(title), detail::ToDisplayLines(FromAnsi(text)),
                        QMessageBox::NoButton, owner);
        box.setTextFormat(Qt::PlainText);
        // The first button is the default, as in the old message boxes; Escape and the close
        // button give Cancel where there is one, OK in a box with OK alone.
        switch (buttons) {
        case MsgButtons::Ok:
            box.setDefaultButton(box.addButton(QMessageBox::Ok));
            box.setEscapeButton(QMessageBox::Ok);
            break;
        case MsgButtons::OkCancel:
            box.setDefaultButton(box.addButton(QMessageBox::Ok));
            box.setEscapeButton(box.addButton(QMessageBox::Cancel));
            break;
        case MsgButtons::YesNo:
            box.setDefaultButton(box.addButton(QMessageBox::Yes));
            box.addButton(QMessageBox::No);
            break;
        case MsgButtons::YesNoCancel:
            box.setDefaultButton(box.addButton(QMessageBox::Yes));
            box.addButton(QMessageBox::No);
            box.setEscapeButton(box.addButton(QMessageBox::Cancel));
            break;
        }
        box.exec();
        switch (box.standardButton(box.clickedButton())) {
        case QMessageBox::Yes:
            return MsgResult::Yes;
        case QMessageBox::No:
            return MsgResult::No;
        case QMessageBox::Cancel:
            return MsgResult::Cancel;
        case QMessageBox::Ok:
            return MsgResult::Ok;
        default:
            break;
        }
        // Closed without a button (only a Yes/No box can be): the safe answer.
        return buttons == MsgButtons::Ok      ? MsgResult::Ok
               : buttons == MsgButtons::YesNo ? MsgResult::No
                                              : MsgResult::Cancel;
    }

    std::string BrowseFolder(QWidget* owner, const std::string& prompt) override {
        const QString folder =
            QFileDialog::getExistingDirectory(owner, FromAnsi(prompt), QString(), QFileDialog::ShowDirsOnly);
        if (folder.isEmpty())
            return {};
        return ToPath(detail::TrimFolder(folder));
    }

    bool ShowOpen(QWidget* owner, CommonDialog& dialog) override { return pickFile(owner, dialog, false); }
    bool ShowSave(QWidget* owner, CommonDialog& dialog) override { return pickFile(owner, dialog, true); }

    // Linux leaves a new window's state to the window manager: the style cannot be imposed on the
    // started program, so it is not passed on.
    bool StartProgram(const std::string& path, const std::vector<std::string>& arguments,
                      WindowStyle /*style*/) override {
        QStringList list;
        for (const auto& argument : arguments)
            list << FromPath(argument);
        return QProcess::startDetached(FromPath(path), list);
    }

    bool OpenAddress(const std::string& address) override {
        const QUrl url(FromAnsi(address));
        if (!url.isValid() || url.isEmpty())
            return false;
        return QDesktopServices::openUrl(url);
    }

private:
    static bool pickFile(QWidget* owner, CommonDialog& dialog, bool save) {
        QFileDialog chooser(owner, FromAnsi(dialog.DialogTitle));
        chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        chooser.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // The caller asks its own overwrite question.
        chooser.setOption(QFileDialog::DontConfirmOverwrite, true);
        const QStringList filters = detail::ToQtFilters(FromAnsi(dialog.Filter));
        if (!filters.isEmpty()) {
            chooser.setNameFilters(filters);
            const int index =
                dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size() ? dialog.FilterIndex : 1;
            chooser.selectNameFilter(filters[index - 1]);
        }
        const auto start = detail::StartingPlaceOf(FromPath(dialog.FileName), FromPath(dialog.InitDir));
        if (!start.folder.isEmpty())
            chooser.setDirectory(start.folder);
        if (!start.file.isEmpty())
            chooser.selectFile(start.file);
        if (chooser.exec() != QDialog::Accepted)
            return false;
        const QStringList chosen = chooser.selectedFiles();
        if (chosen.isEmpty() || chosen.front().isEmpty())
            return false;
        dialog.FileName = ToPath(chosen.front());
        if (const int index = detail::FilterIndexOf(filters, chooser.selectedNameFilter()); index > 0)
            dialog.FilterIndex = index;
        return true;
    }
};

Desktop* g_replacement = nullptr;

} // namespace

Desktop& desktop() {
    static QtDesktop qtDesktop;
    return g_replacement ? *g_replacement : qtDesktop;
}

void setDesktop(Desktop* replacement) {
    g_replacement = replacement;
}

} // namespace platform
