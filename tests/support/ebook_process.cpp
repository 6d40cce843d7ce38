/*
 * Starts e-books as child processes and finds their windows with the desktop's command-line tools.
 * RunTool gives a tool's standard output, and ProgramWindows builds on it: xdotool lists the
 * window ids of one process, xwininfo is asked about each id, and its text is parsed into a
 * rectangle. StartedEbooks owns every process it starts until StopAll or its destructor kills
 * them.
 */
#include "ebook_process.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace testsupport {

QString RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    // Only standard output is kept, and the exit code is not looked at; a tool that runs past 15
    // seconds gives an empty string.
    if (!process.waitForFinished(15000))
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

std::vector<XWindow> ProgramWindows(qint64 pid, const QString& name, int minWidth) {
    std::vector<XWindow> windows;
    const QStringList ids = RunTool("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                                                QString::number(pid), "--name", name})
                                .split('\n', Qt::SkipEmptyParts);
    for (const QString& id : ids) {
        const QString info = RunTool("xwininfo", {"-id", id});
        auto number = [&](const char* label) {
            // Reads one labelled number from xwininfo's text, so "Width: 800" gives 800; a missing
            // label gives -1, and a window left with width -1 fails any non-negative minWidth.
            const auto match = QRegularExpression(QString(label) + R"(:\s*(-?\d+))").match(info);
            return match.hasMatch() ? match.captured(1).toInt() : -1;
        };
        const QRect geometry(number("Absolute upper-left X"), number("Absolute upper-left Y"),
                             number("Width"), number("Height"));
        if (geometry.width() >= minWidth)
            windows.push_back({id, geometry});
    }
    return windows;
}

StartedEbooks::~StartedEbooks() {
    StopAll();
}

void StartedEbooks::StopAll() {
    for (auto& process : processes_) {
        // Kills each process and waits up to 10 seconds for it, so none is still running when the
        // list is emptied.
        process->kill();
        process->waitForFinished(10000);
    }
    processes_.clear();
}

QProcess& StartedEbooks::Start(const std::string& path) {
    return Start(path, [](QProcess&) {});
}

QProcess& StartedEbooks::Start(const std::string& path, const std::function<void(QProcess&)>& prepare) {
    // Each process is held through a unique_ptr, so the returned reference stays valid when later
    // starts make the vector grow.
    processes_.push_back(std::make_unique<QProcess>());
    QProcess& process = *processes_.back();
    process.setProgram(QString::fromStdString(path));
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    prepare(process);
    process.start();
    // A failed start is reported as a non-fatal expectation naming the path, and the process is
    // still returned.
    EXPECT_TRUE(process.waitForStarted()) << path;
    return process;
}

} // namespace testsupport
