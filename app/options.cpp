#include "app/options.h"

#include <cerrno>
#include <cstdlib>

#include "app/progress.h"
#include "app/replay.h"
#include "app/share.h"
#include "engine/app/application.h"
#include "engine/app/later_assets.h"
#include "engine/base/parse_int.h"
#include "engine/director.h"
#include "engine/scene/layer.h"
#include "levels/level_def.h"
#include "scenes/loading/loading_screen.h"
#include "scenes/editor/editor_layer.h"
#include "scenes/play/play_layer.h"
#include "scenes/select/level_screen.h"

namespace perch {
namespace {

using CommandLineOptionApply = std::function<bool(const std::string&, std::string&)>;

int g_level = 0;
std::string g_replay;
bool g_stateHash = false;
std::vector<ScriptTap> g_taps;
// --level-file or --level-link: the shared text, read once the game can play it.
std::string g_sharedText;
std::string g_sharedSource;
bool g_watch = false;
bool g_edit = false;

// --level-file and --level-link: read now, so that a bad file or link stops
// the launch with its line; the proof is replayed once the game can play.
CommandLineOptionApply readShared(bool link);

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
    options.push_back({"--level-file", "FILE", "play the shared level FILE (NAME.perch.json)", readShared(false)});
    options.push_back({"--level-link", "FRAGMENT",
                       "play the shared level of a link (what follows its '#', \"play=...\")", readShared(true)});
    options.push_back({"--watch", "", "with --level-file or --level-link: replay its proof and print the outcome",
                       [](const std::string&, std::string&) {
                           g_watch = true;
                           return true;
                       },
                       [](std::string& error) {
                           if (!g_sharedSource.empty()) return true;
                           error = "needs --level-file FILE or --level-link FRAGMENT";
                           return false;
                       }});
    eng::CommandLineOption edit{"--edit", "FILE", "open the level editor (on FILE, a .perch.json, when given)",
                                [](const std::string& value, std::string& error) {
                                    g_edit = true;
                                    return value.empty() || editor::openInEditor(value, error);
                                }};
    edit.optionalValue = true;
    options.push_back(std::move(edit));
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

namespace {

CommandLineOptionApply readShared(bool link) {
    return [link](const std::string& value, std::string& error) {
        std::string text, why;
        if (link) {
            if (!unpackLevelLink(value, text, error)) return false;
        } else if (eng::readFile(value, share_limits::kMostTextBytes, text, &why) != eng::ReadStatus::Ok) {
            error = why;
            return false;
        }
        const std::string source = link ? "link" : eng::shownText(value);
        // The level itself now where its palette is here already (a page
        // reads it once the levels' files have come).
        if (eng::laterAssetsProgress() >= 1.f) {
            SharedLevel shared;
            if (!readSharedText(text, source, shared, error, false)) return false;
        }
        g_sharedText = std::move(text);
        g_sharedSource = source;
        return true;
    };
}

// The shared level of the launch, read and its proof replayed; null, with
// one error line and a quit, when it is refused.
std::shared_ptr<SharedLevel> launchShared() {
    auto shared = std::make_shared<SharedLevel>();
    std::string error;
    if (readSharedText(g_sharedText, g_sharedSource, *shared, error, true)) return shared;
    std::fprintf(stderr, "perch: %s\n", error.c_str());
    eng::Director::getInstance()->requestQuit(2);
    return nullptr;
}

}  // namespace

bool watchesProof() { return g_watch; }

bool hasLaunchScene() { return g_level != 0 || !g_sharedSource.empty() || g_edit; }

std::unique_ptr<eng::Scene> sharedLevelScene(std::shared_ptr<const SharedLevel> level, bool watching) {
    PlayLayer::MadeRun run;
    run.def = std::shared_ptr<const levels::LevelDef>(level, &level->def);
    run.back = [] { return Level_screen::createScene(); };
    run.again = [level, watching] { return sharedLevelScene(level, watching); };
    if (!watching) {
        run.scoreKey = progress::madeScoreKey(level->id);
        run.watch = [level] { return sharedLevelScene(level, true); };
    }
    auto scene = PlayLayer::createMadeScene(std::move(run));
    if (watching) {
        std::vector<ScriptTap> taps;
        std::string error;
        parseTapScript(level->proof, "proof", taps, error);
        ReplayRunner::Options options;
        options.print = false;
        scene->addChild(ReplayRunner::create(findPlayLayer(*scene), std::move(taps), options));
    }
    return scene;
}

int launchLevel() { return g_level; }
const std::string& replayFile() { return g_replay; }

std::unique_ptr<eng::Scene> createLaunchScene() {
    if (g_edit) return editor::EditorLayer::createScene();
    if (!g_sharedSource.empty()) return sceneWhenLevelArtReady([] {
        // Its proof is replayed before the level is trusted (in a world of
        // its own; nothing is saved).
        std::shared_ptr<SharedLevel> shared = launchShared();
        if (!shared) return eng::Scene::create();
        if (!g_watch) return sharedLevelScene(shared, false);
        auto scene = sharedLevelScene(shared, true);
        PlayLayer* layer = findPlayLayer(*scene);
        ReplayRunner::Options options;
        options.print = true;
        options.quit = true;
        options.quitDelay = eng::currentLaunchOptions().headless ? 2.f : 3.f;
        std::vector<ScriptTap> taps;
        std::string ignored;
        parseTapScript(shared->proof, "proof", taps, ignored);
        // The scene's own runner gives way to the one that prints and quits.
        for (const auto& child : scene->getChildren())
            if (dynamic_cast<ReplayRunner*>(child.get())) child->removeFromParent();
        scene->addChild(ReplayRunner::create(layer, std::move(taps), options));
        return scene;
    });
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
    g_sharedText.clear();
    g_sharedSource.clear();
    g_watch = false;
    g_edit = false;
    g_level = 0;
    g_replay.clear();
    g_stateHash = false;
    g_taps.clear();
}

}  // namespace perch
