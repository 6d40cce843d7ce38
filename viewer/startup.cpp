#include "startup.h"

#include "bag_package.h"
#include "decoder.h"
#include "desktop.h"
#include "exe_resources.h"
#include "program_end.h"
#include "settings_bag.h"
#include "settings_digest.h"

#include <exception>

namespace viewer {
namespace {

// A step that throws is skipped as a whole; the start-up goes on with the next one.
template <typename Step> void RunOnItsOwn(Step&& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

std::string DecodeSetting(const SettingsBag& bag, const char* name) {
    return BlowFish::DecodeText(bag.ReadProperty(name, "").asText(), "", false);
}

// Message or address of one action pair: which one of them the kind names, exact letter case.
void ReadAction(const SettingsBag& bag, const char* kindName, const char* valueName, std::string& message,
                std::string& address) {
    const std::string kind = bag.ReadProperty(kindName, "").asText();
    if (kind.empty())
        return;
    if (kind == "MSG")
        message = DecodeSetting(bag, valueName);
    else if (kind == "URL")
        address = DecodeSetting(bag, valueName);
}

// A program without stored content: a template started by itself, which runs on its defaults.
bool IsTemplateAlone(const std::string& file) {
    const auto index = platform::ResourceIndex::Load(file);
    return index && index->entries().empty() && index->sectionSize() == 0;
}

} // namespace

std::string AddBackslash(const std::string& text) {
    if (!text.empty() && text.back() == '/')
        return text;
    return text + "/";
}

std::string BuildHomeUrl(const std::string& programFolder, const std::string& programFileName,
                         const std::string& homePage) {
    return "RES://" + AddBackslash(programFolder) + programFileName + "/" + homePage;
}

void RunStartup(StartupWindow& window, const std::string& programFolder, const std::string& programFileName,
                const std::string& ownFile) {
    // The running program's own file: a renamed e-book ("guide.run", "GUIDE.EXE") keeps its pages.
    const std::string file = ownFile.empty() ? AddBackslash(programFolder) + programFileName : ownFile;
    SettingsBag bag;
    bool trusted = false;
    RunOnItsOwn([&] {
        trusted = BagPackage::Open(file, bag, [&] { window.YieldOnce(); }) && SettingsDigestMatches(bag);
    });
    if (!trusted) {
        // Defaults would open a protected book without its password: only a template runs on them.
        bool alone = false;
        RunOnItsOwn([&] { alone = IsTemplateAlone(file); });
        if (!alone) {
            RunOnItsOwn([&] {
                platform::desktop().MsgBox(window.DialogOwner(), kDamagedMessage, platform::MsgButtons::Ok,
                                           platform::MsgIcon::Critical, kApplicationTitle);
            });
            EndProgram();
            return;
        }
        bag = SettingsBag();
    }

    RunOnItsOwn([&] {
        if (bag.ReadProperty("Printing").asInt() == 1)
            window.DisablePrintCommand();
    });

    std::string openingMessage, openingAddress, closingMessage, closingAddress;
    RunOnItsOwn([&] { ReadAction(bag, "LOAD", "LOADVALUE", openingMessage, openingAddress); });
    RunOnItsOwn([&] { ReadAction(bag, "EXIT", "EXITVALUE", closingMessage, closingAddress); });

    bool loggedIn = true;
    RunOnItsOwn([&] {
        if (bag.ReadProperty("Protected", "FALSE").asText() == "TRUE")
            loggedIn = window.ShowLogin(bag.ReadProperty("Password").asText());
    });
    if (!loggedIn)
        return; // the prompt has ended the program

    // The date box keeps the Date setting: the information resource's fields are joined by ":" without
    // escaping, so a title or author holding a colon would move its build-date field.
    RunOnItsOwn([&] {
        if (auto title = window.LoadAboutTitle())
            window.SetCaption(*title);
    });

    RunOnItsOwn([&] {
        if (!openingMessage.empty())
            platform::desktop().MsgBox(window.DialogOwner(), openingMessage, platform::MsgButtons::Ok,
                                       platform::MsgIcon::Information, kApplicationTitle);
    });
    RunOnItsOwn([&] {
        if (!openingAddress.empty())
            platform::desktop().OpenAddress(openingAddress);
    });

    RunOnItsOwn([&] {
        if (!closingMessage.empty())
            window.SetTxtTemp("MSG:" + closingMessage);
    });
    RunOnItsOwn([&] {
        if (!closingAddress.empty())
            window.SetTxtTemp("URL:" + closingAddress);
    });

    RunOnItsOwn([&] { window.BeforeHomePage(); });

    std::string homeUrl;
    RunOnItsOwn([&] {
        homeUrl =
            BuildHomeUrl(programFolder, programFileName, bag.ReadProperty("HomePage", "index.htm").asText());
        window.SetHomeUrl(homeUrl);
    });
    RunOnItsOwn([&] { window.Navigate(homeUrl); });
}

} // namespace viewer
