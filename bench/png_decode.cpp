// How long the game's own decoder takes over a folder of PNGs: every file is
// decoded once per run, from the file as the game reads it, one after the
// other on one thread. It prints the median of the runs' totals, the median of
// each file over the runs for the slowest files, and the folder's PNG bytes.
//
//   bench_png_decode [DIR] [--runs R] [--top K] [--same-pixels-as DIR2]
//
// DIR defaults to the source tree's assets/ (31 runs, top 8). With
// --same-pixels-as it first checks that every PNG of DIR decodes to exactly
// the pixels of the file of the same name in DIR2, and of no other size, and
// exits with status 1 naming each file that does not.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/file_utils.h"
#include "engine/platform/image_codec.h"

namespace fs = std::filesystem;

namespace {

struct Decoded {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

bool decode(const fs::path& path, Decoded& out) {
    std::string png, error;
    if (eng::readFile(path.string(), eng::filelimit::kPicture, png, &error) !=
            eng::ReadStatus::Ok ||
        !eng::platform::decodePng(png, out.width, out.height, out.rgba, error)) {
        std::fprintf(stderr, "bench_png_decode: %s: %s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Counts the files of `dir` whose pixels differ from those of `reference`.
int comparePixels(const std::vector<fs::path>& files, const fs::path& reference) {
    int bad = 0;
    for (const fs::path& f : files) {
        Decoded a, b;
        const fs::path other = reference / f.filename();
        if (!decode(f, a) || !fs::exists(other) || !decode(other, b)) {
            std::printf("differs: %s (missing or not decodable)\n", f.filename().c_str());
            ++bad;
        } else if (a.width != b.width || a.height != b.height || a.rgba != b.rgba) {
            std::printf("differs: %s (%dx%d vs %dx%d)\n", f.filename().c_str(), a.width, a.height, b.width,
                        b.height);
            ++bad;
        }
    }
    std::printf("pixels: %zu files compared with %s, %d differ\n", files.size(), reference.c_str(), bad);
    return bad;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir = PERCH_ASSETS_DIR;
    fs::path reference;
    int runs = 31;
    size_t top = 8;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--runs" && hasValue) runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--top" && hasValue) top = static_cast<size_t>(std::max(0, std::atoi(argv[++i])));
        else if (a == "--same-pixels-as" && hasValue) reference = argv[++i];
        else if (!a.empty() && a[0] != '-') dir = a;
        else {
            std::fprintf(stderr, "usage: bench_png_decode [DIR] [--runs R] [--top K] [--same-pixels-as DIR2]\n");
            return 2;
        }
    }
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.is_regular_file() && e.path().extension() == ".png") files.push_back(e.path());
    if (ec || files.empty()) {
        std::fprintf(stderr, "bench_png_decode: no PNG files in %s\n", dir.c_str());
        return 2;
    }
    std::sort(files.begin(), files.end());
    if (!reference.empty() && comparePixels(files, reference) != 0) return 1;

    uintmax_t bytes = 0;
    for (const fs::path& f : files) bytes += fs::file_size(f);
    std::vector<std::vector<double>> perFile(files.size());
    std::vector<double> totals;
    Decoded d;
    for (int r = 0; r < runs; ++r) {
        double total = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            if (!decode(files[i], d)) return 1;
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            perFile[i].push_back(ms);
            total += ms;
        }
        totals.push_back(total);
    }
    std::vector<std::pair<double, size_t>> slowest;
    for (size_t i = 0; i < files.size(); ++i) slowest.emplace_back(median(perFile[i]), i);
    std::sort(slowest.rbegin(), slowest.rend());
    std::printf("%zu PNG files, %ju bytes, in %s\n", files.size(), bytes, dir.c_str());
    std::printf("median total of %d runs: %.2f ms\n", runs, median(totals));
    for (size_t k = 0; k < std::min(top, slowest.size()); ++k) {
        const fs::path& f = files[slowest[k].second];
        std::printf("  %8.3f ms  %8ju bytes  %s\n", slowest[k].first, fs::file_size(f), f.filename().c_str());
    }
    return 0;
}
