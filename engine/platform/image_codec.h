// Image files to straight RGBA pixels (rows from the top) and back; the SDL
// backend implements them with SDL_image, the web backend with stb_image.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng::platform {

// Decodes the PNG file held in `png` (its bytes, read by the caller); false
// with `error` set when it cannot.
bool decodePng(const std::string& png, int& width, int& height, std::vector<uint8_t>& rgba,
               std::string& error);
// Writes `rgba` (width * height pixels, both above 0) as a PNG file.
bool encodePngFile(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
                   std::string& error);

}  // namespace eng::platform
