// Times md5::DigestFileToHexStr and md5sum on one generated file, interleaved, and prints the median
// ratio (ours / md5sum). Usage: bench_md5 [file] [MiB, default 256] [runs, default 7]
#include "md5.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so md5sum runs with this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Writes `mebibytes` blocks of 1 MiB, each 131072 64-bit words. Truncates any existing file and
// throws if the stream failed at any point.
void WriteContentFile(const std::string& path, std::size_t mebibytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> block((1u << 20) / 8);
    // Fixed seed, so every run writes the same bytes. The state carries across blocks, so no two
    // MiB are alike.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    for (std::size_t m = 0; m < mebibytes; ++m) {
        for (auto& word : block) {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            word = state;
        }
        out.write(reinterpret_cast<const char*>(block.data()),
                  static_cast<std::streamsize>(block.size() * 8));
    }
    if (!out.good()) {
        throw std::runtime_error("cannot write " + path);
    }
}

// Runs md5sum on the file and gives its digest in upper case.
std::string RunMd5sum(const std::string& path) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes to the write end, and the child closes the read end it
    // inherited.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    std::string program = "md5sum";
    std::string argument = path;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t child = 0;
    // Searches PATH for md5sum. Failure comes back as an error number, not as -1.
    const int failed = posix_spawnp(&child, "md5sum", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (failed != 0) {
        ::close(pipeEnds[0]);
        throw std::runtime_error("cannot start md5sum");
    }
    std::string output;
    char chunk[256];
    ssize_t got = 0;
    while ((got = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0) {
        output.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // md5sum prints 32 hex digits, then the file name. A non-zero exit, a signal or shorter output
    // all count as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.size() < 32) {
        throw std::runtime_error("md5sum failed");
    }
    std::string digest = output.substr(0, 32);
    // Upper-cased so it compares directly with DigestFileToHexStr's string.
    for (char& c : digest) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return digest;
}

template <typename Work> double Seconds(Work&& work) {
    const auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    try {
        // With no arguments the file goes in TMPDIR, or /tmp, and its name carries the process id
        // so simultaneous runs do not share it. The MiB count matters only when generating.
        const bool generated = argc < 2;
        const std::string path = generated
                                     ? std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                                           "/wd-bench-md5-" + std::to_string(::getpid()) + ".bin"
                                     : argv[1];
        const std::size_t mebibytes = argc > 2 ? std::stoul(argv[2]) : 256;
        const int runs = argc > 3 ? std::stoi(argv[3]) : 7;
        if (generated) {
            std::printf("writing %zu MiB to %s\n", mebibytes, path.c_str());
            WriteContentFile(path, mebibytes);
        }

        md5 digest;
        // Warm the page cache and check that both agree before timing anything.
        const std::string ours = digest.DigestFileToHexStr(path);
        const std::string theirs = RunMd5sum(path);
        if (ours != theirs) {
            std::fprintf(stderr, "digests differ: %s vs %s\n", ours.c_str(), theirs.c_str());
            return 1;
        }

        std::vector<double> ratios;
        for (int run = 0; run < runs; ++run) {
            double oursSeconds = 0;
            double theirsSeconds = 0;
            // md5sum's time includes starting the process and reading its output, while ours is a
            // call in this process.
            auto timeOurs = [&] { oursSeconds = Seconds([&] { digest.DigestFileToHexStr(path); }); };
            auto timeTheirs = [&] { theirsSeconds = Seconds([&] { RunMd5sum(path); }); };
            // Alternating who goes first gives neither side the benefit of a cache warmed by the
            // other every time.
            if (run % 2 == 0) {
                timeOurs();
                timeTheirs();
            } else {
                timeTheirs();
                timeOurs();
            }
            ratios.push_back(oursSeconds / theirsSeconds);
            std::printf("run %d: DigestFileToHexStr %.3f s, md5sum %.3f s, ratio %.3f\n", run + 1,
                        oursSeconds, theirsSeconds, ratios.back());
        }
        // After sorting, the middle element is taken. For 7 runs that is index 3; for an even
        // count it is the upper of the two middle ones.
        std::sort(ratios.begin(), ratios.end());
        std::printf("digest %s\nmedian ratio (DigestFileToHexStr / md5sum): %.3f\n", ours.c_str(),
                    ratios[ratios.size() / 2]);
        // Only a file this program wrote is deleted.
        if (generated) {
            std::remove(path.c_str());
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_md5: %s\n", error.what());
        return 1;
    }
}
