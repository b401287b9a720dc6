#include "app/proof.h"

#include <algorithm>
#include <limits>

#include "app/rules.h"
#include "engine/audio/audio.h"
#include "engine/base/context.h"
#include "engine/director.h"
#include "engine/store/store.h"
#include "levels/level_file.h"
#include "scenes/play/play_layer.h"
#include "tools/levelbot/search.h"

namespace perch {
namespace {

// Sound that is never heard nor kept: a proof's runs break thousands of pieces.
class Silence : public eng::AudioEngine {
public:
    void playBackgroundMusic(const std::string&, bool) override {}
    void pauseBackgroundMusic() override {}
    void resumeBackgroundMusic() override {}
    void setBackgroundMusicVolume(float) override {}
    float getBackgroundMusicVolume() const override { return 0.f; }
    unsigned playEffect(const std::string&, bool, float, float, float) override { return 0; }
};

// A world of its own for this thread while it lives: a fresh engine
// context with a director that draws nothing at the design size (the size
// the level bot plays at), a store in memory and silence.
class HeadlessWorld {
public:
    HeadlessWorld() {
        eng::Director::getInstance()->setRenderView(
            eng::createNullRenderView({rules::kDesignWidth, rules::kDesignHeight}, "proof"));
        eng::KeyValueStore::setInstance(std::make_unique<eng::MemoryStore>());
        eng::AudioEngine::setInstance(std::make_unique<Silence>());
    }
    ~HeadlessWorld() { eng::Director::getInstance()->reset(); }
    HeadlessWorld(const HeadlessWorld&) = delete;
    HeadlessWorld& operator=(const HeadlessWorld&) = delete;

private:
    eng::ContextScope scope_;
};

std::shared_ptr<const levels::LevelDef> readLevel(const std::string& text, std::string& error) {
    auto def = std::make_shared<levels::LevelDef>();
    if (!levels::parse_level(text, kMadeLevelName, *def, error)) return nullptr;
    return def;
}

ReplayResult replayIn(const std::shared_ptr<const levels::LevelDef>& def, const std::string& script,
                      std::string* error) {
    std::vector<ScriptTap> taps;
    std::string why;
    if (!parseTapScript(script, "proof", taps, why)) {
        if (error) *error = why;
        ReplayResult refused;
        refused.outcome = Outcome::NoLevel;
        return refused;
    }
    return playTapScript(createLevelScene(def), taps, levelbot::kReplaySeconds);
}

std::string scriptOf(const levelbot::RunReport& win) { return levelbot::scriptText("A made level", win); }

// A proof stopped after `tried` runs keeps the best win found by then, once
// a replay of its script gives that win.
ProofResult stopped(const std::shared_ptr<const levels::LevelDef>& def, const std::string& best, int tried) {
    ProofResult result;
    result.verdict = ProofVerdict::Stopped;
    if (!best.empty()) {
        const ReplayResult check = replayIn(def, best, nullptr);
        if (check.outcome == Outcome::Won) {
            result.script = best;
            result.score = check.score;
            result.stars = check.stars;
        }
    }
    result.why = result.script.empty()
                     ? "Stopped after " + std::to_string(tried) + " tries, before a win was found."
                     : "Stopped; the best win so far scores " + std::to_string(result.score) + ".";
    return result;
}

// The level bot's search as a proof runs it: as a person taps, bounded by
// the frames its runs step rather than by the clock, so that a level gets
// the same proof on every machine.
levelbot::SearchConfig proofSearch() {
    levelbot::SearchConfig config;
    config.person = true;
    config.budgetSeconds = std::numeric_limits<double>::infinity();
    config.budgetFrames = levelbot::kProofFrames;
    return config;
}

}  // namespace

ReplayResult replayProof(const std::string& levelFileText, const std::string& script, std::string* error) {
    HeadlessWorld world;
    std::string why;
    auto def = readLevel(levelFileText, why);
    if (!def) {
        if (error) *error = why;
        ReplayResult refused;
        refused.outcome = Outcome::NoLevel;
        return refused;
    }
    return replayIn(def, script, error);
}

ProofResult prove(const std::string& levelFileText, const ProofHooks& hooks) {
    HeadlessWorld world;
    ProofResult result;
    std::string error;
    auto def = readLevel(levelFileText, error);
    if (!def) {
        result.verdict = ProofVerdict::BadLevel;
        result.why = error;
        return result;
    }
    const levelbot::Level level(def);
    ProofProgress progress;
    progress.running = true;
    if (hooks.progress) hooks.progress(progress);

    const levelbot::Untouched still = levelbot::untouched(level, hooks.stopped);
    if (still.report.outcome == Outcome::Unfinished) {
        result.verdict = ProofVerdict::Stopped;
        result.why = "Stopped before the level was tried.";
        return result;
    }
    if (still.report.outcome == Outcome::Broken) {
        result.verdict = ProofVerdict::BadLevel;
        result.why = "The level cannot be played: it has no chick to bring down.";
        return result;
    }
    if (!still.stands) {
        result.verdict = ProofVerdict::StandsNot;
        result.why = still.why;
        return result;
    }

    levelbot::SearchHooks search;
    search.stopped = hooks.stopped;
    int told = -1;
    search.progress = [&](const levelbot::SearchProgress& p) {
        progress.fraction = p.fraction;
        progress.tried = p.evaluations + 1;  // the untouched run is one
        progress.bestScore = p.bestScore;
        if (p.best && p.bestScore > told && hooks.found) hooks.found(scriptOf(*p.best), p.bestScore);
        told = std::max(told, p.bestScore);
        if (hooks.progress) hooks.progress(progress);
    };
    const levelbot::SearchResult found = levelbot::search(level, proofSearch(), -1, search);
    const int tried = found.evaluations + 1;
    if (found.stopped) return stopped(def, found.won ? scriptOf(found.best) : "", tried);
    if (!found.won) {
        result.verdict = ProofVerdict::NoWinFound;
        result.why = "No win found in " + std::to_string(tried) + " tries.";
        return result;
    }
    // The proof is what a replay of its script gives, as a receiver will
    // check it.
    result.script = scriptOf(found.best);
    const ReplayResult check = replayIn(def, result.script, nullptr);
    if (check.outcome != Outcome::Won || check.score != found.best.score) {
        result.verdict = ProofVerdict::NoWinFound;
        result.why = "The win found did not replay the same (" + describe(check) + "): the level is not proven.";
        result.script.clear();
        return result;
    }
    result.verdict = ProofVerdict::Proven;
    result.score = check.score;
    result.stars = check.stars;
    result.why = "Proven: a win with a score of " + std::to_string(result.score) + " (" +
                 std::to_string(result.stars) + (result.stars == 1 ? " star)." : " stars).");
    return result;
}

ProofResult stoppedProof(const std::string& levelFileText, const std::string& best, int tried) {
    HeadlessWorld world;
    std::string error;
    auto def = readLevel(levelFileText, error);
    if (!def) {
        ProofResult result;
        result.verdict = ProofVerdict::BadLevel;
        result.why = error;
        return result;
    }
    return stopped(def, best, tried);
}

}  // namespace perch
