#include "desktop.h"
#include "qt_desktop_helpers.h"
#include "qt_text.h"
#include "window_centring.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Qt spells a name that is not UTF-8 with replacement characters and then finds no such file; such
// a choice is accepted when the name it stands for exists.
class ExactNameDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        const QStringList files = selectedFiles();
        struct stat info {};
        if (!files.isEmpty() && files.front().contains(QChar::ReplacementCharacter) &&
            ::stat(detail::ExactPath(files.front()).c_str(), &info) == 0 &&
            (fileMode() == Directory ? S_ISDIR(info.st_mode) : !S_ISDIR(info.st_mode))) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

// Starts the program on its own (its own session, not our child, so it outlives us and leaves no
// zombie), passing the path and arguments as the exact bytes given. False when it could not start.
bool StartDetached(const std::string& path, const std::vector<std::string>& arguments) {
    std::vector<std::string> words{path};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here: the parent has threads.
        ::close(report[0]);
        ::setsid();
        const pid_t program = ::fork();
        if (program == 0) {
            // A program of its own, not bound by what this one chose to ignore (the builder ignores
            // the file size limit's signal to report it as an error).
            ::signal(SIGXFSZ, SIG_DFL);
            ::execvp(argv[0], argv.data());
            const int error = errno;
            [[maybe_unused]] const auto written = ::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        if (program < 0) {
            const int error = errno;
            [[maybe_unused]] const auto written = ::write(report[1], &error, sizeof error);
        }
        ::_exit(0);
    }
    ::close(report[1]);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The write end closes without a word when the program's exec succeeded.
    int error = 0;
    ssize_t got = 0;
    do
        got = ::read(report[0], &error, sizeof error);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    return got == 0;
}

// A message box that can insist on an answer, and that is at least as wide as its title bar needs.
class MessageBox final : public QMessageBox {
public:
    MessageBox(Icon icon, const QString& title, const QString& text, QWidget* owner, bool answerRequired)
        : QMessageBox(icon, title, text, NoButton, owner), answerRequired_(answerRequired),
          centring_(new FrameCentring(this, owner)) {
        if (answerRequired_)
            setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint) &
                           ~Qt::WindowCloseButtonHint);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (answerRequired_ && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override {
        if (answerRequired_ && !clickedButton()) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }
    void showEvent(QShowEvent* event) override {
        // The box sizes itself to its layout; the window manager's title bar, with its own font,
        // icon and buttons, would cut a longer title short. A spacer row keeps the layout as wide.
        if (auto* grid = qobject_cast<QGridLayout*>(layout()); grid && !titleRoom_) {
            const QMargins margins = grid->contentsMargins();
            titleRoom_ = new QSpacerItem(detail::TitleBarWidth(windowTitle(), font()) - margins.left() -
                                             margins.right(),
                                         0, QSizePolicy::Fixed, QSizePolicy::Minimum);
            grid->addItem(titleRoom_, grid->rowCount(), 0, 1, grid->columnCount());
        }
        QMessageBox::showEvent(event);
        centring_->Place();
    }

private:
    bool answerRequired_;
    QSpacerItem* titleRoom_ = nullptr; // owned by the layout
    FrameCentring* centring_;          // owned by the box
};

class QtDesktop final : public Desktop {
public:
    MsgResult MsgBox(QWidget* owner, const std::string& text, MsgButtons buttons, MsgIcon icon,
                     const std::string& title) override {
        const bool question = buttons == MsgButtons::YesNo || buttons == MsgButtons::YesNoDefaultNo;
        // An owner that is not shown yet (a message before the main window appears) would put the box
        // at the screen's corner: such a box is centred on the screen instead, frame included.
        QWidget* shownOwner = owner && owner->isVisible() ? owner : nullptr;
        MessageBox box(QtIcon(icon), FromText(title), detail::ToDisplayLines(FromText(text)), shownOwner,
                       question);
        box.setTextFormat(Qt::PlainText);
        // The first button is the default, as in the old message boxes, unless the question asks
        // for No; Escape and the close box give Cancel where there is one, OK in a box with OK
        // alone, and nothing in a Yes/No question.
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
        case MsgButtons::YesNoDefaultNo:
            box.addButton(QMessageBox::Yes);
            box.setDefaultButton(box.addButton(QMessageBox::No));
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
        // Ended without a button (the program quitting under it): the safe answer.
        return buttons == MsgButtons::Ok ? MsgResult::Ok : question ? MsgResult::No : MsgResult::Cancel;
    }

    std::string BrowseFolder(QWidget* owner, const std::string& prompt) override {
        ExactNameDialog chooser(owner, FromText(prompt));
        chooser.setFileMode(QFileDialog::Directory);
        chooser.setOption(QFileDialog::ShowDirsOnly, true);
        if (chooser.exec() != QDialog::Accepted)
            return {};
        const QStringList chosen = chooser.selectedFiles();
        if (chosen.isEmpty() || chosen.front().isEmpty())
            return {};
        return detail::ExactPath(detail::TrimFolder(chosen.front()));
    }

    bool ShowOpen(QWidget* owner, CommonDialog& dialog) override { return pickFile(owner, dialog, false); }
    bool ShowSave(QWidget* owner, CommonDialog& dialog) override { return pickFile(owner, dialog, true); }

    // Linux leaves a new window's state to the window manager: the style cannot be imposed on the
    // started program, so it is not passed on.
    bool StartProgram(const std::string& path, const std::vector<std::string>& arguments,
                      WindowStyle /*style*/) override {
        return StartDetached(path, arguments);
    }

    bool OpenAddress(const std::string& address) override {
        const QUrl url = detail::OpenerUrl(FromText(address), QDir::currentPath());
        if (!url.isValid())
            return false;
        return QDesktopServices::openUrl(url);
    }

private:
    static bool pickFile(QWidget* owner, CommonDialog& dialog, bool save) {
        ExactNameDialog chooser(owner, FromText(dialog.DialogTitle));
        chooser.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        chooser.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // The caller asks its own overwrite question.
        chooser.setOption(QFileDialog::DontConfirmOverwrite, true);
        const QStringList filters = detail::ToQtFilters(FromText(dialog.Filter));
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
        dialog.FileName = detail::ExactPath(chosen.front());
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
