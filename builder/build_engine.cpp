#include "build_engine.h"

#include "app_info.h"
#include "bag_package.h"
#include "blowfish.h"
#include "desktop.h"
#include "dir_listing.h"
#include "exe_resources.h"
#include "file_bytes.h"
#include "md5.h"
#include "modmain.h"
#include "output_file.h"
#include "page_transforms.h"
#include "settings_bag.h"
#include "settings_digest.h"
#include "text_codec.h"

#include <exception>
#include <limits>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace ModMain {

namespace {

constexpr const char* kCrLf = "\r\n";

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string AsciiUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The names under a heading, ten at most, then a blank line; nothing when there are none.
void AppendNames(std::string& text, const std::string& heading, const std::vector<std::string>& names) {
    if (names.empty())
        return;
    text += heading + kCrLf;
    constexpr std::size_t Shown = 10;
    for (std::size_t i = 0; i < names.size() && i < Shown; ++i)
        text += names[i] + kCrLf;
    if (names.size() > Shown)
        text += "and " + std::to_string(names.size() - Shown) + " more" + kCrLf;
    text += kCrLf;
}

// True when the folder shown in the Project tab is the one whose files are listed.
bool ShowsListedFolder(const std::string& shown) {
    if (ProjectFolder.empty())
        return false;
    if (AddBackslash(shown) == ProjectFolder)
        return true;
    struct stat a {
    }, b{};
    return ::stat(shown.c_str(), &a) == 0 && ::stat(ProjectFolder.c_str(), &b) == 0 && S_ISDIR(a.st_mode) &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

class Build {
public:
    Build(BuildWindow& window, const std::string& builderFolder, QDate today)
        : window_(window), builderFolder_(builderFolder),
          today_(today.isValid() ? today : QDate::currentDate()) {}

    BuildResult run();

private:
    void message(const std::string& text, platform::MsgIcon icon) {
        platform::desktop().MsgBox(window_.DialogOwner(), text, platform::MsgButtons::Ok, icon,
                                   window_.Caption());
    }
    void compileError(const std::string& detail) {
        std::string text = "There was an error while building your ebook";
        if (!detail.empty())
            text += std::string(kCrLf) + kCrLf + detail;
        platform::desktop().MsgBox(window_.DialogOwner(), text, platform::MsgButtons::Ok,
                                   platform::MsgIcon::Critical, "Compile Error");
    }
    void progress(int divisor, const char* label) {
        window_.setBar2Width(window_.bar1Width() / divisor);
        window_.setLabel18(label);
    }
    bool checksPass();
    bool IndexPageChecked() const;
    bool namesAreDistinct();
    // The file being written, and every e-book, never go into an e-book: a content folder that is
    // also the output folder holds the earlier builds.
    static bool LeftOut(const FileBytes& file, const std::optional<struct stat>& earlier);
    bool storeContent(OutputFile& output, const std::string& outputPath);
    std::uint64_t leastSize(const std::string& templatePath, const std::string& outputPath, bool exact) const;
    bool fitsInAnEbook(const std::string& templatePath, const std::string& outputPath);
    bool writeEbook(const std::string& outputPath, const std::string& templatePath,
                    const std::string& dateText);
    void offerToStart(const std::string& outputPath);

    BuildWindow& window_;
    std::string builderFolder_;
    QDate today_;
    std::vector<std::string> leftOut_;
};

bool Build::checksPass() {
    const std::string noFiles = "No project files were found please select your project folder.";
    if (window_.txtpath().empty()) {
        message(noFiles, platform::MsgIcon::Information);
        window_.SSTab1Select(0);
        return false;
    }
    if (window_.lstFilesCount() <= 0) {
        message(noFiles, platform::MsgIcon::Information);
        return false;
    }
    if (Trim(window_.txthomepage()).empty()) {
        message("You need to include the name of your default index page.", platform::MsgIcon::Information);
        window_.SSTab1Select(1);
        window_.txthomepageSetFocus();
        return false;
    }
    if (window_.txthomepage().find_first_of("*?") != std::string::npos) {
        message("The index page names one file of your project folder; " + window_.txthomepage() +
                    " holds a wildcard (* or ?)." + kCrLf + kCrLf +
                    "Enter the file name of your default index page, then build again.",
                platform::MsgIcon::Information);
        window_.SSTab1Select(1);
        window_.txthomepageSetFocus();
        return false;
    }
    // The files stored come from the folder that was listed: the folder checked is that one too, and
    // it must be the one the Project tab shows.
    if (!ShowsListedFolder(window_.txtpath())) {
        message("The project folder shown, " + window_.txtpath() +
                    ", is not the folder whose files are listed" +
                    (ProjectFolder.empty() ? std::string() : ", " + ProjectFolder) + "." + kCrLf + kCrLf +
                    "Press Browse on the Project tab to list the folder you want, then build again.",
                platform::MsgIcon::Information);
        window_.SSTab1Select(0);
        return false;
    }
    if (!FileFound(ProjectFolder + window_.txthomepage())) {
        message(std::string("The index page name you entered was not found.") + kCrLf + kCrLf +
                    ProjectFolder + window_.txthomepage(),
                platform::MsgIcon::Critical);
        return false;
    }
    if (!IndexPageChecked()) {
        message("The index page " + window_.txthomepage() +
                    " is not among the files checked to include, so " + "the ebook would have no home page." +
                    kCrLf + kCrLf +
                    "Check it in the file list (Select All checks every file), then build again.",
                platform::MsgIcon::Information);
        window_.SSTab1Select(1);
        return false;
    }
    // An empty box would put the e-book wherever the builder happens to run.
    if (Trim(window_.txtoutfolder()).empty()) {
        message(std::string("You have not chosen an output folder for your ebook.") + kCrLf + kCrLf +
                    "Press Browse beside Output Folder on the Build tab to choose one, then build again.",
                platform::MsgIcon::Information);
        window_.SSTab1Select(4);
        return false;
    }
    return true;
}

// Resource names ignore letter case (ASCII), so two ticked files whose names differ only in case
// would become one resource and one of them would be lost.
bool Build::namesAreDistinct() {
    std::map<std::string, std::string> byResourceName;
    const int count = window_.lstFilesCount();
    for (int i = 0; i < count; ++i) {
        if (!window_.lstFilesChecked(i))
            continue;
        const std::string entry = window_.lstFilesItem(i);
        const auto [found, added] = byResourceName.emplace(AsciiUpper(entry), entry);
        if (!added) {
            compileError("The files " + found->second + " and " + entry +
                         " differ only in letter case and cannot both be stored in the ebook. Rename "
                         "one of them or leave it unticked.");
            return false;
        }
    }
    return true;
}

bool Build::IndexPageChecked() const {
    const int count = window_.lstFilesCount();
    for (int i = 0; i < count; ++i)
        if (window_.lstFilesChecked(i) &&
            platform::WildcardMatch(window_.txthomepage(), window_.lstFilesItem(i)))
            return true;
    return false;
}

// The e-book being replaced, and any other e-book, would only make the new one grow with each build.
bool Build::LeftOut(const FileBytes& file, const std::optional<struct stat>& earlier) {
    return (earlier && file.isFile(*earlier)) || platform::HasResourceSection(file.fd(), file.size());
}

bool Build::storeContent(OutputFile& output, const std::string& outputPath) {
    const std::int16_t mode = ProtectionMode(window_.norightclick(), window_.EncryptContent());
    // One update cycle for the whole list: the data goes into the file as each entry is added, and a
    // cycle per file would cost as much again in opening and committing as the small files themselves.
    std::string why;
    platform::ResourceUpdate* handle = platform::BeginUpdateResource(output.path(), false, &why);
    if (!handle) {
        compileError("The ebook " + outputPath + " could not be opened to store the content files: " + why +
                     ".");
        return false;
    }
    auto fail = [&](const std::string& detail) {
        platform::EndUpdateResource(handle, true);
        compileError(detail);
        return false;
    };
    std::optional<struct stat> earlier; // the e-book this build replaces
    if (struct stat info{}; ::stat(outputPath.c_str(), &info) == 0)
        earlier = info;
    const int count = window_.lstFilesCount();
    std::string page; // one buffer for every page that is transformed, kept at the largest page's size
    for (int i = 0; i < count; ++i) {
        if (!window_.lstFilesChecked(i))
            continue;
        const std::string entry = window_.lstFilesItem(i);
        const std::string path = ProjectFolder + entry;
        const auto type = platform::ResId::Number(ContentResourceType);
        const auto name = platform::ResId::Text(AsciiUpper(entry));
        bool stored = false;
        try {
            // Opened once: the checks and the copy see the same file.
            const FileBytes file(path);
            if (LeftOut(file, earlier)) {
                leftOut_.push_back(entry);
                continue;
            }
            if (StoredAsRead(path, mode)) {
                stored =
                    platform::UpdateResourceFromFile(handle, type, name, 1033, file.fd(), file.size(), &why);
            } else {
                file.readInto(page);
                stored = platform::UpdateResourceStreamed(
                    handle, type, name, 1033, [&](const auto& sink) { return WritePage(page, mode, sink); },
                    &why);
            }
        } catch (const FileReadError& error) {
            return fail(error.what());
        } catch (const std::bad_alloc&) {
            return fail("The file " + path + " is too large to be stored.");
        }
        if (!stored)
            return fail("The file " + path + " could not be stored in the ebook " + outputPath + ": " + why +
                        ".");
    }
    if (!platform::EndUpdateResource(handle, false, &why)) {
        compileError("The content files could not be stored in the ebook " + outputPath + ": " + why + ".");
        return false;
    }
    return true;
}

void Build::offerToStart(const std::string& outputPath) {
    // The whole path: an output folder from a project file may be relative to where the builder runs.
    const std::string program = OutputFile::Absolute(outputPath);
    std::string text =
        std::string("Your ebook has now been compiled to") + kCrLf + kCrLf + program + kCrLf + kCrLf;
    AppendNames(text, "Left out, as they are ebooks themselves:", leftOut_);
    AppendNames(text, "Left out, as only the files directly in the project folder are stored: the folders",
                platform::ListFolders(ProjectFolder));
    text += "You want to test it?";
    if (platform::desktop().MsgBox(window_.DialogOwner(), text, platform::MsgButtons::YesNo,
                                   platform::MsgIcon::None, "Compile Finished.") != platform::MsgResult::Yes)
        return;
    // A bare file name would be looked up on the search path; start the file that was built.
    if (!platform::desktop().StartProgram(program, {}, platform::WindowStyle::Minimised))
        message(std::string("The ebook could not be started:") + kCrLf + kCrLf + program,
                platform::MsgIcon::Critical);
}

// The least the e-book before its settings will hold: the template and the checked files, a hidden
// page twice its size. With `exact`, earlier e-books among the files, which are left out, do not count.
std::uint64_t Build::leastSize(const std::string& templatePath, const std::string& outputPath,
                               bool exact) const {
    const std::int16_t mode = ProtectionMode(window_.norightclick(), window_.EncryptContent());
    std::optional<struct stat> earlier;
    if (struct stat info{}; exact && ::stat(outputPath.c_str(), &info) == 0)
        earlier = info;
    struct stat info {};
    std::uint64_t total =
        ::stat(templatePath.c_str(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    const int count = window_.lstFilesCount();
    for (int i = 0; i < count; ++i) {
        if (!window_.lstFilesChecked(i))
            continue;
        const std::string path = ProjectFolder + window_.lstFilesItem(i);
        std::uint64_t size = 0;
        if (exact) {
            try {
                const FileBytes file(path);
                if (LeftOut(file, earlier))
                    continue;
                size = file.size();
            } catch (const FileReadError&) {
                continue; // storing it says why
            }
        } else if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            size = static_cast<std::uint64_t>(info.st_size);
        }
        total += mode >= 2 && !StoredAsRead(path, mode) ? 2 * size : size;
    }
    return total;
}

// The settings package records the e-book's length as a signed 32-bit number: known to be too large
// before anything is copied, the build stops at once.
bool Build::fitsInAnEbook(const std::string& templatePath, const std::string& outputPath) {
    constexpr std::uint64_t Limit = std::numeric_limits<std::int32_t>::max();
    if (leastSize(templatePath, outputPath, false) <= Limit)
        return true;
    const std::uint64_t size = leastSize(templatePath, outputPath, true);
    if (size <= Limit)
        return true;
    message("The template and the files checked to include come to " + std::to_string(size >> 20) +
                " MB, more than an ebook can hold: at most 2 GiB (" + std::to_string(Limit) + " bytes)." +
                kCrLf + kCrLf + "Leave out some of the larger files, then build again.",
            platform::MsgIcon::Critical);
    window_.SSTab1Select(1);
    return false;
}

// Everything written to the e-book happens here: when this returns, the file is complete, in place
// and no longer open, so that it can be started.
bool Build::writeEbook(const std::string& outputPath, const std::string& templatePath,
                       const std::string& dateText) {
    OutputFile output(outputPath);
    if (std::string error; !output.CopyFrom(templatePath, error)) {
        compileError(error);
        return false;
    }
    if (std::string why; WriteCustomResource(output.path(), BookInfoText(window_.ebookid()), &why) <= 0) {
        compileError("The ebook's information could not be stored in " + outputPath + ": " + why + ".");
        return false;
    }
    progress(3, "Build Progress 35%");
    window_.Redraw();

    if (!storeContent(output, outputPath))
        return false;
    progress(2, "Build Progress 50%");
    window_.Redraw();

    if (std::string why; !BagPackage::Append(EbookSettings(window_, dateText), output.path(), &why)) {
        compileError("The ebook's settings could not be written to " + outputPath + ": " + why + ".");
        return false;
    }
    if (std::string error; !output.Commit(error)) {
        compileError(error);
        return false;
    }
    return true;
}

BuildResult Build::run() {
    window_.Bar2Show();
    const std::string templateName = window_.File1Selected().value_or("default.tpl");
    if (!checksPass())
        return {};

    if (Trim(window_.txtoutfile()).empty()) {
        message("You have not entered in a name for your ebook. A default name will be provided for you.",
                platform::MsgIcon::Information);
    } else {
        const std::string name = window_.txtoutfile();
        if (AsciiUpper(name.size() > 4 ? name.substr(name.size() - 4) : name) != ".EXE")
            window_.setTxtoutfile(name + ".exe");
    }
    progress(4, "Build Progress 25%");

    const std::string dateText = BuildDateText(today_);
    WorkingCopies.title = window_.title().empty() ? "My eBook" : window_.title();
    WorkingCopies.author = window_.author().empty() ? "Jorn" : window_.author();
    WorkingCopies.indexPage = window_.txthomepage();
    WorkingCopies.outputFileName = Trim(window_.txtoutfile()).empty() ? "ebook.exe" : window_.txtoutfile();
    WorkingCopies.buildDate = ReadBuildDateText(dateText, today_);

    const std::string outputPath = window_.txtoutfolder() + WorkingCopies.outputFileName;
    const std::string templatePath = AddBackslash(builderFolder_) + "template/" + templateName;
    if (!FileFound(templatePath)) {
        message(std::string("There was an error finding the file:") + kCrLf + kCrLf +
                    "Please check that all files are installed correctly.",
                platform::MsgIcon::Critical);
        return {};
    }

    if (!namesAreDistinct() || !fitsInAnEbook(templatePath, outputPath))
        return {};
    // A template whose resources the e-book could not read would give an e-book that finds no page.
    if (std::string why; !platform::ResourceIndex::Load(templatePath, &why)) {
        compileError("The template " + templatePath + " cannot be used: " + why + ".");
        return {};
    }
    if (!writeEbook(outputPath, templatePath, dateText))
        return {};
    progress(1, "Build Progress 100%");
    offerToStart(outputPath);
    return {true, outputPath};
}

} // namespace

std::string BookInfoText(const std::string& ebookid) {
    return WorkingCopies.title + ":" + WorkingCopies.author + ":" + ebookid + ":" + WorkingCopies.indexPage +
           ":" + ShortDateText(WorkingCopies.buildDate) + ":" + "Build with Quillamore Pagewright Pro";
}

SettingsBag EbookSettings(const BuildWindow& window, const std::string& dateText) {
    auto encode = [](const std::string& text) { return BlowFish::EncodeText(text, "", false); };
    SettingsBag bag;
    bag.WriteProperty("Protected", window.passprotect() ? "TRUE" : "FALSE");
    bag.WriteProperty("Password", window.passprotect() ? PasswordDigest().DigestStrToHexStr(window.password())
                                                       : std::string());
    bag.WriteProperty("HomePage", window.txthomepage());
    bag.WriteProperty("Title", encode(window.title()));
    bag.WriteProperty("EbookId", encode(window.ebookid()));
    bag.WriteProperty("Author", encode(window.author()));
    bag.WriteProperty("Comment", SwapNibbles(window.comment()));
    bag.WriteProperty("Date", dateText);
    bag.WriteProperty("Version", encode(BuilderVersion()));
    bag.WriteProperty("Printing", static_cast<std::int16_t>(window.printing()));
    if (window.onLoad_msg() && !window.txtLoad_msg().empty()) {
        bag.WriteProperty("Load", "MSG");
        bag.WriteProperty("LoadValue", encode(window.txtLoad_msg()));
    } else if (window.onLoad_Url() && !window.txtLoad_Url().empty()) {
        bag.WriteProperty("Load", "URL");
        bag.WriteProperty("LoadValue", encode(window.txtLoad_Url()));
    }
    if (window.OnExit_msg() && !window.txtExit_Msg().empty()) {
        bag.WriteProperty("Exit", "MSG");
        bag.WriteProperty("ExitValue", encode(window.txtExit_Msg()));
    } else if (window.onExit_url() && !window.txtExit_Url().empty()) {
        bag.WriteProperty("Exit", "URL");
        bag.WriteProperty("ExitValue", encode(window.txtExit_Url()));
    }
    // Last: the e-book tells a damaged package by it.
    WriteSettingsDigest(bag);
    return bag;
}

BuildResult BuildEbook(BuildWindow& window, const std::string& builderFolder, QDate today) {
    try {
        return Build(window, builderFolder, today).run();
    } catch (const std::exception& error) {
        // Nothing the build meets may take the builder down; the half-made file went with the stack.
        platform::desktop().MsgBox(window.DialogOwner(),
                                   std::string("There was an error while building your ebook") + kCrLf +
                                       kCrLf + error.what(),
                                   platform::MsgButtons::Ok, platform::MsgIcon::Critical, "Compile Error");
        return {};
    }
}

BuildResult BuildEbook(BuildWindow& window) {
    return BuildEbook(window, platform::ProgramFolder());
}

} // namespace ModMain
