#include "app/options.h"

#include <cerrno>
#include <cstdlib>

#include "app/replay.h"
#include "engine/app/application.h"
#include "engine/app/later_assets.h"
#include "engine/base/parse_int.h"
#include "engine/director.h"
#include "engine/scene/layer.h"
#include "levels/level_def.h"
#include "scenes/loading/loading_screen.h"
#include "scenes/play/play_layer.h"

namespace perch {
namespace {

int g_level = 0;
std::string g_replay;
bool g_stateHash = false;
std::vector<ScriptTap> g_taps;

std::unique_ptr<eng::Scene> buildLaunchScene();

}  // namespace

std::vector<eng::ExtraOption> gameOptions() {
    std::vector<eng::ExtraOption> options;
    // The levels are the level list's, in the assets folder.
    eng::setDefaultSearchPaths();
    const int count = levels::level_count();
    const std::string last = std::to_string(count);
    options.push_back({"--level", "N", "open level N (1.." + last + ") directly",
                       [count, last](const std::string& value, std::string& error) {
                           int n = 0;
                           // Plain digits only: "+3" or " 3" is as wrong as "3x".
                           if (count < 1 || !eng::parseInt(value, 1, count, n)) {
                               error = "expected a level from 1 to " + last;
                               return false;
                           }
                           // A level whose file is refused cannot be played
                           // (a page reads it only once the levels have come).
                           if (eng::laterAssetsProgress() >= 1.f && !levels::level_def(n)) {
                               error = levels::level_error(n);
                               return false;
                           }
                           g_level = n;
                           return true;
                       }});
    options.push_back({"--replay", "FILE",
                       "play the tap script FILE (lines 'seconds x y') against --level N and "
                       "print the outcome",
                       [](const std::string& value, std::string& error) {
                           if (value.empty()) {
                               error = "expected a file name";
                               return false;
                           }
                           // Read now, so a bad script stops the launch with its error.
                           std::string why;
                           if (!loadTapScript(value, g_taps, why)) {
                               error = why;
                               return false;
                           }
                           g_replay = value;
                           return true;
                       },
                       [](std::string& error) {
                           if (g_level != 0) return true;
                           error = "needs --level N (the level to play the script against)";
                           return false;
                       }});
    options.push_back({"--state-hash", "",
                       "with --replay: print every body's state hash at the ending under the "
                       "outcome",
                       [](const std::string&, std::string&) {
                           g_stateHash = true;
                           return true;
                       },
                       [](std::string& error) {
                           if (!g_replay.empty()) return true;
                           error = "needs --replay FILE (the script whose ending it shows)";
                           return false;
                       }});
    return options;
}

int launchLevel() { return g_level; }
const std::string& replayFile() { return g_replay; }

std::unique_ptr<eng::Scene> createLaunchScene() {
    if (g_level == 0) return nullptr;
    // The script's clock starts with the level, after any wait for its art.
    return sceneWhenLevelArtReady([] { return buildLaunchScene(); });
}

namespace {

std::unique_ptr<eng::Scene> buildLaunchScene() {
    auto scene = createLevelScene(g_level);
    if (!g_replay.empty()) {
        const eng::LaunchOptions& launch = eng::currentLaunchOptions();
        ReplayRunner::Options options;
        options.print = true;
        options.printState = g_stateHash;
        // The run ends a little after the attempt, when the star pulses are
        // over, so that a --screenshot shows the panel; a --frames count
        // that runs out first ends it earlier.
        options.quit = true;
        options.quitDelay = launch.headless ? 2.f : 3.f;
        scene->addChild(ReplayRunner::create(findPlayLayer(*scene), g_taps, options));
    }
    return scene;
}

}  // namespace

void resetGameOptions() {
    g_level = 0;
    g_replay.clear();
    g_stateHash = false;
    g_taps.clear();
}

}  // namespace perch
