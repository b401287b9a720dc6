/*
 * Brings in PNG pictures in two stages: adding one reads the file and takes its size from the
 * header, and its pixels are decoded only when something asks for them. The cache keeps one shared
 * texture per name, remembers failures as null entries and can later swap a texture's file for its
 * 2x twin. Pixels are reached through rgba(), which decodes under a mutex and then raises an
 * atomic flag, so several threads may decode at once. A swap clears that flag and the pixels, so
 * it must not overlap with decoding or with a reader of the pixels.
 */
#include "engine/scene/texture.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "engine/base/context.h"
#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/platform/image_codec.h"

namespace eng {

Texture::Texture(std::string name, int width, int height, std::vector<uint8_t> rgba)
    : name_(std::move(name)), width_(width), height_(height), decoded_(true), rgba_(std::move(rgba)) {}

Texture::Texture(std::string name, int width, int height, std::string png, int scale)
    : name_(std::move(name)), width_(width), height_(height), scale_(scale), png_(std::move(png)) {}

// The acquire pairs with the release store in rgba(): a thread that sees true also sees the
// finished rgba_, so it may read it without the lock.
bool Texture::isDecoded() const { return decoded_.load(std::memory_order_acquire); }

Size Texture::getContentSize() const {
    return Size(static_cast<float>(width_) / static_cast<float>(scale_),
                static_cast<float>(height_) / static_cast<float>(scale_));
}

const std::vector<uint8_t>& Texture::rgba() const {
    if (isDecoded()) return rgba_;
    std::lock_guard<std::mutex> lock(decode_);
    // Checked again under the lock, since another thread may have finished decoding while this one
    // waited.
    if (!isDecoded()) {
        std::string error;
        int w = 0, h = 0;
        std::vector<uint8_t> pixels;
        // The header's size has already been given out as the content size, so pixels of another
        // size count as a failure.
        if (platform::decodePng(png_, w, h, pixels, error) && w == width_ && h == height_) {
            rgba_ = std::move(pixels);
        } else {
            if (error.empty()) error = "its pixels do not match its header";
            log("image cannot be decoded: \"%s\" (%s)", name_.c_str(), error.c_str());
            // The buffer keeps its full size, so callers can index it as usual: a 2 x 3 picture
            // gives 24 zero bytes.
            rgba_.assign(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0);
        }
        png_.clear();
        png_.shrink_to_fit();
        // Stored last, and after a failure too, so a bad file is neither decoded nor logged again.
        decoded_.store(true, std::memory_order_release);
    }
    return rgba_;
}

// Empties the vector that rgba() returned by reference, so nobody may hold on to it across this
// call. The upload goes first because it shows the old pixels, and the opacity is unknown again
// until isOpaque() next scans.
void Texture::sharpen(std::string png, int width, int height, int scale) {
    std::lock_guard<std::mutex> lock(decode_);
    releaseUpload();
    width_ = width;
    height_ = height;
    scale_ = scale;
    png_ = std::move(png);
    rgba_.clear();
    rgba_.shrink_to_fit();
    opaque_ = -1;
    decoded_.store(false, std::memory_order_release);
}

void Texture::releaseUpload() {
    if (backendHandle && releaseBackendHandle) releaseBackendHandle(backendHandle);
    // Nulled so that a second call, such as the destructor's after sharpen(), does not release the
    // same handle twice.
    backendHandle = nullptr;
}

Texture::~Texture() { releaseUpload(); }

// Scans once and keeps the answer in opaque_ (-1 means not known yet). The first call decodes the
// picture if need be; alpha is the fourth byte of each pixel, hence the start at 3.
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

// The size a PNG file's header gives; false, with the reason, for anything
// that is not a PNG or whose size is none or beyond the limit.
bool pngSize(const std::string& png, int& width, int& height, std::string& why) {
    static const unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto* head = reinterpret_cast<const unsigned char*>(png.data());
    // 24 bytes reach just past the height: 8 of signature, 4 of chunk length, 4 of "IHDR", then
    // width at 16 and height at 20.
    if (png.size() < 24 || std::memcmp(head, kSignature, sizeof kSignature) != 0 ||
        std::memcmp(head + 12, "IHDR", 4) != 0) {
        why = "not a PNG file";
        return false;
    }
    // PNG numbers are big-endian: bytes 0, 0, 1, 128 give 256 + 128 = 384.
    auto be32 = [&](int at) {
        return (uint32_t{head[at]} << 24) | (uint32_t{head[at + 1]} << 16) | (uint32_t{head[at + 2]} << 8) |
               uint32_t{head[at + 3]};
    };
    const uint32_t w = be32(16), h = be32(20);
    const uint32_t most = kMaxPictureSide;
    // Compared while unsigned, so a huge value cannot turn negative in the cast to int below.
    if (w == 0 || h == 0 || w > most || h > most) {
        why = std::to_string(w) + " x " + std::to_string(h) + " pixels, beyond " +
              std::to_string(most) + " x " + std::to_string(most);
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

}  // namespace

bool TextureCache::decodePending() {
    std::vector<Texture*> pending;
    for (auto& [name, tex] : cache_)
        if (tex && !tex->isDecoded()) pending.push_back(tex.get());
    if (pending.empty()) return false;
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    const unsigned hw = 1;  // a browser build without threads
#else
    const unsigned hw = std::thread::hardware_concurrency();
#endif
    // Zero from hardware_concurrency() means unknown and counts as one. Three pictures on 16 cores
    // take 3 threads, 20 pictures on 4 cores take 4.
    const size_t threads = std::min<size_t>({pending.size(), hw == 0 ? 1 : hw, 8});
    if (threads <= 1) {
        for (Texture* t : pending) t->rgba();
        return true;
    }
    // Each thread takes the next index from this shared counter, so no picture is handed out twice
    // and a slow one does not hold up the rest.
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next.fetch_add(1)) < pending.size();) pending[i]->rgba();
    };
    std::vector<std::thread> helpers;
    // Starts at 1 because the calling thread does a share itself. The helpers use this function's
    // locals by reference, so they must be joined before it returns.
    for (size_t i = 1; i < threads; ++i) helpers.emplace_back(work);
    work();
    for (auto& t : helpers) t.join();
    return true;
}

TextureCache* TextureCache::getInstance() {
    return &inContext<TextureCache>();
}

std::string highScaleName(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    const size_t at = slash == std::string::npos ? 0 : slash + 1;
    return fileName.substr(0, at) + kHighScaleFolder + "/" + fileName.substr(at);
}

std::shared_ptr<Texture> TextureCache::addImage(const std::string& fileName) {
    return add(fileName, false);
}

std::shared_ptr<Texture> TextureCache::addImageIfAny(const std::string& fileName) {
    return add(fileName, true);
}

std::shared_ptr<Texture> TextureCache::add(const std::string& fileName, bool quietIfMissing) {
    auto it = cache_.find(fileName);
    if (it != cache_.end()) return it->second;
    // The null entry is made before the lookup, so every failure below leaves it behind for the
    // next call to find. A quiet miss counts too: a later addImage() of that name returns null
    // without a log line.
    std::shared_ptr<Texture>& tex = cache_[fileName];
    const FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(fileName);
    std::string png, why;
    int w = 0, h = 0;
    if (path.empty()) {
        const std::string kind = files->describeNonFileFor(fileName);
        if (!kind.empty())
            log("image cannot be read: \"%s\" (%s)", shownText(fileName).c_str(), kind.c_str());
        else if (!quietIfMissing)
            log("image not found: \"%s\"", shownText(fileName).c_str());
    } else if (readFile(path, filelimit::kPicture, png, &why) != ReadStatus::Ok) {
        log("image cannot be read: \"%s\" (%s)", shownText(fileName).c_str(), why.c_str());
    } else if (!pngSize(png, w, h, why)) {
        log("image cannot be decoded: \"%s\" (%s)", shownText(fileName).c_str(), why.c_str());
    } else {
        tex = std::make_shared<Texture>(fileName, w, h, std::move(png));
        if (artScale_ > 1) sharpen(*tex);
    }
    return tex;
}

void TextureCache::setArtScale(int scale) {
    scale = std::clamp(scale, 1, kHighScale);
    if (scale == artScale_) return;
    const bool raised = scale > artScale_;
    // Set before sharpenCached(), which compares each texture's scale with it.
    artScale_ = scale;
    if (raised) sharpenCached();
}

void TextureCache::sharpenCached() {
    // A picture whose twin was merely absent is not in highFailed_, so it is looked up again on
    // each call.
    for (auto& [name, tex] : cache_)
        if (tex && tex->getScale() < artScale_ && !highFailed_.count(name)) sharpen(*tex);
}

// The twin's size must be exactly the picture's at its scale: a stale or
// foreign file would otherwise change what the game's sizes are.
void TextureCache::sharpen(Texture& tex) {
    const std::string twin = highScaleName(tex.getName());
    const FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(twin);
    if (path.empty()) return;  // this picture has one size, or its set has not come yet
    std::string png, why;
    int w = 0, h = 0;
    // The content size is the same at either scale, so a 100 x 60 picture needs a twin of exactly
    // 200 x 120.
    const Size content = tex.getContentSize();
    const int wantW = static_cast<int>(content.width) * kHighScale;
    const int wantH = static_cast<int>(content.height) * kHighScale;
    if (readFile(path, filelimit::kPicture, png, &why) != ReadStatus::Ok) {
        log("image cannot be read: \"%s\" (%s)", shownText(twin).c_str(), why.c_str());
    } else if (!pngSize(png, w, h, why)) {
        log("image cannot be decoded: \"%s\" (%s)", shownText(twin).c_str(), why.c_str());
    } else if (w != wantW || h != wantH) {
        log("image \"%s\" is %d x %d pixels, not %d x %d (twice \"%s\"); the 1x picture is shown",
            shownText(twin).c_str(), w, h, wantW, wantH, shownText(tex.getName()).c_str());
    } else {
        tex.sharpen(std::move(png), w, h, kHighScale);
        return;
    }
    // A bad twin is told once: the picture keeps its 1x pixels for good.
    highFailed_.insert(tex.getName());
}

bool savePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // This text is logged when the size checks fail before the encoder runs.
    std::string error = "bad image size";
    if (width > 0 && height > 0 && rgba.size() >= static_cast<size_t>(width) * height * 4 &&
        platform::encodePngFile(path, width, height, rgba, error))
        return true;
    log("cannot write \"%s\": %s", path.c_str(), error.c_str());
    return false;
}

void TextureCache::removeAllTextures() {
    // Textures still held elsewhere live on, but adding the same name again makes a new one.
    cache_.clear();
    highFailed_.clear();
    artScale_ = 1;
}

}  // namespace eng
