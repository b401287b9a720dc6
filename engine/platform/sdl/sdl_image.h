// SDL_image, mapped the first time a picture is decoded or written: a run
// that never draws (a test, the level bot, a replay without a screenshot)
// never loads it or the codec libraries behind it.
#pragma once

#include <SDL.h>

#include <string>

namespace eng::platform {

// Writes `surface` as a PNG file; false with the reason when it cannot.
bool saveSurfacePng(SDL_Surface* surface, const std::string& path, std::string& error);

}  // namespace eng::platform
