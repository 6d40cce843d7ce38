#pragma once
// Started e-books watched from the outside with the desktop's own tools: their windows by process
// and name, and ending them.
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// What a desktop tool printed; nothing when it did not end within 15 seconds.
QString RunTool(const QString& program, const QStringList& arguments);

struct XWindow {
    QString id;
    QRect geometry;
};

// The visible windows of process `pid` whose name matches the pattern `name`, at least `minWidth`
// pixels wide (narrower ones are menus and tips).
std::vector<XWindow> ProgramWindows(qint64 pid, const QString& name, int minWidth);

// E-books started as programs with their output on the test's own; killed when this ends.
class StartedEbooks {
public:
    StartedEbooks() = default;
    StartedEbooks(const StartedEbooks&) = delete;
    StartedEbooks& operator=(const StartedEbooks&) = delete;
    ~StartedEbooks();

    QProcess& Start(const std::string& path);
    // `prepare` sets the environment or the working folder before the start.
    QProcess& Start(const std::string& path, const std::function<void(QProcess&)>& prepare);
    // Ends every e-book started so far.
    void StopAll();

private:
    std::vector<std::unique_ptr<QProcess>> processes_;
};

} // namespace testsupport
