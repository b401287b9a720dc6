#include <SDL.h>
#include <SDL_image.h>

#include <mutex>

#include "engine/platform/image_codec.h"

namespace eng::platform {

// IMG_Load needs no video subsystem, so headless tests see real image sizes.
bool decodeImageFile(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba,
                     std::string& error) {
    // Images may be decoded on several threads at once: SDL_image's own lazy
    // set-up of its PNG loader is done once, first.
    static std::once_flag pngReady;
    std::call_once(pngReady, [] { IMG_Init(IMG_INIT_PNG); });
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) {
        error = IMG_GetError();
        return false;
    }
    // PNGs with alpha come out as RGBA already; only the others are converted.
    SDL_Surface* s = loaded;
    if (loaded->format->format != SDL_PIXELFORMAT_RGBA32) {
        s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
        SDL_FreeSurface(loaded);
        if (!s) {
            error = SDL_GetError();
            return false;
        }
    }
    width = s->w;
    height = s->h;
    const size_t row = static_cast<size_t>(width) * 4;
    SDL_LockSurface(s);
    const auto* pixels = static_cast<const uint8_t*>(s->pixels);
    if (static_cast<size_t>(s->pitch) == row) {
        rgba.assign(pixels, pixels + row * static_cast<size_t>(height));
    } else {
        rgba.clear();
        rgba.reserve(row * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            const uint8_t* from = pixels + static_cast<size_t>(y) * static_cast<size_t>(s->pitch);
            rgba.insert(rgba.end(), from, from + row);
        }
    }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

bool encodePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                   std::string& error) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * height * 4) {
        error = "bad image size";
        return false;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width,
                                                        height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) error = IMG_GetError();
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace eng::platform
