/*
 * Records everything the start-up does as text lines in one shared Log, so a test can compare the
 * whole sequence at once. LoggingDesktop installs itself as the platform desktop for its lifetime
 * and logs message boxes, started programs and opened addresses. FakeWindow logs each window step
 * and answers the login with a preset value. LoggedEnd turns the program's end into an "end" line
 * so the test keeps running. All three hold the same Log by reference, so it must outlive them.
 */
#pragma once
// Stand-ins for the start-up's window and the desktop that write every call they get into one log.
#include "about_fields.h"
#include "desktop.h"
#include "program_end.h"
#include "startup.h"

#include <optional>
#include <string>
#include <vector>

namespace viewertest {

// Every call the start-up makes, window and desktop alike, in one log.
struct Log {
    std::vector<std::string> lines;
    // A line matches only when it starts with `prefix`; rfind from position 0 tests just that one
    // place.
    bool has(const std::string& prefix) const {
        for (const auto& line : lines)
            if (line.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
};

class LoggingDesktop final : public platform::Desktop {
public:
    // Construction installs this object as the desktop and destruction sets it back to null, so
    // one instance should live at a time.
    explicit LoggingDesktop(Log& log) : log_(log) { platform::setDesktop(this); }
    ~LoggingDesktop() override { platform::setDesktop(nullptr); }
    platform::MsgResult MsgBox(QWidget*, const std::string& text, platform::MsgButtons,
                               platform::MsgIcon icon, const std::string& title) override {
        // Logged as msgbox:title:text plus ":info" for the Information icon and ":other" for any
        // other. The buttons are not recorded, and the answer is always Ok.
        log_.lines.push_back("msgbox:" + title + ":" + text +
                             (icon == platform::MsgIcon::Information ? ":info" : ":other"));
        return platform::MsgResult::Ok;
    }
    std::string BrowseFolder(QWidget*, const std::string&) override { return {}; }
    bool ShowOpen(QWidget*, platform::CommonDialog&) override { return false; }
    bool ShowSave(QWidget*, platform::CommonDialog&) override { return false; }
    bool StartProgram(const std::string& path, const std::vector<std::string>&,
                      platform::WindowStyle) override {
        log_.lines.push_back("start:" + path);
        return true;
    }
    bool OpenAddress(const std::string& address) override {
        log_.lines.push_back("open:" + address);
        return true;
    }

private:
    Log& log_;
};

class FakeWindow final : public viewer::StartupWindow {
public:
    FakeWindow(Log& log, std::string folder, std::string name)
        : log_(log), folder_(std::move(folder)), name_(std::move(name)) {}

    // Returned by ShowLogin; false makes the start-up see a refused password.
    bool loginAnswer = true;
    // Counts YieldOnce calls; the start-up test copies it out after each run.
    int yields = 0;

    void YieldOnce() override { ++yields; }
    void DisablePrintCommand() override { log_.lines.push_back("print-disabled"); }
    bool ShowLogin(const std::string& storedDigest) override {
        log_.lines.push_back("login:" + storedDigest);
        return loginAnswer;
    }
    // Only the title is taken from what the read returns; the other arguments are fixed.
    std::optional<std::string> LoadAboutTitle() override {
        // The information box reads the same file for itself.
        return viewer::ReadAboutFields(folder_ + "/" + name_, {}, 2, 4, "https://m.example")
            .title;
    }
    void SetCaption(const std::string& caption) override { log_.lines.push_back("caption:" + caption); }
    void SetTxtTemp(const std::string& text) override { log_.lines.push_back("txtTemp:" + text); }
    void SetHomeUrl(const std::string& address) override { log_.lines.push_back("home:" + address); }
    void Navigate(const std::string& address) override { log_.lines.push_back("navigate:" + address); }
    void BeforeHomePage() override { log_.lines.push_back("before-home"); }
    QWidget* DialogOwner() override { return nullptr; }

private:
    Log& log_;
    std::string folder_, name_;
};

// The end of the program, as the last line of the log; the test goes on.
class LoggedEnd {
public:
    explicit LoggedEnd(Log& log) {
        // The hook captures the log by reference, and the destructor clears it, so no end reaches
        // a destroyed Log.
        viewer::SetEndProgramHook([&log] { log.lines.push_back("end"); });
    }
    ~LoggedEnd() { viewer::SetEndProgramHook({}); }
    // Copies are forbidden so that a copy's destructor cannot clear the hook early.
    LoggedEnd(const LoggedEnd&) = delete;
    LoggedEnd& operator=(const LoggedEnd&) = delete;
};

} // namespace viewertest
