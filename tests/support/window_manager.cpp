#include "window_manager.h"

#include "ebook_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <cstdlib>
#include <optional>

#include <xcb/xcb.h>

namespace testsupport {

namespace {

// A small window of the test's own, mapped to see whether a window manager takes it in, and mapped
// again when the manager left the map request unanswered.
class ProbeWindow {
public:
    ProbeWindow() : connection_(xcb_connect(nullptr, nullptr)) {
        if (xcb_connection_has_error(connection_))
            return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        root_ = screen->root;
        window_ = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 16, 16, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        Map();
    }
    ~ProbeWindow() {
        if (window_)
            xcb_destroy_window(connection_, window_);
        xcb_flush(connection_);
        xcb_disconnect(connection_);
    }
    ProbeWindow(const ProbeWindow&) = delete;
    ProbeWindow& operator=(const ProbeWindow&) = delete;

    // Whether the window now stands in a frame; maps it again each two seconds it does not.
    bool Framed() {
        if (!window_)
            return false;
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window_), nullptr);
        const bool framed = tree && tree->parent != root_;
        free(tree);
        if (!framed && mapped_.elapsed() > 2000)
            Map();
        return framed;
    }

private:
    void Map() {
        xcb_unmap_window(connection_, window_);
        xcb_map_window(connection_, window_);
        xcb_flush(connection_);
        mapped_.start();
    }

    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    xcb_window_t window_ = 0;
    QElapsedTimer mapped_;
};

bool WaitLong(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 60000)
            return false;
        QThread::msleep(50);
    }
    return true;
}

int Number(const QString& text, const QString& label) {
    const auto match = QRegularExpression(QRegularExpression::escape(label) + R"(:\s*(-?\d+))").match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

QString WindowId(const QString& text, const QString& label) {
    const auto match =
        QRegularExpression(QRegularExpression::escape(label) + R"(:?\s*(0x[0-9a-f]+))").match(text);
    return match.captured(1);
}

QRect PlaceOf(const QString& xwininfo) {
    return {Number(xwininfo, "Absolute upper-left X"), Number(xwininfo, "Absolute upper-left Y"),
            Number(xwininfo, "Width"), Number(xwininfo, "Height")};
}

} // namespace

std::vector<std::string> WindowManager::Names() {
    return {"openbox", "xfwm4", "icewm"};
}

WindowManager::WindowManager(const QString& name) : name_(name) {
    // The window managers read no settings of the machine's user, only their own defaults.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", config_.path());
    environment.insert("XDG_CONFIG_HOME", config_.path());
    environment.insert("ICEWM_PRIVCFG", config_.path());
    // No accessibility bus of its own for a toolkit inside the window manager.
    environment.insert("NO_AT_BRIDGE", "1");
    QStringList arguments;
    if (name == "xfwm4") {
        // Its settings, its key bindings among them, come from a settings service on a session bus.
        // The test run's bus starts no services, and only one such service can serve a bus, so this
        // window manager gets a bus and a service of its own, which end with it.
        if (!StartSettingsService(environment))
            return;
        arguments = {"--compositor=off"};
    } else if (name != "openbox" && name != "icewm") {
        why_ = "no window manager named " + name;
        return;
    }
    if (!Start(process_, name, arguments, environment))
        return;
    const QRect screen = ScreenPlace();
    QString missing;
    ProbeWindow probe;
    const bool up = WaitLong([&] {
        if (process_.state() != QProcess::Running)
            return true;
        missing = "its check window on the root window";
        if (WindowId(RunTool("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}), "window id #").isEmpty())
            return false;
        // openbox puts up its check window early in its start-up and leaves a window mapped before
        // the start-up ends unmapped for good: wait until the manager frames a window of its own.
        missing = "frame around a window mapped after its start";
        if (!probe.Framed())
            return false;
        // A task bar takes its place at the screen's edge a moment after the manager itself.
        if (!HasTaskBar())
            return true;
        missing = "the room its task bar keeps";
        const auto work = WorkArea();
        return work && *work != screen && work->height() > 0;
    });
    if (process_.state() != QProcess::Running)
        why_ = name + " ended at once";
    else if (!up)
        why_ = name + " did not manage the display within a minute: no " + missing;
}

bool WindowManager::Start(QProcess& process, const QString& program, const QStringList& arguments,
                          const QProcessEnvironment& environment) {
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (&process != &bus_)
        process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (process.waitForStarted(30000))
        return true;
    why_ = program + " did not start";
    return false;
}

bool WindowManager::StartSettingsService(QProcessEnvironment& environment) {
    if (!Start(bus_, "dbus-daemon", {"--config-file=" WD_SESSION_BUS_CONFIG, "--nofork", "--print-address=1"},
               environment))
        return false;
    QByteArray address;
    WaitLong([&] {
        bus_.waitForReadyRead(100);
        address += bus_.readAllStandardOutput();
        return address.contains('\n') || bus_.state() != QProcess::Running;
    });
    if (!address.contains('\n')) {
        why_ = "the window manager's session bus gave no address";
        return false;
    }
    environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromUtf8(address.trimmed()));
    const QStringList service = QDir("/usr/lib").entryList({"*"}, QDir::Dirs | QDir::NoDotAndDotDot);
    QString program;
    for (const QString& folder : service) {
        const QString candidate = "/usr/lib/" + folder + "/xfce4/xfconf/xfconfd";
        if (QFileInfo(candidate).isExecutable())
            program = candidate;
    }
    if (program.isEmpty()) {
        why_ = "no xfconfd, the settings service of xfwm4";
        return false;
    }
    if (!Start(settings_, program, {}, environment))
        return false;
    // Answers once the service has its name on the bus.
    QProcess query;
    query.setProcessEnvironment(environment);
    const bool up = WaitLong([&] {
        query.start("xfconf-query", {"-l"});
        query.waitForFinished(10000);
        return (query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0) ||
               settings_.state() != QProcess::Running;
    });
    if (!up || settings_.state() != QProcess::Running) {
        why_ = "xfconfd did not come up on the window manager's bus";
        return false;
    }
    return true;
}

WindowManager::~WindowManager() {
    // The manager first, then its settings service and its bus.
    for (QProcess* process : {&process_, &settings_, &bus_}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        process->terminate();
        if (!process->waitForFinished(10000)) {
            process->kill();
            process->waitForFinished(10000);
        }
    }
}

QString ActiveWindow() {
    const QString id = WindowId(RunTool("xprop", {"-root", "_NET_ACTIVE_WINDOW"}), "window id #");
    if (id.isEmpty() || id == "0x0")
        return {};
    bool ok = false;
    const qulonglong number = id.toULongLong(&ok, 16);
    return ok ? QString::number(number) : QString();
}

QStringList WindowStates(const QString& id) {
    const auto match = QRegularExpression(R"(_NET_WM_STATE\(ATOM\) = (.*))")
                           .match(RunTool("xprop", {"-id", id, "_NET_WM_STATE"}));
    return match.captured(1).split(", ", Qt::SkipEmptyParts);
}

QRect FramePlace(const QString& id) {
    QString window = id;
    // Up from the client to the child of the root window: the frame, where the manager drew one.
    for (int depth = 0; depth < 8; ++depth) {
        const QString tree = RunTool("xwininfo", {"-tree", "-id", window});
        const QString root = WindowId(tree, "Root window id");
        const QString parent = WindowId(tree, "Parent window id");
        if (parent.isEmpty() || parent == root)
            break;
        window = parent;
    }
    return PlaceOf(RunTool("xwininfo", {"-id", window}));
}

std::optional<QRect> WorkArea() {
    const auto match = QRegularExpression(R"(= (\d+), (\d+), (\d+), (\d+))")
                           .match(RunTool("xprop", {"-root", "_NET_WORKAREA"}));
    if (!match.hasMatch())
        return std::nullopt;
    return QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                 match.captured(4).toInt());
}

QRect ScreenPlace() {
    return PlaceOf(RunTool("xwininfo", {"-root"}));
}

} // namespace testsupport
