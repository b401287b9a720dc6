// Images decoded once and shared through the texture cache. Pixels stay on
// the CPU side; a renderer uploads them on first draw.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace eng {

class Texture {
public:
    Texture(std::string name, int width, int height, std::vector<uint8_t> rgba);
    ~Texture();

    const std::string& getName() const { return name_; }
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Straight (not premultiplied) RGBA, rows from the top.
    const std::vector<uint8_t>& rgba() const { return rgba_; }
    // True when every pixel has alpha 255 (lets renderers copy instead of blend).
    bool isOpaque() const;

    // Renderer-owned upload of this texture (opaque to everyone else).
    void* backendHandle = nullptr;
    void (*releaseBackendHandle)(void*) = nullptr;

private:
    std::string name_;
    int width_;
    int height_;
    std::vector<uint8_t> rgba_;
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
    void removeAllTextures();

private:
    std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;
    std::unordered_map<std::string, bool> reportedMissing_;
};

}  // namespace eng
