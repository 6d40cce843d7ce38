// The builder's temporary files: a builder killed while it writes leaves nothing that the next
// write in the folder does not take away, and only files of ended processes of this user go.
#include "output_file.h"
#include "own_temp_files.h"

#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(folder))
        names.push_back(item.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs `step` in a child process that then waits to be killed; the child's pid once the step is
// done (0 when it failed or did not finish within a minute). The child is killed on return.
pid_t KillAfter(const std::function<bool()>& step) {
    int ready[2];
    if (::pipe(ready) != 0)
        return 0;
    const pid_t child = ::fork();
    if (child < 0)
        return 0;
    if (child == 0) {
        const char done = step() ? 'y' : 'n';
        (void)!::write(ready[1], &done, 1);
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    pollfd wait{ready[0], POLLIN, 0};
    char done = 0;
    const bool finished = ::poll(&wait, 1, 60000) == 1 && ::read(ready[0], &done, 1) == 1;
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    return finished && done == 'y' ? child : 0;
}

// The first step of a build, and nothing after: the file being written stays open, as it would at a kill.
bool CopyAndStop(const std::string& ebook) {
    auto* output = new ModMain::OutputFile(ebook); // never ended: the process is killed while it writes
    std::string error;
    return output->CopyFrom(WD_TINY_PROGRAM, error);
}

TEST(OwnTempFiles, AKilledBuildLeavesNothingOnceTheFolderIsWrittenAgain) {
    const struct {
        const char* what;
        bool refuseUnnamed;
        bool leavesAName; // before the next write
        std::function<bool(const std::string& ebook)> step;
    } cases[] = {
        {"killed after copying into an unnamed file", false, false,
         [](const std::string& ebook) { return CopyAndStop(ebook); }},
        {"killed after copying, where files cannot be unnamed", true, true,
         [](const std::string& ebook) { return CopyAndStop(ebook); }},
        {"killed between naming the file and the rename", false, true,
         [](const std::string& ebook) {
             const std::string folder = fs::path(ebook).parent_path().string();
             const int fd = OwnTempFiles::OpenUnnamed(folder, 0600);
             std::string named;
             return fd >= 0 && ::write(fd, "partial", 7) == 7 &&
                    OwnTempFiles::LinkNamed(fd, folder, "book.exe", named);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const std::string folder = temp.path().toStdString();
        const std::string ebook = folder + "/book.exe";
        std::ofstream(ebook) << "an earlier e-book";

        const pid_t killed = KillAfter([&] {
            OwnTempFiles::RefuseUnnamedFiles(c.refuseUnnamed);
            return c.step(ebook);
        });
        ASSERT_NE(killed, 0) << "the child did not get through its step";
        const std::vector<std::string> left = NamesIn(folder);
        if (c.leavesAName) {
            ASSERT_EQ(left.size(), 2u);
            OwnTempFiles::Owner owner;
            EXPECT_TRUE(OwnTempFiles::IsOwnName(left[0], &owner)) << left[0];
            EXPECT_EQ(owner.pid, killed);
        } else {
            EXPECT_EQ(left, std::vector<std::string>{"book.exe"});
        }

        // The next build into the folder.
        ModMain::OutputFile next(ebook);
        std::string error;
        ASSERT_TRUE(next.CopyFrom(WD_TINY_PROGRAM, error)) << error;
        EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"book.exe"});
        EXPECT_EQ(ReadAll(ebook), "an earlier e-book");
    }
}

TEST(OwnTempFiles, WithoutUnnamedFilesABuildStillCommitsAndLeavesOnlyItsEbook) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string folder = temp.path().toStdString();
    OwnTempFiles::RefuseUnnamedFiles(true);
    for (int build = 0; build < 2; ++build) { // a new file, then one over an earlier e-book
        SCOPED_TRACE(build);
        ModMain::OutputFile output(folder + "/book.exe");
        std::string error;
        ASSERT_TRUE(output.CopyFrom(WD_TINY_PROGRAM, error)) << error;
        OwnTempFiles::Owner owner;
        EXPECT_TRUE(OwnTempFiles::IsOwnName(fs::path(output.path()).filename().string(), &owner));
        EXPECT_EQ(owner.pid, ::getpid());
        ASSERT_TRUE(output.Commit(error)) << error;
        EXPECT_EQ(NamesIn(folder), std::vector<std::string>{"book.exe"});
        EXPECT_EQ(ReadAll(folder + "/book.exe"), ReadAll(WD_TINY_PROGRAM));
    }
    OwnTempFiles::RefuseUnnamedFiles(false);
}

// The start time in a name of this process's naming, read back from a file the process made.
unsigned long long OwnStart(const std::string& folder) {
    std::string path;
    const int fd = OwnTempFiles::CreateNamed(folder, "probe", 0600, path);
    ::close(fd);
    OwnTempFiles::Owner owner;
    OwnTempFiles::IsOwnName(fs::path(path).filename().string(), &owner);
    ::unlink(path.c_str());
    return owner.start;
}

TEST(OwnTempFiles, OnlyFilesOfEndedProcessesOfThisUserAreRemoved) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const std::string folder = temp.path().toStdString();
    const std::string self = std::to_string(::getpid());
    const unsigned long long start = OwnStart(folder);
    ASSERT_NE(start, 0u);

    // A child that has ended and been reaped, and one that has ended and not yet been reaped.
    const pid_t reaped = ::fork();
    if (reaped == 0)
        ::_exit(0);
    ::waitpid(reaped, nullptr, 0);
    const pid_t zombie = ::fork();
    if (zombie == 0)
        ::_exit(0);
    // A running child that made a file of its own.
    const pid_t running = ::fork();
    if (running == 0) {
        std::string path;
        ::close(OwnTempFiles::CreateNamed(folder, "running.pgw", 0600, path));
        for (;;)
            ::pause();
    }
    std::string runningsFile;
    for (int tries = 0; tries < 6000 && runningsFile.empty(); ++tries) {
        for (const std::string& name : NamesIn(folder))
            if (name.rfind(".running.pgw", 0) == 0)
                runningsFile = name;
        if (runningsFile.empty())
            ::usleep(10000);
    }
    ASSERT_FALSE(runningsFile.empty());
    siginfo_t ended{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(zombie), &ended, WEXITED | WNOWAIT), 0); // still a zombie

    std::string ownFile;
    ::close(OwnTempFiles::CreateNamed(folder, "mine.exe", 0600, ownFile));
    const std::string ownName = fs::path(ownFile).filename().string();
    const std::string tick = "." + std::to_string(start) + ".0";
    const struct {
        std::string name;
        bool removed;
    } files[] = {
        {".book.exe.wd-tmp." + std::to_string(reaped) + ".1.0", true},
        {".book.exe.wd-tmp." + std::to_string(zombie) + ".1.0", true},
        {".old.exe.wd-tmp." + self + "." + std::to_string(start + 1) + ".0", true}, // the pid used again
        {".odd.wd-tmp.name.wd-tmp." + std::to_string(reaped) + tick, true},
        {ownName, false},
        {runningsFile, false},
        {".book.exe.4194000-0", false}, // not of this naming
        {"book.exe.wd-tmp." + std::to_string(reaped) + tick, false},
        {".book.exe.wd-tmp." + std::to_string(reaped) + ".1", false},
        {".book.exe.wd-tmp.x" + std::to_string(reaped) + tick, false},
        {".book.exe.wd-tmp." + std::to_string(reaped) + tick + "x", false},
        {".wd-tmp." + std::to_string(reaped) + tick, false},
        {"index.htm", false},
    };
    for (const auto& file : files)
        if (!fs::exists(folder + "/" + file.name))
            std::ofstream(folder + "/" + file.name) << "x";
    const std::string dirName = ".dir.wd-tmp." + std::to_string(reaped) + tick;
    const std::string linkName = ".link.wd-tmp." + std::to_string(reaped) + tick;
    fs::create_directory(folder + "/" + dirName);
    fs::create_symlink("index.htm", folder + "/" + linkName);
    const std::string othersName = ".others.wd-tmp." + std::to_string(reaped) + tick;
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        std::ofstream(folder + "/" + othersName) << "x";
        ASSERT_EQ(::chown((folder + "/" + othersName).c_str(), 65534, 65534), 0);
    }

    int expectedRemoved = 0;
    for (const auto& file : files)
        expectedRemoved += file.removed ? 1 : 0;
    EXPECT_EQ(OwnTempFiles::RemoveLeftovers(folder), expectedRemoved);
    for (const auto& file : files)
        EXPECT_EQ(fs::exists(folder + "/" + file.name), !file.removed) << file.name;
    EXPECT_TRUE(fs::is_directory(folder + "/" + dirName));
    EXPECT_TRUE(fs::is_symlink(folder + "/" + linkName));
    EXPECT_TRUE(fs::exists(folder + "/index.htm"));
    if (asRoot) {
        EXPECT_TRUE(fs::exists(folder + "/" + othersName));
    }

    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    ::waitpid(zombie, nullptr, 0);
    EXPECT_EQ(OwnTempFiles::RemoveLeftovers(folder), 1); // the running child's, now that it has ended
    EXPECT_FALSE(fs::exists(folder + "/" + runningsFile));
    ::unlink(ownFile.c_str());
}

} // namespace
