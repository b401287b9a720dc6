// The game's own launcher options (play-testing).
#pragma once

#include <vector>

#include "engine/app/launcher.h"

namespace perch {
std::vector<eng::ExtraOption> gameOptions();
}
