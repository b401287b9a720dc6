// PNG files through stb_image (decoding) and stb_image_write (screenshots).
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>

#include <cstring>

#include "engine/platform/image_codec.h"

namespace eng::platform {

// On failure error is filled in and width, height and rgba keep their old values.
bool decodePng(const std::string& png, int& width, int& height, std::vector<uint8_t>& rgba,
               std::string& error) {
    int w = 0, h = 0, channels = 0;
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and is not used.
    unsigned char* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                                static_cast<int>(png.size()), &w, &h, &channels, 4);
    if (!data) {
        const char* why = stbi_failure_reason();
        error = why ? why : "cannot decode";
        return false;
    }
    width = w;
    height = h;
    // The pixels are copied out because the decoder's buffer must go back through
    // stbi_image_free().
    rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return true;
}

// Expects rows without padding, width * 4 bytes apart, from the top.
bool encodePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                   std::string& error) {
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        error = "cannot write the file";
        return false;
    }
    return true;
}

}  // namespace eng::platform
