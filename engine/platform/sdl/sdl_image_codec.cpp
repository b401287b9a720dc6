#include <SDL.h>
#include <SDL_image.h>

#include <mutex>

#include "engine/platform/image_codec.h"
#include "engine/platform/sdl/sdl_image.h"
#include "engine/platform/sdl/shared_library.h"

namespace eng::platform {

namespace {

// The SDL_image functions the game calls.
struct ImageApi {
    int (*Init)(int) = nullptr;
    SDL_Surface* (*LoadTyped_RW)(SDL_RWops*, int, const char*) = nullptr;
    int (*SavePNG)(SDL_Surface*, const char*) = nullptr;
};

// Maps SDL_image once (pictures may be decoded on several threads at once)
// and sets up its PNG loader; nullptr, with the reason, when it is missing.
const ImageApi* imageApi(std::string& error) {
    static ImageApi api;
    static std::string failure;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        void* lib = openSharedLibrary("libSDL2_image-2.0.so.0", failure);
        if (!lib) return;
        bool ok = bindSymbol(lib, api.Init, "IMG_Init", failure);
        ok = bindSymbol(lib, api.LoadTyped_RW, "IMG_LoadTyped_RW", failure) && ok;
        ok = bindSymbol(lib, api.SavePNG, "IMG_SavePNG", failure) && ok;
        if (!ok) {
            api = ImageApi{};
            dlclose(lib);
            return;
        }
        api.Init(IMG_INIT_PNG);
    });
    if (!api.LoadTyped_RW) {
        error = failure;
        return nullptr;
    }
    return &api;
}

}  // namespace

// SDL_image needs no video subsystem, so headless tests see real pixels.
bool decodePng(const std::string& png, int& width, int& height, std::vector<uint8_t>& rgba,
               std::string& error) {
    const ImageApi* img = imageApi(error);
    if (!img) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    if (!rw) {
        error = SDL_GetError();
        return false;
    }
    // Only its PNG loader: the size every picture is checked against comes
    // from a PNG header.
    SDL_Surface* loaded = img->LoadTyped_RW(rw, 1, "PNG");
    if (!loaded) {
        error = SDL_GetError();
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
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgba.data()), width,
                                                        height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) {
        error = SDL_GetError();
        return false;
    }
    bool ok = saveSurfacePng(s, path, error);
    SDL_FreeSurface(s);
    return ok;
}

bool saveSurfacePng(SDL_Surface* surface, const std::string& path, std::string& error) {
    const ImageApi* img = imageApi(error);
    if (!img) return false;
    if (img->SavePNG(surface, path.c_str()) != 0) {
        error = SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace eng::platform
