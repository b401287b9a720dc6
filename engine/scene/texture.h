// Images decoded once and shared through the texture cache. Pixels stay on
// the CPU side; a renderer uploads them on first draw.
//
// A picture is a PNG file. It is read once, when it is added, and takes its
// size from its header, which must say at most kMaxPictureSide on each side;
// its pixels are decoded only when they are first needed: a run that never
// draws (a test, the level bot, a replay) decodes nothing, and the textures a
// frame is about to draw are decoded several at a time
// (TextureCache::decodePending).
//
// A picture may come in two sets: its file ("box4.png", at one pixel per
// design unit: its size there is the game's) and a twin of twice the pixels
// each way in the folder "2x" beside it ("2x/box4.png"), for a screen that
// shows a design unit on more than kHighScaleAbove of its pixels. A texture
// knows the scale of the pixels it holds; its content size (pixels over
// scale) is the same in either set, so what is placed, touched and dumped
// never depends on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/base/types.h"

namespace eng {

// Far beyond the game's biggest picture (1536 x 2048 in its 2x set), and
// small enough that decoding one cannot take more than 64 MB.
inline constexpr int kMaxPictureSide = 4096;
// The 2x set's scale and its folder beside the 1x files.
inline constexpr int kHighScale = 2;
inline constexpr const char* kHighScaleFolder = "2x";
// Pictures shown at more than this many device pixels per design unit are
// drawn from the 2x set, where it has them.
inline constexpr float kHighScaleAbove = 1.2f;

class Texture {
public:
    Texture(std::string name, int width, int height, std::vector<uint8_t> rgba);
    // A texture of the PNG file held in `png`, of the size its header gives,
    // at `scale` pixels per design unit, decoded on first use.
    Texture(std::string name, int width, int height, std::string png, int scale = 1);
    ~Texture();

    const std::string& getName() const { return name_; }
    int getPixelsWide() const { return width_; }
    int getPixelsHigh() const { return height_; }
    // Pixels per design unit: 1, or kHighScale for a picture of the 2x set.
    int getScale() const { return scale_; }
    // The picture's size in design units: its pixels over its scale.
    Size getContentSize() const;
    // Straight (not premultiplied) RGBA, rows from the top. A file that turns
    // out not to decode gives transparent pixels and one log line naming it.
    const std::vector<uint8_t>& rgba() const;
    bool isDecoded() const;
    // True when every pixel has alpha 255 (lets renderers copy instead of blend).
    bool isOpaque() const;

    // Takes the PNG file `png` of the same picture at `scale` (its header
    // says width x height, `scale` times the content size) in place of the
    // pixels held: the sprites that show the texture show it sharper from the
    // next frame on. The renderer's upload is dropped. The texture cache
    // calls it between frames, never while pictures are decoded.
    void sharpen(std::string png, int width, int height, int scale);

    // Renderer-owned upload of this texture (opaque to everyone else).
    void* backendHandle = nullptr;
    void (*releaseBackendHandle)(void*) = nullptr;

private:
    void releaseUpload();

    std::string name_;
    int width_;
    int height_;
    int scale_ = 1;
    mutable std::string png_;  // the file; emptied once decoded, "" for pixels given at creation
    mutable std::mutex decode_;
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
    // At the high art scale its 2x twin is taken when there is one.
    std::shared_ptr<Texture> addImage(const std::string& fileName);
    // The same for a picture that may well not be there: null, and no log
    // line, when there is no such file.
    std::shared_ptr<Texture> addImageIfAny(const std::string& fileName);

    // The set the pictures are drawn from: 1, or kHighScale where the screen
    // shows a design unit on more than kHighScaleAbove pixels (the director
    // sets it from the view every frame). Raised, it sharpens every cached
    // texture whose twin is there; lowered, what is sharp stays so (a window
    // made smaller keeps its pictures) and only new ones come at 1x.
    void setArtScale(int scale);
    int getArtScale() const { return artScale_; }
    // Looks again for the twins of the cached textures below the art scale:
    // files may have come since (a browser fetches the 2x set after the title).
    void sharpenCached();

    // Decodes every cached texture not decoded yet, on several threads when
    // the machine has them; false when there was none.
    bool decodePending();
    // Forgets every texture, and the art scale (tests start again with it).
    void removeAllTextures();

private:
    std::shared_ptr<Texture> add(const std::string& fileName, bool quietIfMissing);
    // The twin of `tex` at the art scale, taken in when its file is there.
    void sharpen(Texture& tex);

    std::unordered_map<std::string, std::shared_ptr<Texture>> cache_;  // null: failed
    std::unordered_set<std::string> highFailed_;  // pictures whose twin is bad: 1x for good
    int artScale_ = 1;
};

// The 2x twin's name of a picture: "2x/box4.png" for "box4.png",
// "dir/2x/a.png" for "dir/a.png".
std::string highScaleName(const std::string& fileName);

}  // namespace eng
