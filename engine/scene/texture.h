// Images decoded once and shared through the texture cache. Pixels stay on
// the CPU side; a renderer uploads them on first draw.
//
// A PNG takes its size from its header when it is added, and its pixels are
// decoded only when they are first needed: a run that never draws (a test, the
// level bot, a replay) decodes nothing, and the textures a frame is about to
// draw are decoded several at a time (TextureCache::decodePending).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class Texture {
public:
    Texture(std::string name, int width, int height, std::vector<uint8_t> rgba);
    // A texture of the image file at `path`, of the size its header gives,
    // decoded on first use.
    Texture(std::string name, int width, int height, std::string path);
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
    std::string path_;  // "" once decoded, or for pixels given at creation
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

    // The texture of an image file found through the search paths; null for a
    // missing or undecodable file, with one log line naming it (once per name).
    std::shared_ptr<Texture> addImage(const std::string& fileName);
    // Decodes every cached texture not decoded yet, on several threads when
    // the machine has them.
    void decodePending();
    void removeAllTextures();

private:
    std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;
    std::unordered_map<std::string, bool> reportedMissing_;
};

}  // namespace eng
