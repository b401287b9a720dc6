// Images decoded once and shared through the texture cache. Pixels stay on
// the CPU side; a renderer uploads them on first draw.
//
// A picture is a PNG file. It is read once, when it is added, and takes its
// size from its header, which must say at most kMaxPictureSide on each side;
// its pixels are decoded only when they are first needed: a run that never
// draws (a test, the level bot, a replay) decodes nothing, and the textures a
// frame is about to draw are decoded several at a time
// (TextureCache::decodePending).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

// Far beyond the game's biggest picture (768 x 1024), and small enough that
// decoding one cannot take more than 64 MB.
inline constexpr int kMaxPictureSide = 4096;

class Texture {
public:
    Texture(std::string name, int width, int height, std::vector<uint8_t> rgba);
    // A texture of the PNG file held in `png`, of the size its header gives,
    // decoded on first use.
    Texture(std::string name, int width, int height, std::string png);
    ~Texture();

    const std::string& getName() const { return name_; }
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Straight (not premultiplied) RGBA, rows from the top. A file that turns
    // out not to decode gives transparent pixels and one log line naming it.
    const std::vector<uint8_t>& rgba() const;
    bool isDecoded() const;
    // True when every pixel has alpha 255 (lets renderers copy instead of blend).
    bool isOpaque() const;

    // Renderer-owned upload of this texture (opaque to everyone else).
    void* backendHandle = nullptr;
    void (*releaseBackendHandle)(void*) = nullptr;

private:
    std::string name_;
    int width_;
    int height_;
    mutable std::string png_;  // the file; emptied once decoded, "" for pixels given at creation
    mutable std::once_flag decode_;
    mutable std::atomic<bool> decoded_{false};
    mutable std::vector<uint8_t> rgba_;
    mutable int opaque_ = -1;
};

// Writes straight RGBA pixels (rows from the top) as a PNG; false and a log
// line on failure.
bool savePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);

class TextureCache {
public:
    static TextureCache* getInstance();

    // The texture of a PNG file found through the search paths; null for a
    // missing, unreadable or oversized one, with one log line naming it. A
    // name is looked up and its file read once: a failure is remembered too.
    std::shared_ptr<Texture> addImage(const std::string& fileName);
    // Decodes every cached texture not decoded yet, on several threads when
    // the machine has them.
    void decodePending();
    void removeAllTextures();

private:
    std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;  // null: failed
};

}  // namespace eng
