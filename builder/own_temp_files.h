#pragma once
// Temporary files that the builder writes beside a file before it takes the file's place. Where the
// file system allows, such a file has no name until it is complete, so a killed builder leaves
// nothing behind. Otherwise, and for the moment between giving it a name and the rename, it has a
// hidden name that tells which process made it:
//     "." + stem + ".wd-tmp." + pid + "." + the process's start time + "." + a number
// A file of that naming whose process has ended is a leftover of a killed builder; RemoveLeftovers
// takes such files away the next time the folder is written.
#include <string>
#include <sys/types.h>

namespace OwnTempFiles {

struct Owner {
    pid_t pid = 0;
    unsigned long long start = 0; // clock ticks after boot, as the kernel counts them; 0 when unknown
};

// A new file without a name in the folder, open for reading and writing (close-on-exec); -1 with
// errno when the file system refuses.
int OpenUnnamed(const std::string& folder, mode_t mode);
// A new file of this process's naming in the folder, open for reading and writing (close-on-exec);
// its path in `path`. -1 with errno.
int CreateNamed(const std::string& folder, const std::string& stem, mode_t mode, std::string& path);
// A new file in the folder, open for reading and writing (close-on-exec): without a name where the
// file system allows it and /proc reaches it by its descriptor, else of this process's naming. A path
// that opens it in `path`; its name in `named` where it has one, else that is empty. -1 with errno
// when the folder refuses both.
int OpenBeside(const std::string& folder, const std::string& stem, mode_t mode, std::string& path,
               std::string& named);
// Gives a file opened by OpenUnnamed a name of this process's naming; its path in `path`. False
// with errno.
bool LinkNamed(int fd, const std::string& folder, const std::string& stem, std::string& path);

// True when a file name (without folder) is of this naming; its maker in `owner`.
bool IsOwnName(const std::string& name, Owner* owner = nullptr);
// True while the process that made a file of this naming runs.
bool OwnerRuns(const Owner& owner);
// Removes from the folder the files of this naming that belong to this user and whose process has
// ended; the number removed. Files of running builders, other users' files and anything that is not
// an ordinary file stay.
int RemoveLeftovers(const std::string& folder);

// For tests: OpenUnnamed fails with EOPNOTSUPP, as on a file system without unnamed files.
void RefuseUnnamedFiles(bool refuse);

} // namespace OwnTempFiles
