// A protected e-book made by the real build from a real template, damaged the ways files get damaged:
// cut short, a wrong start position or length, any one byte of its settings package changed. Each one
// shows that it is damaged and ends; none opens, with or without its password prompt.
#include "bag_package.h"
#include "build_engine.h"
#include "fake_build_window.h"
#include "md5.h"
#include "modmain.h"
#include "scripted_desktop.h"
#include "startup.h"
#include "startup_doubles.h"
#include "viewer_book.h"

#include <QDir>
#include <QFile>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using viewertest::FakeWindow;
using viewertest::Log;

// One change to the e-book's file: cut to a length, or bytes written at an offset.
struct Damage {
    std::string what;
    std::optional<std::uint64_t> cutTo;
    std::uint64_t at = 0;
    std::string bytes;
};

std::string Word(std::uint32_t value) {
    std::string bytes(4, '\0');
    std::memcpy(bytes.data(), &value, 4);
    return bytes;
}

class DamagedEbook : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new viewertest::Folder;
        const std::string content = folder_->File("content");
        QDir().mkpath(QString::fromStdString(content));
        FakeBuildWindow window;
        for (const char* name : {"index.htm", "page2.htm", "pic.png"}) {
            ASSERT_TRUE(QFile::copy(QStringLiteral(WD_FIXTURES_DIR "/book/") + name,
                                    QString::fromStdString(content + "/" + name)));
            window.files.push_back({name});
        }
        window.template_ = "stylist.tpl";
        window.path = content + "/";
        window.homepage = "index.htm";
        window.outfolder = folder_->path() + "/";
        window.outfile = "guide";
        window.title_ = "Harbour Lights";
        window.passprotect_ = true;
        window.password_ = "Tulip7";
        window.printing_ = 1;
        window.exitMsg = true;
        window.exitMsgText = "Goodbye";
        ModMain::ProjectFolder = window.path;
        testsupport::ScriptedDesktop desktop; // "test it?" is answered No
        const ModMain::BuildResult result = ModMain::BuildEbook(window, WD_BIN_DIR);
        ASSERT_TRUE(result.built);
        ASSERT_EQ(result.outputPath, Book());
        std::filesystem::copy_file(Book(), Pristine());
    }
    static void TearDownTestSuite() { delete folder_; }

    static std::string Book() { return folder_->File("guide.exe"); }
    static std::string Pristine() { return folder_->File("pristine.exe"); }

    std::vector<std::string> Start() {
        log.lines.clear();
        FakeWindow window(log, folder_->path(), "guide.exe");
        viewer::RunStartup(window, folder_->path(), "guide.exe");
        return log.lines;
    }

    // Applies the damage to the e-book, and takes it back afterwards.
    static void Apply(const Damage& damage) {
        if (damage.cutTo) {
            ASSERT_EQ(::truncate(Book().c_str(), static_cast<off_t>(*damage.cutTo)), 0);
            return;
        }
        const int fd = ::open(Book().c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, damage.bytes.data(), damage.bytes.size(), static_cast<off_t>(damage.at)),
                  static_cast<ssize_t>(damage.bytes.size()));
        ::close(fd);
    }
    static void Undo(const Damage& damage, const std::string& tail, std::uint64_t tailStart) {
        if (damage.cutTo) {
            std::filesystem::copy_file(Pristine(), Book(), std::filesystem::copy_options::overwrite_existing);
            return;
        }
        Apply({"", std::nullopt, damage.at, tail.substr(damage.at - tailStart, damage.bytes.size())});
    }

    static viewertest::Folder* folder_;
    Log log;
    viewertest::LoggingDesktop desktop{log};
    viewertest::LoggedEnd end{log};
};

viewertest::Folder* DamagedEbook::folder_ = nullptr;

TEST_F(DamagedEbook, EveryDamageEndsWithTheMessageAndOpensNothing) {
    const std::uint64_t size = std::filesystem::file_size(Book());
    const std::string whole = viewertest::ReadBytes(Book());
    std::uint32_t n = 0, c = 0;
    std::memcpy(&n, whole.data() + size - 4, 4);
    const std::uint64_t record = n - 1;
    std::memcpy(&c, whole.data() + record + 4, 4);
    const std::string tail = whole.substr(record);

    // Intact, it asks for its password first.
    const auto intact = Start();
    ASSERT_GE(intact.size(), 2u);
    EXPECT_EQ(intact[0], "print-disabled");
    EXPECT_EQ(intact[1], "login:" + md5().DigestStrToHexStr("Tulip7"));

    std::vector<Damage> damages;
    for (std::uint64_t cut : {std::uint64_t{1}, std::uint64_t{4}, std::uint64_t{5}, std::uint64_t{15},
                              std::uint64_t{c / 2}, size - record, size - record + 1000, size / 2})
        damages.push_back({"cut by " + std::to_string(cut), size - cut, 0, {}});
    for (std::uint32_t start : {0u, 1u, n - 1, n + 1, n + 12, static_cast<std::uint32_t>(size), 0x7FFFFFFFu,
                                0x80000000u, 0xFFFFFFFFu, static_cast<std::uint32_t>(size / 3)})
        damages.push_back({"start " + std::to_string(start), std::nullopt, size - 4, Word(start)});
    for (std::uint32_t length : {0u, 1u, c - 1, c + 1, c / 2, 0x7FFFFFFFu, 0xFFFFFFFFu})
        damages.push_back({"length " + std::to_string(length), std::nullopt, record + 4, Word(length)});
    for (std::uint64_t at = record; at < size; ++at) {
        for (unsigned mask : {0x01u, 0x80u}) {
            const char changed = static_cast<char>(static_cast<unsigned char>(whole[at]) ^ mask);
            damages.push_back(
                {"byte " + std::to_string(at - record) + " of the package ^ " + std::to_string(mask),
                 std::nullopt, at, std::string(1, changed)});
        }
    }

    // A change to a byte that no reader uses (the record's lower bound) leaves the book as it was,
    // password prompt first; any other change ends it with the message.
    const std::vector<std::string> damaged = {
        std::string("msgbox:Pagewright:") + viewer::kDamagedMessage + ":other", "end"};
    int unchanged = 0, opened = 0;
    for (const Damage& damage : damages) {
        Apply(damage);
        const auto lines = Start();
        Undo(damage, tail, record);
        if (lines == intact) {
            ++unchanged;
        } else if (lines != damaged) {
            ++opened;
            ADD_FAILURE() << damage.what << ": " << (lines.empty() ? "(nothing)" : lines.front());
        }
    }
    EXPECT_EQ(opened, 0) << "of " << damages.size() << " damaged e-books";
    EXPECT_LE(unchanged, 8) << "more than the four bytes of the lower bound, each changed twice";
    EXPECT_EQ(viewertest::ReadBytes(Book()), whole) << "the damages were not all taken back";
}

} // namespace
