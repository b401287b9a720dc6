#include "engine/scene/texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

#include "engine/base/file_utils.h"
#include "engine/base/log.h"

namespace eng {

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> rgba)
    : name_(std::move(name)), width_(width), height_(height), rgba_(std::move(rgba)) {}

Texture::~Texture() {
    if (backendHandle && releaseBackendHandle) releaseBackendHandle(backendHandle);
}

bool Texture::isOpaque() const {
    if (opaque_ < 0) {
        opaque_ = 1;
        for (size_t i = 3; i < rgba_.size(); i += 4)
            if (rgba_[i] != 255) {
                opaque_ = 0;
                break;
            }
    }
    return opaque_ == 1;
}

TextureCache* TextureCache::getInstance() {
    static TextureCache cache;
    return &cache;
}

namespace {

// Decodes with SDL_image into straight RGBA bytes, rows from the top. Needs no
// video subsystem, so headless tests see real image sizes.
std::shared_ptr<Texture> decode(const std::string& name, const std::string& path) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return nullptr;
    int w = rgba->w, h = rgba->h;
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
    SDL_LockSurface(rgba);
    for (int y = 0; y < h; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * w * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch,
                    static_cast<size_t>(w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return std::make_shared<Texture>(name, w, h, std::move(pixels));
}

}  // namespace

std::shared_ptr<Texture> TextureCache::addImage(const std::string& fileName) {
    auto it = cache_.find(fileName);
    if (it != cache_.end()) return it->second;
    std::string path = FileUtils::getInstance()->fullPathForFilename(fileName);
    std::shared_ptr<Texture> tex;
    if (!path.empty()) tex = decode(fileName, path);
    if (!tex) {
        if (!reportedMissing_[fileName]) {
            reportedMissing_[fileName] = true;
            if (path.empty())
                log("image not found: \"%s\"", fileName.c_str());
            else
                log("image cannot be decoded: \"%s\" (%s)", fileName.c_str(), IMG_GetError());
        }
        return nullptr;
    }
    cache_[fileName] = tex;
    return tex;
}

bool savePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
        log("cannot write \"%s\": bad image size", path.c_str());
        return false;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width,
                                                        height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    if (!ok) log("cannot write \"%s\": %s", path.c_str(), IMG_GetError());
    return ok;
}

void TextureCache::removeAllTextures() {
    cache_.clear();
    reportedMissing_.clear();
}

}  // namespace eng
