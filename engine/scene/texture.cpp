#include "engine/scene/texture.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <thread>

#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/platform/image_codec.h"

namespace eng {

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> rgba)
    : name_(std::move(name)), width_(width), height_(height), decoded_(true), rgba_(std::move(rgba)) {}

Texture::Texture(std::string name, int width, int height, std::string path)
    : name_(std::move(name)), width_(width), height_(height), path_(std::move(path)) {}

bool Texture::isDecoded() const { return decoded_.load(std::memory_order_acquire); }

const std::vector<uint8_t>& Texture::rgba() const {
    if (isDecoded()) return rgba_;
    std::call_once(decode_, [this] {
        std::string error;
        int w = 0, h = 0;
        std::vector<uint8_t> pixels;
        if (platform::decodeImageFile(path_, w, h, pixels, error) && w == width_ && h == height_) {
            rgba_ = std::move(pixels);
        } else {
            if (error.empty()) error = "its pixels do not match its header";
            log("image cannot be decoded: \"%s\" (%s)", name_.c_str(), error.c_str());
            rgba_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
        }
        decoded_.store(true, std::memory_order_release);
    });
    return rgba_;
}

Texture::~Texture() {
    if (backendHandle && releaseBackendHandle) releaseBackendHandle(backendHandle);
}

bool Texture::isOpaque() const {
    if (opaque_ < 0) {
        opaque_ = 1;
        const std::vector<uint8_t>& px = rgba();
        for (size_t i = 3; i < px.size(); i += 4)
            if (px[i] != 255) {
                opaque_ = 0;
                break;
            }
    }
    return opaque_ == 1;
}

namespace {

// The size a PNG file's header gives; false for anything that is not a PNG
// with a sane size (such a file is decoded at once instead).
bool pngSize(const std::string& path, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return false;
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(head, kSignature, sizeof kSignature) != 0 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    auto be32 = [&](int at) {
        return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) | (uint32_t{head[at + 2]} << 8) |
               uint32_t{head[at + 3]};
    };
    const uint32_t w = be32(16), h = be32(20);
    if (w == 0 || h == 0 || w > 16384 || h > 16384) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

void TextureCache::decodePending() {
    std::vector<Texture*> pending;
    for (auto& [name, tex] : cache_)
        if (!tex->isDecoded()) pending.push_back(tex.get());
    if (pending.empty()) return;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    const unsigned hw = 1;  // a browser build without threads
#else
    const unsigned hw = std::thread::hardware_concurrency();
#endif
    const size_t threads = std::min<size_t>({pending.size(), hw == 0 ? 1 : hw, 8});
    if (threads <= 1) {
        for (Texture* t : pending) t->rgba();
        return;
    }
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < pending.size();) pending[i]->rgba();
    };
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (auto& t : helpers) t.join();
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
    if (!path.empty() && pngSize(path, w, h))
        tex = std::make_shared<Texture>(fileName, w, h, path);
    else if (!path.empty() && platform::decodeImageFile(path, w, h, rgba, error))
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
