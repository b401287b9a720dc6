// Proving a made level: the level bot's search on a level file's text, in a
// world of its own. A small level is proven and its script wins again when
// replayed from the text alone; a level that comes down by itself is no
// level to prove; a stop ends the search at once; a refused text says why;
// and the game's own world is left as it was.
#include "app/proof.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/progress.h"
#include "engine/engine.h"
#include "engine/testing/headless.h"
#include "scenes/play/play_layer.h"

namespace {

// A made level in the frame of level 1, its chick and pieces as given.
std::string madeLevel(const std::string& chickAndPieces) {
    return R"({
  "format": 1,
  "frame": {"backdrop": "bg.png", "sky": "day", "ground_y": 136, "fall_height": 200,
            "win_height": 230, "pieces": "under_the_bar", "logs_play": false},
  )" + chickAndPieces + R"(
})";
}

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(PERCH_SOURCE_DIR) + "/tests/app/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Three pieces of level 1 stacked, with the chick on top: the small level
// the page's prover proves too (tests/web/browser_test.py).
const std::string kStack = readFixture("made_level.json");

TEST(Proof, ASmallMadeLevelIsProvenAndItsScriptWinsFromTheTextAlone) {
    ASSERT_NE(kStack, "");
    eng::testing::HeadlessEnv env;
    int told = 0;
    double lastFraction = 0.0;
    bool fractionRose = true;
    perch::ProofHooks hooks;
    hooks.progress = [&](const perch::ProofProgress& p) {
        ++told;
        fractionRose = fractionRose && p.fraction >= lastFraction && p.fraction <= 1.0;
        lastFraction = p.fraction;
    };
    const perch::ProofResult proof = perch::prove(kStack, hooks);
    ASSERT_EQ(proof.verdict, perch::ProofVerdict::Proven) << proof.why;
    EXPECT_GE(proof.score, 20);
    EXPECT_EQ(proof.stars, perch::rules::starsForScore(proof.score));
    EXPECT_GT(told, 1);
    EXPECT_TRUE(fractionRose);

    std::string error;
    const perch::ReplayResult again = perch::replayProof(kStack, proof.script, &error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(again.outcome, perch::Outcome::Won);
    EXPECT_EQ(again.score, proof.score);
}

// A level left alone must be lost by time: one whose chick comes down by
// itself would be "won" with no tap at all, and one that falls is lost
// before a tap could help. Neither is searched.
TEST(Proof, ALevelThatComesDownByItselfIsNoLevelToProve) {
    struct Case {
        const char* what;
        std::string level;
        const char* why;  // part of the line the player reads
    };
    const Case cases[] = {
        {"the chick in the air beside its pile",
         madeLevel(R"("chick": [560, 600],
  "pieces": [{"image": "wood1_1.png", "at": [200, 295], "body": "box", "material": "wood"}])"),
         "comes down to the ground by itself"},
        {"the chick on the edge of a fixed crate at the side of the screen",
         madeLevel(R"("chick": [766, 700],
  "pieces": [{"image": "wood1_3.png", "at": [700, 500], "body": "box", "material": "stone", "static": true}])"),
         "falls"},
    };
    for (const Case& c : cases) {
        eng::testing::HeadlessEnv env;
        int runs = 0;
        perch::ProofHooks hooks;
        hooks.progress = [&](const perch::ProofProgress& p) { runs = p.tried; };
        const perch::ProofResult r = perch::prove(c.level, hooks);
        EXPECT_EQ(r.verdict, perch::ProofVerdict::StandsNot) << c.what << ": " << r.why;
        EXPECT_NE(r.why.find(c.why), std::string::npos) << c.what << ": " << r.why;
        EXPECT_EQ(r.script, "") << c.what;
        EXPECT_EQ(runs, 0) << c.what << ": searched";
    }
}

// A level file's text the loader refuses is no level to prove or replay:
// the player reads the loader's own line, which names what is wrong.
TEST(Proof, ARefusedLevelSaysWhyInTheLoadersLine) {
    struct Case {
        std::string text;
        const char* line;
    };
    std::string glass = kStack;
    glass.replace(glass.find("\"wood\""), 6, "\"glas\"");
    const Case cases[] = {
        {"", "made level: "},
        {kStack.substr(0, kStack.size() / 2), "made level: "},
        {glass, "made level: piece 1 \"material\": no material \"glas\""},
        {madeLevel(R"("chick": [300, 607], "pieces": [])"), "no pieces"},
    };
    for (const Case& c : cases) {
        eng::testing::HeadlessEnv env;
        const perch::ProofResult r = perch::prove(c.text);
        EXPECT_EQ(r.verdict, perch::ProofVerdict::BadLevel) << c.line;
        EXPECT_NE(r.why.find(c.line), std::string::npos) << r.why;
        std::string error;
        EXPECT_EQ(perch::replayProof(c.text, "0.25 300 460\n", &error).outcome, perch::Outcome::NoLevel);
        EXPECT_EQ(error, r.why);
    }
    // And a script that is no script.
    std::string error;
    EXPECT_EQ(perch::replayProof(kStack, "0.25 300\n", &error).outcome, perch::Outcome::NoLevel);
    EXPECT_NE(error.find("proof:1: "), std::string::npos) << error;
}

// A stop is taken at the next frame: no run goes on and none starts after
// it, whether it comes while the level is left alone or in the search; a
// win found before it is kept.
TEST(Proof, AStopEndsTheSearchAtTheNextFrame) {
    eng::testing::HeadlessEnv env;
    long frames = 0;  // frames of a whole proof
    perch::ProofHooks count;
    count.stopped = [&] { return ++frames, false; };
    ASSERT_EQ(perch::prove(kStack, count).verdict, perch::ProofVerdict::Proven);

    for (const long stopAt : {1L, 600L, frames / 2, frames - 10}) {
        long asked = 0;
        int bestBefore = -1;
        perch::ProofHooks hooks;
        hooks.stopped = [&] { return ++asked >= stopAt; };
        hooks.progress = [&](const perch::ProofProgress& p) { bestBefore = p.bestScore; };
        std::string found;  // what a page's prover, cut short, keeps
        hooks.found = [&](const std::string& script, int) { found = script; };
        const perch::ProofResult r = perch::prove(kStack, hooks);
        EXPECT_EQ(r.script, found);
        EXPECT_EQ(r.verdict, perch::ProofVerdict::Stopped) << "at frame " << stopAt << ": " << r.why;
        EXPECT_EQ(asked, stopAt) << "frames asked about after the stop";
        EXPECT_EQ(r.script.empty(), bestBefore < 0) << "at frame " << stopAt;
        if (bestBefore >= 0) {
            EXPECT_EQ(r.score, bestBefore);
            EXPECT_EQ(perch::replayProof(kStack, r.script).score, bestBefore);
        }
    }

    // The prover's stop, asked before its thread has played a frame.
    auto prover = perch::Prover::make();
    prover->start(kStack);
    prover->stop();
    std::optional<perch::ProofResult> r;
    while (!(r = prover->result())) std::this_thread::yield();
    EXPECT_EQ(r->verdict, perch::ProofVerdict::Stopped) << r->why;
}

// Where the game's level has its chick and pieces now, in scene points.
std::vector<eng::Vec2> placesOf(const PlayLayer& layer) {
    std::vector<eng::Vec2> out{layer.state().chick_sprite->getPosition()};
    for (eng::Sprite* s : layer.state().piece_sprite) out.push_back(s->getPosition());
    return out;
}

// The desktop's prover searches on its own thread while the game plays a
// level of its own on this one, frame by frame, as the editor polls it: the
// proof is the same as on this thread, and the game's level goes exactly as
// it goes with no proof beside it, with its store and progress untouched.
TEST(Proof, TheDesktopsProverSearchesBesideTheGamesOwnLevel) {
    const perch::ProofResult here = [] {
        eng::testing::HeadlessEnv env;
        return perch::prove(kStack);
    }();
    ASSERT_EQ(here.verdict, perch::ProofVerdict::Proven) << here.why;

    int frames = 0;
    std::vector<eng::Vec2> beside;
    {
        eng::testing::HeadlessEnv env;
        perch::progress::reset();
        env.runScene(perch::createLevelScene(3));
        PlayLayer* game = perch::findPlayLayer(*env.runningScene());
        ASSERT_NE(game, nullptr);
        auto prover = perch::Prover::make();
        prover->start(kStack);
        std::optional<perch::ProofResult> result;
        for (;;) {
            // Asked before the result: the prover ends its run and gives its
            // result at once, so a run seen ended has its result there.
            const bool running = prover->progress().running;
            if ((result = prover->result())) break;
            EXPECT_TRUE(running);
            env.frames(1);
            ++frames;
        }
        EXPECT_FALSE(prover->progress().running);
        EXPECT_EQ(result->verdict, perch::ProofVerdict::Proven);
        EXPECT_EQ(result->script, here.script);
        EXPECT_EQ(result->score, here.score);
        EXPECT_FALSE(prover->result()) << "a result is given once";

        EXPECT_EQ(perch::findPlayLayer(*env.runningScene()), game);
        EXPECT_EQ(lvl, 3);
        EXPECT_TRUE(env.store().values().empty()) << "a proof's win saves nothing";
        EXPECT_EQ(env.store().flushCount(), 0);
        for (int n = 1; n <= perch::levels::level_count(); ++n) EXPECT_EQ(prt[n], 0) << n;
        beside = placesOf(*game);
    }
    eng::testing::HeadlessEnv env;
    env.runScene(perch::createLevelScene(3));
    env.frames(frames);
    EXPECT_EQ(placesOf(*perch::findPlayLayer(*env.runningScene())), beside) << frames << " frames";
}

}  // namespace
