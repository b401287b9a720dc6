#include "engine/scene/texture.h"

#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/platform/image_codec.h"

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

std::shared_ptr<Texture> TextureCache::addImage(const std::string& fileName) {
    auto it = cache_.find(fileName);
    if (it != cache_.end()) return it->second;
    std::string path = FileUtils::getInstance()->fullPathForFilename(fileName);
    std::shared_ptr<Texture> tex;
    std::string error;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    if (!path.empty() && platform::decodeImageFile(path, w, h, rgba, error))
        tex = std::make_shared<Texture>(fileName, w, h, std::move(rgba));
    if (!tex) {
        if (!reportedMissing_[fileName]) {
            reportedMissing_[fileName] = true;
            if (path.empty())
                log("image not found: \"%s\"", fileName.c_str());
            else
                log("image cannot be decoded: \"%s\" (%s)", fileName.c_str(), error.c_str());
        }
        return nullptr;
    }
    cache_[fileName] = tex;
    return tex;
}

bool savePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    std::string error;
    if (platform::encodePngFile(path, width, height, rgba, error)) return true;
    log("cannot write \"%s\": %s", path.c_str(), error.c_str());
    return false;
}

void TextureCache::removeAllTextures() {
    cache_.clear();
    reportedMissing_.clear();
}

}  // namespace eng
