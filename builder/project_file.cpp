#include "project_file.h"

#include "bag_package.h"
#include "desktop.h"
#include "dir_listing.h"
#include "modmain.h"
#include "own_temp_files.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ProjectFile {
namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kFilter = "Pagewright Pro Project (*.pgw)|*.pgw";
constexpr const char* kExtension = ".pgw";

void Message(ProjectWindow& window, const std::string& text, platform::MsgIcon icon,
             const std::string& title) {
    platform::desktop().MsgBox(window.DialogOwner(), text, platform::MsgButtons::Ok, icon, title);
}

// A file name ending in the project extension, in any letter case.
bool IsProjectName(const std::string& path) {
    const std::size_t size = std::char_traits<char>::length(kExtension);
    if (path.size() <= size || path[path.size() - size - 1] == '/')
        return false;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = path[path.size() - size + i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kExtension[i])
            return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put == 0)
            errno = ENOSPC; // a regular file takes no bytes only when there is no room
        if (put <= 0)
            return false;
        done += static_cast<std::size_t>(put);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// The mode a new file of this process gets; an existing project keeps its own.
mode_t TargetMode(const std::string& path) {
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        return existing.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The file a path names after every symbolic link on the way is followed (at most 40, as the system
// does); a link to nowhere names the file it would create.
std::string ThroughLinks(std::string path) {
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        std::string to(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : PATH_MAX), '\0');
        const ssize_t size = ::readlink(path.c_str(), to.data(), to.size());
        if (size <= 0 || static_cast<std::size_t>(size) > to.size())
            break;
        to.resize(static_cast<std::size_t>(size));
        path = to.front() == '/' ? to : FolderOf(path) + "/" + to;
    }
    return path;
}

// The new project file: without a name until it is complete where the file system allows, else of
// the builder's own temporary naming; it takes the project's name only when it is whole.
class SaveFile {
public:
    SaveFile(std::string folder, std::string stem, mode_t mode)
        : folder_(std::move(folder)), stem_(std::move(stem)), mode_(mode) {}
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;
    ~SaveFile() {
        if (!named_.empty())
            ::unlink(named_.c_str());
        if (fd_ >= 0)
            ::close(fd_);
    }

    bool Open(std::string& why) {
        fd_ = OwnTempFiles::OpenBeside(folder_, stem_, 0600, path_, named_);
        if (fd_ < 0)
            return Failed(why);
        return Mode(why);
    }
    // A path that opens the file, for the package; not one to show.
    const std::string& Path() const { return path_; }
    bool Write(const std::string& bytes, std::string& why) { return WriteAll(fd_, bytes) || Failed(why); }

    // On the disk first, so that after a crash the name never points at bytes that never arrived.
    bool Commit(const std::string& target, std::string& why) {
        if (::fsync(fd_) != 0)
            return Failed(why);
        if (named_.empty()) {
            // A new project takes its name in one step; one that is there is replaced through a
            // name of our own, as a file cannot be linked over another.
            if (::linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0)
                return true;
            if (errno != EEXIST || !OwnTempFiles::LinkNamed(fd_, folder_, stem_, named_))
                return Failed(why);
        }
        if (::rename(named_.c_str(), target.c_str()) != 0)
            return Failed(why);
        named_.clear();
        return true;
    }

private:
    bool Mode(std::string& why) { return ::fchmod(fd_, mode_) == 0 || Failed(why); }
    static bool Failed(std::string& why) {
        why = std::strerror(errno);
        return false;
    }

    std::string folder_, stem_;
    mode_t mode_;
    int fd_ = -1;
    std::string path_;
    std::string named_; // the file's name while it has one
};

std::string TextOr(const SettingsBag& bag, const char* key, const char* missing = "") {
    return bag.ReadProperty(key, PropertyValue(missing)).asText();
}

int CheckValue(const SettingsBag& bag, const char* key) {
    return bag.ReadProperty(key, PropertyValue(std::int16_t{0})).asInt() != 0 ? 1 : 0;
}

bool OptionValue(const SettingsBag& bag, const char* key) {
    return bag.ReadProperty(key, false).asBool();
}

// Every project, of whatever version, holds its content folder or its version; an e-book's
// settings, the other bags in the system's files, hold neither.
bool IsProjectBag(const SettingsBag& bag) {
    return bag.Contains("PATH") || bag.Contains("ProjectVer");
}

// Why a file is not opened as a project: the package's failure, or none for settings of another kind.
std::string NotOpenedText(const std::string& path, const BagPackage::OpenFailure* failure) {
    std::string text;
    if (failure == nullptr)
        text = "The file " + path + " is not a project: its settings are not a project's.";
    else if (failure->kind == BagPackage::OpenError::Unreadable)
        text = "The project " + path + " could not be read: " + failure->reason + ".";
    else if (failure->kind == BagPackage::OpenError::NoPackage)
        text = "The file " + path + " is not a project: it holds no project settings.";
    else
        text = "The file " + path + " is not a project: its project settings are damaged.";
    return text + kCrLf + "The project in the window is unchanged.";
}

} // namespace

std::string VersionText(const platform::Version& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.revision);
}

std::string Banner(const platform::Version& version) {
    const std::string rule(35, '=');
    return rule + kCrLf + "    PAGEWRIGHT PRO PROJECT      " + kCrLf + "  Version : " + VersionText(version) +
           kCrLf + rule + kCrLf + kCrLf + kCrLf;
}

SettingsBag ProjectBag(const ProjectWindow& window, const platform::Version& version,
                       const ProjectPassword::Stored& password) {
    SettingsBag bag;
    bag.WriteProperty("PATH", window.txtpath());
    bag.WriteProperty("EBOOKTITLE", window.title());
    bag.WriteProperty("EBOOKAUTHOR", window.author());
    bag.WriteProperty("EBOOKID", window.ebookid());
    bag.WriteProperty("EBOOKCOMMENT", window.comment());
    bag.WriteProperty("TEXTHOMEPAGE", window.txthomepage());
    bag.WriteProperty("PASSPROTECT", static_cast<std::int16_t>(window.passprotect() ? 1 : 0));
    if (password.kept())
        bag.WriteProperty(password.key, password.value);
    bag.WriteProperty("NORIGHTCLICK", static_cast<std::int16_t>(window.norightclick()));
    bag.WriteProperty("ENCRYPTCONTENT", static_cast<std::int16_t>(window.EncryptContent()));
    bag.WriteProperty("LOADMSGSTATUS", window.onLoad_msg());
    bag.WriteProperty("LOADMSGTEXT", window.txtLoad_msg());
    bag.WriteProperty("LOADURLSTATUS", window.onLoad_Url());
    bag.WriteProperty("LOADURLTEXT", window.txtLoad_Url());
    bag.WriteProperty("EXITMSGSTATUS", window.OnExit_msg());
    bag.WriteProperty("EXITMSGTEXT", window.txtExit_Msg());
    bag.WriteProperty("EXITURLSTATUS", window.onExit_url());
    bag.WriteProperty("EXITURLTEXT", window.txtExit_Url());
    bag.WriteProperty("ProjectVer", VersionText(version));
    bag.WriteProperty("OUTFOLDER", window.txtoutfolder());
    bag.WriteProperty("OUTFILE", window.txtoutfile());
    bag.WriteProperty("DISABLEPRINT", static_cast<std::int16_t>(window.printing() ? 1 : 0));
    bag.WriteProperty("TEMPLATE", window.File1Selected().value_or(std::string()));
    return bag;
}

WriteResult Write(const ProjectWindow& window, const std::string& path, const platform::Version& version,
                  const ProjectPassword::Stored& password, std::string* reason) {
    // Through a symbolic link the file it points to is written, and the link stays.
    const std::string target = ThroughLinks(path);
    const std::string folder = FolderOf(target);
    const std::string stem = target.substr(target.rfind('/') + 1);
    // Leftovers of saves killed in this folder go first.
    OwnTempFiles::RemoveLeftovers(folder);
    SaveFile file(folder, stem, TargetMode(target));
    std::string why;
    const bool ok = file.Open(why) && file.Write(Banner(version), why) &&
                    BagPackage::Append(ProjectBag(window, version, password), file.Path(), &why) &&
                    file.Commit(target, why);
    if (!ok) {
        if (reason != nullptr)
            *reason = why;
        return WriteResult::Failed;
    }
    return password.kept() ? WriteResult::Saved : WriteResult::SavedWithoutPassword;
}

WriteResult Write(const ProjectWindow& window, const std::string& path, const platform::Version& version,
                  std::string* reason) {
    return Write(window, path, version, ProjectPassword::ForWrite(window), reason);
}

bool SaveProject(ProjectWindow& window, const platform::Version& version) {
    platform::CommonDialog& dialog = window.CommonDialog1();
    dialog.DialogTitle = "Save your project to:";
    dialog.Filter = kFilter;
    // The dialog is shared with the index-page chooser: never offer one of the author's pages as
    // the name to save over; start in its folder instead.
    if (!IsProjectName(dialog.FileName)) {
        if (const auto slash = dialog.FileName.rfind('/'); slash != std::string::npos)
            dialog.InitDir = slash == 0 ? "/" : dialog.FileName.substr(0, slash);
        dialog.FileName.clear();
    }
    if (!platform::desktop().ShowSave(window.DialogOwner(), dialog))
        return false;
    std::string name = dialog.FileName;
    if (name.empty())
        return false;
    // Every other name gets the dialog's extension, so that Open finds the project again.
    if (!IsProjectName(name))
        name += kExtension;
    dialog.FileName = name;
    if (ModMain::FileHasData(name) &&
        platform::desktop().MsgBox(window.DialogOwner(),
                                   "File " + name + " already exist! do you want to overwrite ?",
                                   platform::MsgButtons::YesNoDefaultNo, platform::MsgIcon::None,
                                   "Overwrite Confirmation") != platform::MsgResult::Yes)
        return false;
    std::string reason;
    // Sealed before the file is begun: the keyring may first want its unlock prompt answered.
    const ProjectPassword::Stored password = ProjectPassword::ForSave(window);
    switch (Write(window, name, version, password, &reason)) {
    case WriteResult::Saved:
        Message(window, "Project saved!", platform::MsgIcon::Information, "Saving Project");
        return true;
    case WriteResult::SavedWithoutPassword:
        Message(window,
                "The password could not be protected on this computer, so the project was saved without it." +
                    std::string(kCrLf) + "Type the password again after opening the project.",
                platform::MsgIcon::Exclamation, "Saving Project");
        return true;
    case WriteResult::Failed:
        break;
    }
    Message(window,
            "The project could not be saved to " + name + ": " + reason + "." + kCrLf +
                "Any file that was there before is unchanged.",
            platform::MsgIcon::Critical, "Saving Project");
    return false;
}

void OpenProject(ProjectWindow& window, const platform::Version& version) {
    platform::CommonDialog& dialog = window.CommonDialog1();
    dialog.DialogTitle = "Open Your Ebook Project";
    dialog.Filter = kFilter;
    if (!platform::desktop().ShowOpen(window.DialogOwner(), dialog))
        return;
    const std::string name = dialog.FileName;
    if (name.empty())
        return;
    loadProject(window, name, version);
    dialog.FileName.clear();
    dialog.InitDir = window.txtpath();
}

void loadProject(ProjectWindow& window, const std::string& path, const platform::Version& version) {
    if (path.empty())
        return;
    SettingsBag bag;
    BagPackage::OpenFailure failure;
    const bool opened = BagPackage::Open(
        path, bag, [&window] { window.DoEvents(); }, &failure);
    if (!opened || !IsProjectBag(bag)) {
        // Only a project can be of another version; for anything else the window stays as it was.
        Message(window, NotOpenedText(path, opened ? nullptr : &failure), platform::MsgIcon::Critical,
                "Open Project");
        return;
    }

    const std::string saved = TextOr(bag, "ProjectVer", "2.4");
    if (saved != VersionText(version)) {
        const std::string question =
            "Your Project File was Build with Quillamore Pagewright Ver." + saved + kCrLf +
            "But your software version is " + std::to_string(version.major) + "." +
            std::to_string(version.minor) + " Build " + std::to_string(version.revision) +
            " It may not compatible with this software version" + kCrLf + "Try to open the project?";
        if (platform::desktop().MsgBox(window.DialogOwner(), question, platform::MsgButtons::YesNo,
                                       platform::MsgIcon::None, "Wrong Version!") != platform::MsgResult::Yes)
            return;
    }

    window.setTxtpath(TextOr(bag, "PATH"));
    ModMain::ProjectFolder = window.txtpath();

    window.lstFilesClear();
    // An empty PATH would list the working folder; list nothing instead.
    if (!window.txtpath().empty()) {
        for (const std::string& name : platform::ListFiles(window.txtpath())) {
            window.lstFilesAddUnchecked(name);
            window.DoEvents();
        }
    }

    window.setTitle(TextOr(bag, "EBOOKTITLE", "UNTITLED EBOOK"));
    window.setAuthor(TextOr(bag, "EBOOKAUTHOR", "UNKNOWN AUTHOR"));
    window.setEbookid(TextOr(bag, "EBOOKID", "UNKNOWN EBOOK"));
    window.setComment(TextOr(bag, "EBOOKCOMMENT"));
    window.setTxthomepage(TextOr(bag, "TEXTHOMEPAGE"));
    window.setPassprotect(CheckValue(bag, "PASSPROTECT"));
    window.passwordState.Load(window, bag);
    window.setNorightclick(CheckValue(bag, "NORIGHTCLICK"));
    window.setEncryptContent(CheckValue(bag, "ENCRYPTCONTENT"));
    window.putOption(ActionOption::onLoad_msg, OptionValue(bag, "LOADMSGSTATUS"));
    window.setActionText(ActionText::txtLoad_msg, TextOr(bag, "LOADMSGTEXT"));
    window.putOption(ActionOption::onLoad_Url, OptionValue(bag, "LOADURLSTATUS"));
    window.setActionText(ActionText::txtLoad_Url, TextOr(bag, "LOADURLTEXT"));
    window.putOption(ActionOption::OnExit_msg, OptionValue(bag, "EXITMSGSTATUS"));
    window.setActionText(ActionText::txtExit_Msg, TextOr(bag, "EXITMSGTEXT"));
    window.putOption(ActionOption::onExit_url, OptionValue(bag, "EXITURLSTATUS"));
    window.setActionText(ActionText::txtExit_Url, TextOr(bag, "EXITURLTEXT"));
    window.setTxtoutfolder(TextOr(bag, "OUTFOLDER"));
    window.setTxtoutfile(TextOr(bag, "OUTFILE"));
    window.setPrinting(CheckValue(bag, "DISABLEPRINT"));
    // Projects saved before the template was kept choose none: the build then takes the default.
    const std::string templateName = TextOr(bag, "TEMPLATE");
    if (!window.File1Select(templateName))
        Message(window,
                "The template " + templateName + " that the project " + path +
                    " was made with is not in the builder's template folder." + kCrLf +
                    "Choose a template on the Build tab before building.",
                platform::MsgIcon::Exclamation, "Open Project");
}

void NewProject(ProjectWindow& window) {
    window.setTxtpath("");
    window.setTitle("");
    window.setAuthor("");
    window.setEbookid("");
    window.setComment("");
    window.setTxthomepage("");
    window.lstFilesClear();
    window.setPassprotect(0);
    window.setNorightclick(0);
    window.setEncryptContent(0);
    window.setPassword("Type In your Password");
    window.passwordState.Forget();
    window.setTxtoutfolder("");
    window.setTxtoutfile("");
    window.Bar2Hide();
    for (ActionText box :
         {ActionText::txtLoad_msg, ActionText::txtLoad_Url, ActionText::txtExit_Msg, ActionText::txtExit_Url})
        window.setActionText(box, "");
    for (ActionOption option : {ActionOption::onLoad_msg, ActionOption::onLoad_Url, ActionOption::OnExit_msg,
                                ActionOption::onExit_url})
        window.setOptionValue(option, false);
}

SaveAnswer SaveQuestion(ProjectWindow& window, const platform::Version& version) {
    if (platform::desktop().MsgBox(window.DialogOwner(), "You want to save your project ?",
                                   platform::MsgButtons::YesNo, platform::MsgIcon::None,
                                   "Save Project") != platform::MsgResult::Yes)
        return SaveAnswer::EndAtOnce;
    return SaveProject(window, version) ? SaveAnswer::Saved : SaveAnswer::NotSaved;
}

} // namespace ProjectFile

namespace ModMain {

bool FileHasData(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

} // namespace ModMain
