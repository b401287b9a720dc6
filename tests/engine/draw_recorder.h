// Test helpers for drawing code: a renderer that records what it is asked to
// draw, small PNG files written on the fly, and a scratch folder on the
// search path.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/base/file_utils.h"
#include "engine/platform/renderer.h"
#include "engine/scene/texture.h"

namespace perch_test {

// Draw calls append to these lists in call order and paint nothing, so a test can pass the
// renderer to a visit and read back what was asked for. Passes run without beginFrame() add to the
// earlier ones, so the test then has to call clear() itself.
class RecordingRenderer : public eng::Renderer {
public:
    struct Quad {
        std::string texture;
        eng::Rect src;
        eng::Vec2 bl, br, tr, tl;
        eng::Color4F color;
        eng::BlendMode blend;
        std::optional<eng::Rect> clip;  // the renderer's clip when it was drawn
        // The mean of the four corners, which stays right when the quad is rotated, where a centre
        // taken from two edges would need more care.
        eng::Vec2 centre() const { return (bl + br + tr + tl) * 0.25f; }
    };
    struct Fill {
        eng::Rect rect;
        eng::Color4F color;
    };
    void beginFrame(eng::Size) override { clear(); }
    void endFrame() override {}
    void drawTexturedQuad(eng::Texture& t, const eng::Rect& src, eng::Vec2 bl, eng::Vec2 br,
                          eng::Vec2 tr, eng::Vec2 tl, eng::Color4F c, eng::BlendMode b) override {
        // Keeps the texture's name instead of a reference, so a record stays readable after the
        // texture is gone. The clip is copied as it stands now; a later setClip() doesn't change
        // quads already recorded.
        quads.push_back({t.getName(), src, bl, br, tr, tl, c, b, clip});
    }
    void fillRect(const eng::Rect& r, eng::Color4F c) override { fills.push_back({r, c}); }
    // A null pointer means no clipping. Otherwise the rectangle is copied, so the caller's may go
    // out of scope.
    void setClip(const eng::Rect* r) override {
        clip = r ? std::optional<eng::Rect>(*r) : std::nullopt;
    }
    std::optional<eng::Rect> clip;
    // The clip is left alone, since it is renderer state and not a recorded draw.
    void clear() {
        quads.clear();
        fills.clear();
    }
    std::vector<Quad> quads;
    std::vector<Fill> fills;
};

// Writes an uncompressed RGBA PNG (stored deflate blocks) of one colour.
inline void writePng(const std::string& path, int w, int h, uint32_t rgba = 0xffffffffu) {
    // CRC-32 worked out bit by bit. 0u - (c & 1u) is all ones for a set low bit and zero
    // otherwise, so the polynomial is mixed in without a branch.
    auto crc = [](const std::vector<uint8_t>& d) {
        uint32_t c = 0xffffffffu;
        for (uint8_t b : d) {
            c ^= b;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
        }
        return c ^ 0xffffffffu;
    };
    // PNG numbers are stored highest byte first: 100 becomes 00 00 00 64 in hex.
    auto be32 = [](std::vector<uint8_t>& v, uint32_t x) {
        for (int s = 24; s >= 0; s -= 8) v.push_back(static_cast<uint8_t>(x >> s));
    };
    std::vector<uint8_t> raw;
    for (int y = 0; y < h; ++y) {
        // A PNG row starts with a filter byte, 0 for unfiltered. A 100 x 40 image therefore takes
        // 40 * (1 + 400) = 16040 raw bytes.
        raw.push_back(0);
        for (int x = 0; x < w; ++x)
            for (int s = 24; s >= 0; s -= 8) raw.push_back(static_cast<uint8_t>(rgba >> s));
    }
    std::vector<uint8_t> z{0x78, 0x01};
    // Adler-32 over the unpacked bytes; a starts at 1, and reducing at every step keeps both sums
    // far from overflow.
    uint32_t a = 1, b = 0;
    for (uint8_t c : raw) {
        a = (a + c) % 65521u;
        b = (b + a) % 65521u;
    }
    // A stored block has a 16-bit length, so the data is cut at 65535 bytes: 80200 bytes give
    // blocks of 65535 and 14665. The off == 0 test lets empty data still produce one final block,
    // which the break below then ends.
    for (size_t off = 0; off < raw.size() || off == 0; off += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - off);
        // 1 marks the last block, with the type bits left at 0 for stored. The length and its
        // complement follow low byte first, unlike the PNG fields.
        z.push_back(off + n >= raw.size() ? 1 : 0);
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(off), raw.begin() + static_cast<long>(off + n));
        if (raw.empty()) break;
    }
    be32(z, (b << 16) | a);
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    // The length field counts the data alone, but the checksum covers the type as well, hence the
    // joined copy.
    auto chunk = [&](const char* type, const std::vector<uint8_t>& data) {
        be32(out, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> td(type, type + 4);
        td.insert(td.end(), data.begin(), data.end());
        out.insert(out.end(), td.begin(), td.end());
        be32(out, crc(td));
    };
    std::vector<uint8_t> ihdr;
    be32(ihdr, static_cast<uint32_t>(w));
    be32(ihdr, static_cast<uint32_t>(h));
    // 8 bits per channel, colour type 6 (RGBA), then the standard compression and filter methods
    // and no interlacing.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", z);
    chunk("IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
}

// A fresh folder, put first on the search path (HeadlessEnv must exist already).
class ScratchDir {
public:
    explicit ScratchDir(const std::string& tag) {
        // The process id keeps test programs running side by side apart. Two live folders with the
        // same tag in one process would share a path, and the second would empty the first.
        dir_ = std::filesystem::temp_directory_path() /
               ("perch_" + tag + "_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        auto paths = eng::FileUtils::getInstance()->getSearchPaths();
        paths.insert(paths.begin(), dir_.string());
        eng::FileUtils::getInstance()->setSearchPaths(paths);
    }
    ~ScratchDir() { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void write(const std::string& name, const std::string& text) const {
        // Binary mode and an explicit size write the text byte for byte, with no newline
        // translation and no stop at a zero byte.
        FILE* f = std::fopen(path(name).c_str(), "wb");
        if (!f) return;
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    void png(const std::string& name, int w, int h, uint32_t rgba = 0xffffffffu) const {
        writePng(path(name), w, h, rgba);
    }

private:
    std::filesystem::path dir_;
};

}  // namespace perch_test
