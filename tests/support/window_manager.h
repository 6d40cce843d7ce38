#pragma once
// A real window manager on the test's own display (the one DISPLAY names), for what only a desktop
// does: frames, focus, task bars and panels. It ends with this object, and with the display should
// the test die first.
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class WindowManager {
public:
    // One of Names(). Waits until it manages the display; Ready() tells whether it came up.
    explicit WindowManager(const QString& name);
    ~WindowManager();
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    static std::vector<std::string> Names(); // openbox, xfwm4, icewm
    bool Ready() const { return why_.isEmpty(); }
    QString WhyNotReady() const { return why_; }
    // Whether the window manager draws a task bar of its own.
    bool HasTaskBar() const { return name_ == "icewm"; }

private:
    bool Start(QProcess& process, const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment);
    bool StartSettingsService(QProcessEnvironment& environment);

    QString name_;
    QTemporaryDir config_;
    QProcess bus_, settings_; // xfwm4's own session bus and settings service
    QProcess process_;
    QString why_;
};

// The desktop's active window (_NET_ACTIVE_WINDOW) as xdotool names windows; empty when none.
QString ActiveWindow();
// The atoms of a window's _NET_WM_STATE, as xprop prints them.
QStringList WindowStates(const QString& id);
// The outer place of a window's frame as the window manager drew it around the client `id`; the
// client's own place where there is no frame.
QRect FramePlace(const QString& id);
// The screen's size as the desktop tools see it.
QRect ScreenPlace();
// The part of the screen that the window manager leaves to ordinary windows, beside its panels.
std::optional<QRect> WorkArea();

} // namespace testsupport
