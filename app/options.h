// The game's own launcher options, for play-testing and screenshots:
//   --level N      open level N (1..50) directly instead of the main menu
//   --replay FILE  play the tap script FILE against that level and print the
//                  outcome (see app/replay.h for the script and output formats)
//   --state-hash   with --replay: the state line of every body at the ending
//                  under the outcome line
//
// For GameApp: after loading the progress globals, when launchLevel() != 0,
// run createLaunchScene() as the first scene instead of the main menu. It sets
// `lvl`, builds the level's scene and, when a script was given, starts the
// replay runner inside it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/app/launcher.h"

namespace eng {
class Scene;
}

namespace perch {

std::vector<eng::ExtraOption> gameOptions();

// The level given with --level, 0 when none.
int launchLevel();
// The tap script given with --replay, "" when none.
const std::string& replayFile();

// The first scene for --level (and --replay). Null when launchLevel() is 0.
// A script that cannot be read or parsed prints one error line, asks the
// director to quit with status 2 and yields null.
std::unique_ptr<eng::Scene> createLaunchScene();

// Forgets the options (tests).
void resetGameOptions();

}  // namespace perch
