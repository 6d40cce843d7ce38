// The resource index of an e-book as the res scheme uses it: how long the index takes to build at
// 10,000 and 100,000 resources, and what one lookup costs at 100 and at 100,000 resources, both
// through the index alone and through the cache the scheme handler opens resources with.
//   wd_bench_res_lookup <template> [pairs]
// Pairs are interleaved (the order turns each pair); each figure is the median of the pair ratios.
#include "exe_resources.h"
#include "resource_index_cache.h"

#include <QIODevice>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string makeBook(const std::string& folder, const std::string& templatePath, int resources) {
    const std::string path = folder + "/book" + std::to_string(resources) + ".exe";
    std::filesystem::copy_file(templatePath, path, std::filesystem::copy_options::overwrite_existing);
    platform::ResourceUpdate* update = platform::BeginUpdateResource(path, false);
    bool ok = update != nullptr;
    const std::string data(64, 'x');
    for (int i = 0; ok && i < resources; ++i)
        ok = platform::UpdateResource(update, platform::ResId::Number(2110),
                                      platform::ResId::Text("PAGE" + std::to_string(i) + ".HTM"), 1033, data.data(),
                                      data.size());
    if (!ok || !platform::EndUpdateResource(update, false)) {
        std::fprintf(stderr, "cannot make %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

// Names to look up, in another case than stored, spread over the whole index.
std::vector<platform::ResId> lookups(int resources, int count) {
    std::mt19937 random(7);
    std::vector<platform::ResId> names;
    for (int i = 0; i < count; ++i)
        names.push_back(platform::ResId::Text("page" + std::to_string(random() % resources) + ".htm"));
    return names;
}

double perFind(const platform::ResourceIndex& index, const std::vector<platform::ResId>& names) {
    const auto start = Clock::now();
    std::size_t found = 0;
    for (const auto& name : names)
        found += index.find(platform::ResId::Number(2110), name) != nullptr;
    const double took = secondsSince(start);
    if (found != names.size()) {
        std::fprintf(stderr, "a lookup failed\n");
        std::exit(1);
    }
    return took / static_cast<double>(names.size());
}

double perOpen(browser::ResourceIndexCache& cache, const std::string& book, const std::vector<platform::ResId>& names) {
    const auto start = Clock::now();
    for (const auto& name : names)
        if (!cache.OpenResource(book, platform::ResId::Number(2110), name)) {
            std::fprintf(stderr, "a resource did not open\n");
            std::exit(1);
        }
    return secondsSince(start) / static_cast<double>(names.size());
}

double loadSeconds(const std::string& book) {
    const auto start = Clock::now();
    const auto index = platform::ResourceIndex::Load(book);
    const double took = secondsSince(start);
    if (!index) {
        std::fprintf(stderr, "cannot read the index of %s\n", book.c_str());
        std::exit(1);
    }
    return took;
}

struct Summary {
    double median, min, max;
};
Summary summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return {n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.front(), values.back()};
}

// Interleaved pairs of a(), b(); prints the median ratio a/b with its range, and the medians of both.
template <class A, class B>
void compare(const char* label, const char* unit, double scale, double goal, int pairs, A a, B b) {
    std::vector<double> as, bs, ratios;
    for (int i = 0; i < pairs; ++i) {
        double x = 0, y = 0;
        if (i % 2 == 0) {
            x = a();
            y = b();
        } else {
            y = b();
            x = a();
        }
        as.push_back(x);
        bs.push_back(y);
        ratios.push_back(x / y);
    }
    const Summary r = summarise(ratios), sa = summarise(as), sb = summarise(bs);
    const std::string against = goal > 0 ? ", goal <= " + std::to_string(static_cast<int>(goal)) : "";
    std::printf("%s: %.3f (min %.3f, max %.3f)%s; medians %.2f against %.2f %s\n", label, r.median, r.min, r.max,
                against.c_str(), sa.median * scale, sb.median * scale, unit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <template> [pairs]\n", argv[0]);
        return 2;
    }
    const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    QTemporaryDir folder;
    const std::string root = folder.path().toStdString();
    const std::string book100 = makeBook(root, argv[1], 100);
    const std::string book10k = makeBook(root, argv[1], 10000);
    const std::string book100k = makeBook(root, argv[1], 100000);
    std::printf("%d pairs, interleaved\n", pairs);

    compare("index build, 100,000 / 10,000 resources", "ms", 1e3, 12, pairs, [&] { return loadSeconds(book100k); },
            [&] { return loadSeconds(book10k); });

    const auto index100 = platform::ResourceIndex::Load(book100);
    const auto index100k = platform::ResourceIndex::Load(book100k);
    const auto names100 = lookups(100, 200000);
    const auto names100k = lookups(100000, 200000);
    compare("index lookup, 100,000 / 100 resources", "ns each", 1e9, 2, pairs,
            [&] { return perFind(*index100k, names100k); }, [&] { return perFind(*index100, names100); });
    // The same 100 names in both: what is left of the figure above is the cost of reaching a large
    // index's memory, not work that grows with it.
    compare("index lookup of the same 100 names, 100,000 / 100 resources", "ns each", 1e9, 0, pairs,
            [&] { return perFind(*index100k, names100); }, [&] { return perFind(*index100, names100); });

    browser::ResourceIndexCache cache;
    const auto opens100 = lookups(100, 20000);
    const auto opens100k = lookups(100000, 20000);
    perOpen(cache, book100, opens100);
    perOpen(cache, book100k, opens100k);
    compare("opening a resource through the cache, 100,000 / 100 resources", "us each", 1e6, 2, pairs,
            [&] { return perOpen(cache, book100k, opens100k); }, [&] { return perOpen(cache, book100, opens100); });
    if (cache.loads() != 2)
        std::printf("note: the cache read an index %d times for two e-books\n", cache.loads());

    // What the scheme handler's first request costs at start-up: the index read into a fresh cache.
    std::vector<double> first;
    for (int i = 0; i < pairs; ++i) {
        browser::ResourceIndexCache fresh;
        const auto start = Clock::now();
        if (!fresh.OpenResource(book100k, platform::ResId::Number(2110), platform::ResId::Text("page0.htm")))
            return 1;
        first.push_back(secondsSince(start));
    }
    const Summary f = summarise(first);
    std::printf("first request on 100,000 resources (index read): %.1f ms (min %.1f, max %.1f)\n", f.median * 1e3,
                f.min * 1e3, f.max * 1e3);
    return 0;
}
