// Begin-update-end cycles of one small resource each. The build stores all its content in one cycle; a
// cycle on its own must not cost more on a large file than on a small one. Every cycle reads the whole
// directory twice (the file is checked before it is changed and read back after), so the cost of a
// cycle grows with the number of resources already stored, and many cycles on one file grow faster.
// Usage: bench_resources [work folder]   (default: $TMPDIR or /tmp)
#include "exe_resources.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using platform::ResId;

std::string g_template;

double Seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void Fresh(const std::string& path) {
    std::filesystem::copy_file(g_template, path, std::filesystem::copy_options::overwrite_existing);
}

bool Cycle(const std::string& path, int number, const std::string& data) {
    platform::ResourceUpdate* h = platform::BeginUpdateResource(path, false);
    if (h == nullptr) {
        return false;
    }
    const bool ok = platform::UpdateResource(
        h, ResId::Number(2110), ResId::Text("FILE" + std::to_string(number)), 1033, data.data(), data.size());
    return platform::EndUpdateResource(h, !ok) && ok;
}

// Seconds for count cycles, starting after already cycles.
double Cycles(const std::string& path, int already, int count, const std::string& data) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (!Cycle(path, already + i, data)) {
            std::fprintf(stderr, "cycle %d failed\n", already + i);
            std::exit(1);
        }
    }
    return Seconds(start);
}

// The same bytes appended by plain open-write-close, the least any cycle can cost.
double PlainAppends(const std::string& path, int count, const std::string& data) {
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
        if (fd < 0 || ::write(fd, data.data(), data.size()) != static_cast<ssize_t>(data.size())) {
            std::exit(1);
        }
        ::close(fd);
    }
    return Seconds(start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    g_template = std::filesystem::read_symlink("/proc/self/exe"); // any ELF program serves
    const char* tmp = std::getenv("TMPDIR");
    // A folder of its own, so that two runs at once do not write into each other's files.
    std::string pattern = (argc > 1 ? std::string(argv[1]) : std::string(tmp ? tmp : "/tmp")) + "/wd-res-bench.XXXXXX";
    std::filesystem::create_directories(std::filesystem::path(pattern).parent_path());
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string folder = pattern;
    const std::string book = folder + "/book";
    const std::string kilobyte(1024, 'k');
    const int pairs = 5;

    // Count: 2,000 cycles against 200, fresh file each time; and the last 200 against the first 200. Each
    // cycle reads all that is stored, so many cycles take long: the counts are kept small.
    std::vector<double> countRatios;
    std::vector<double> tailRatios;
    std::vector<double> plainRatios;
    std::vector<double> perCycle;
    const std::string plain = folder + "/plain";
    for (int p = 0; p < pairs; ++p) {
        Fresh(book);
        const double small = Cycles(book, 0, 200, kilobyte);
        Fresh(book);
        const double first = Cycles(book, 0, 200, kilobyte);
        const double middle = Cycles(book, 200, 1600, kilobyte);
        const double last = Cycles(book, 1800, 200, kilobyte);
        countRatios.push_back((first + middle + last) / small);
        tailRatios.push_back(last / first);
        Fresh(plain);
        plainRatios.push_back(small / PlainAppends(plain, 200, kilobyte));
        perCycle.push_back(small / 200 * 1e6);
    }

    // Size: cycles on a file of 300 MB against a file of 1 MB, both with one big resource written first.
    const std::string big1(1u << 20, 'b');
    std::string big300(300u << 20, 'B');
    const std::string small1 = folder + "/book-1mb";
    const std::string large300 = folder + "/book-300mb";
    Fresh(small1);
    Fresh(large300);
    if (!Cycle(small1, 999999, big1) || !Cycle(large300, 999999, big300)) {
        std::fprintf(stderr, "setup failed\n");
        return 1;
    }
    big300.clear();
    big300.shrink_to_fit();
    std::vector<double> sizeRatios;
    for (int p = 0; p < pairs; ++p) {
        const double onSmall = Cycles(small1, 1000 * p, 500, kilobyte);
        const double onLarge = Cycles(large300, 1000 * p, 500, kilobyte);
        sizeRatios.push_back(onLarge / onSmall);
    }
    const auto index = platform::ResourceIndex::Load(book);
    std::printf("resources stored in the 2,000-cycle file: %zu\n", index ? index->entries().size() : 0);
    std::printf("2,000 cycles / 200 cycles (1 KB each), median of %d: %.2f (each cycle reads what is stored)\n", pairs,
                Median(countRatios));
    std::printf("last 200 / first 200 of 2,000 cycles, median: %.2f (likewise)\n", Median(tailRatios));
    std::printf("one cycle of 1 KB on up to 200 resources, median: %.1f microseconds\n", Median(perCycle));
    std::printf("200 cycles / 200 plain appends of the same bytes, median: %.2f\n", Median(plainRatios));
    std::printf("500 cycles on a 300 MB file / on a 1 MB file, median: %.2f, goal <= 1.1\n", Median(sizeRatios));
    std::filesystem::remove_all(folder);
    return 0;
}
