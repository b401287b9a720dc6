// The game's own launcher options, for play-testing and screenshots:
//   --level N      open level N (1..50) directly instead of the main menu
//   --replay FILE  play the tap script FILE against that level and print the
//                  outcome (see app/replay.h for the script and output formats)
//   --level-file FILE, --level-link FRAGMENT
//                  play a shared made level (app/share.h), its proof checked first
//   --watch        with one of those: replay its proof, print the outcome, quit
//   --edit [FILE]  open the level editor, on FILE when given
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
// Whether the launch opens a scene of its own (--level, --level-file,
// --level-link, --edit) instead of the main menu.
bool hasLaunchScene();
// --watch: a shared level's proof is replayed (against a scratch store).
bool watchesProof();
// The tap script given with --replay, "" when none.
const std::string& replayFile();

// The first scene for --level (and --replay). Null when launchLevel() is 0.
// A script that cannot be read or parsed prints one error line, asks the
// director to quit with status 2 and yields null.
std::unique_ptr<eng::Scene> createLaunchScene();

// A received level's scene: played for its own best score, with a top
// button that watches its proof; or, `watching`, its proof replayed (on no
// store: nothing is saved).
struct SharedLevel;
std::unique_ptr<eng::Scene> sharedLevelScene(std::shared_ptr<const SharedLevel> level, bool watching);

// Forgets the options (tests).
void resetGameOptions();

}  // namespace perch
