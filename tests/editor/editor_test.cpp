// The level editor, by touch as a phone gives it and by keys: pieces come
// out of the palette, are dragged, turned by a second finger and by steps,
// resized, fixed, deleted from the menu a long press opens, settle on the
// ground and on each other's edges, and every change undoes and redoes; a
// try plays the level at once and comes back to the editor where it was.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "play/play_test_support.h"
#include "scenes/editor/editor_layer.h"
#include "scenes/editor/editor_model.h"
#include "app/share.h"

namespace {

using namespace perch::editor;
using perch::levels::MadeLevel;
using playtest::PlayEnv;

const perch::levels::Palette& pal() { return *perch::levels::palette(); }

int kindIndex(const std::string& kind) {
    const auto kinds = pal().kinds();
    return static_cast<int>(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin());
}

// The editor at a phone's size (its design scale is not 1 either way).
struct EditorEnv {
    PlayEnv play{{390.f, 844.f}};
    EditorLayer* layer = nullptr;
    perch::DesignScale scale;
    EditorEnv() {
        resetSession();
        auto scene = EditorLayer::createScene();
        layer = dynamic_cast<EditorLayer*>(scene->getChildren().front().get());
        play.env().runScene(std::move(scene));
        scale = perch::DesignScale::ofScreen();
        play.env().frame();
    }
    eng::testing::HeadlessEnv& env() { return play.env(); }
    eng::Vec2 at(eng::Vec2 design) const { return scale.at(design); }
    void down(eng::Vec2 d, int id = 1) { env().touchBegan(at(d), id); env().frame(); }
    void move(eng::Vec2 d, int id = 1) { env().touchMoved(at(d), id); env().frame(); }
    void up(eng::Vec2 d, int id = 1) { env().touchEnded(at(d), id); env().frame(); }
    void tap(eng::Vec2 d) { down(d); up(d); }
    // A piece of `kind` dragged out of the palette to `to` by one finger.
    void drag(const std::string& kind, eng::Vec2 to) {
        const eng::Vec2 from = EditorLayer::paletteAt(kindIndex(kind));
        down(from);
        move({(from.x + to.x) / 2, (from.y + to.y) / 2});
        move(to);
        up(to);
    }
    const MadeLevel& level() { return layer->model().level(); }
};

TEST(EditorModel, ThePieceSettlesOnTheGroundAndOnAnotherPiecesTopAndSide) {
    PlayEnv env;
    EditorModel m(pal());
    const int a = m.add("crate", {300.f, 400.f});  // 90 x 90
    m.moveTo(a, {300.f, 222.f + 45.f + 8.f});       // 8 above the ground: settles on it
    EXPECT_EQ(m.level().pieces[0].at, (eng::Vec2{300.f, 267.f}));
    m.moveTo(a, {300.f, 222.f + 45.f + 20.f});  // beyond the snap: stays
    EXPECT_EQ(m.level().pieces[0].at.y, 287.f);
    m.moveTo(a, {300.f, 267.f});
    const int b = m.add("crate", {500.f, 500.f});
    m.moveTo(b, {306.f, 267.f + 90.f + 5.f});  // on a's top, nearly centred
    EXPECT_EQ(m.level().pieces[1].at, (eng::Vec2{300.f, 357.f}));
    m.moveTo(b, {300.f + 90.f + 7.f, 267.f});  // beside a, on the ground
    EXPECT_EQ(m.level().pieces[1].at, (eng::Vec2{390.f, 267.f}));
    // the chick's toes settle on a top too
    m.moveTo(kChick, {300.f, 312.f + kChickFeet + 6.f});
    EXPECT_EQ(m.level().chick.y, 312.f + kChickFeet);
}

TEST(EditorModel, SizesFixingAndTurnsKeepToThePaletteAndEveryStepUndoes) {
    PlayEnv env;
    EditorModel m(pal());
    const int n = m.add("plank", {384.f, 240.f});
    const MadeLevel placed = m.level();
    EXPECT_EQ(m.level().pieces[0].image, "ed_plank2.png");
    EXPECT_TRUE(m.resize(n, +1));
    EXPECT_EQ(m.level().pieces[0].image, "ed_plank3.png");
    EXPECT_FALSE(m.resize(n, +1));  // no larger plank
    EXPECT_TRUE(m.setFixed(n, true));
    EXPECT_EQ(m.level().pieces[0].image, "ed_plank3_fixed.png");
    EXPECT_TRUE(m.resize(n, -2 + 1));  // a fixed piece resizes among the fixed ones
    EXPECT_EQ(m.level().pieces[0].image, "ed_plank2_fixed.png");
    const int bomb = m.add("bomb", {100.f, 240.f});
    EXPECT_FALSE(m.setFixed(bomb, true));  // a bolted bomb could never go off
    EXPECT_TRUE(m.turnBy(n, 200.f));
    EXPECT_EQ(m.level().pieces[0].turn, -160.f);
    const MadeLevel last = m.level();
    int undone = 0;
    while (m.undo()) ++undone;
    EXPECT_EQ(undone, 6);
    EXPECT_TRUE(m.level().pieces.empty());
    EXPECT_TRUE(m.redo());
    EXPECT_EQ(m.level(), placed);
    while (m.redo()) {}
    EXPECT_EQ(m.level(), last);
    // a new change after an undo forgets what could be redone
    m.undo();
    m.remove(0);
    EXPECT_FALSE(m.canRedo());
}

TEST(EditorModel, AMadeLevelHoldsNoMorePiecesThanItsLimit) {
    PlayEnv env;
    EditorModel m(pal());
    for (int i = 0; i < perch::levels::made_limits::kMostPieces; ++i) ASSERT_GE(m.add("crate", {384.f, 500.f}), 0);
    EXPECT_EQ(m.add("crate", {384.f, 500.f}), kNone);
}

TEST(EditorTouch, OneFingerDragsOutOfThePaletteAndASecondFingerTurns) {
    EditorEnv e;
    e.drag("crate", {300.f, 330.f});  // its centre 60 below the finger: on the ground
    ASSERT_EQ(e.level().pieces.size(), 1u);
    EXPECT_EQ(e.level().pieces[0].at, (eng::Vec2{300.f, 267.f}));
    ASSERT_NE(e.layer->pieceSprite(0), nullptr);
    EXPECT_EQ(e.layer->pieceSprite(0)->getPosition(), e.at({300.f, 267.f}));

    // one finger holds the crate, a second one swings a quarter round it
    e.down({300.f, 267.f}, 1);
    e.down({400.f, 267.f}, 2);
    e.move({370.f, 337.f}, 2);
    e.move({300.f, 367.f}, 2);
    e.up({300.f, 367.f}, 2);
    e.up({300.f, 267.f}, 1);
    EXPECT_NEAR(e.level().pieces[0].turn, -90.f, 0.5f);  // counter-clockwise on the screen
    EXPECT_EQ(e.level().pieces[0].at, (eng::Vec2{300.f, 267.f}));
    EXPECT_NEAR(e.layer->pieceSprite(0)->getRotation(), -90.f, 0.5f);
    // the turn was one step
    e.tap(EditorLayer::buttonAt("ed_undo.png"));
    EXPECT_EQ(e.level().pieces[0].turn, 0.f);

    // the chick is dragged onto the crate
    const eng::Vec2 chick = e.level().chick;
    e.down(chick);
    e.move({290.f, 500.f});
    e.move({300.f, 312.f + kChickFeet + 5.f});  // its toes just over the crate's top
    e.up({300.f, 312.f + kChickFeet + 5.f});
    EXPECT_EQ(e.level().chick, (eng::Vec2{300.f, 312.f + kChickFeet}));
}

TEST(EditorTouch, ALongPressOpensThePiecesToolsAndAQuickTapDoesNot) {
    EditorEnv e;
    e.drag("ice", {384.f, 330.f});
    ASSERT_EQ(e.level().pieces.size(), 1u);
    e.down({384.f, 267.f});
    e.env().frames(10);
    e.up({384.f, 267.f});
    EXPECT_FALSE(e.layer->menuOpen());
    e.down({384.f, 267.f});
    e.env().run(eng::kHoldSeconds + 0.1f);
    e.up({384.f, 267.f});
    ASSERT_TRUE(e.layer->menuOpen());
    e.tap(e.layer->menuToolAt("ed_bigger.png"));
    EXPECT_EQ(e.level().pieces[0].image, "ed_ice3.png");
    e.down({384.f, 267.f});
    e.env().run(eng::kHoldSeconds + 0.1f);
    e.up({384.f, 267.f});
    e.tap(e.layer->menuToolAt("ed_delete.png"));
    EXPECT_TRUE(e.level().pieces.empty());
    EXPECT_FALSE(e.layer->menuOpen());
}

TEST(EditorKeys, KeysNudgeTurnResizeFixDeleteUndoAndRedo) {
    EditorEnv e;
    e.drag("crate", {384.f, 500.f});
    const eng::Vec2 at = e.level().pieces[0].at;
    auto key = [&](int code, int mods = 0) {
        eng::Director::getInstance()->queueKey(code, mods);
        e.env().frame();
    };
    key(eng::key::kRight, eng::key::kShift);
    EXPECT_EQ(e.level().pieces[0].at, (eng::Vec2{at.x + 10.f, at.y}));
    key('e');
    EXPECT_EQ(e.level().pieces[0].turn, kTurnStep);
    key('q', eng::key::kShift);
    EXPECT_EQ(e.level().pieces[0].turn, kTurnStep - 1.f);
    key('-');
    EXPECT_EQ(e.level().pieces[0].image, "ed_crate1.png");
    key('f');
    EXPECT_EQ(e.level().pieces[0].image, "ed_crate1_fixed.png");
    key(eng::key::kDelete);
    EXPECT_TRUE(e.level().pieces.empty());
    key('z', eng::key::kCtrl);
    EXPECT_EQ(e.level().pieces.size(), 1u);
    key('z', eng::key::kCtrl | eng::key::kShift);
    EXPECT_TRUE(e.level().pieces.empty());
}

TEST(EditorSteps, TryItPlaysTheLevelAndComesBackWhereItWas) {
    EditorEnv e;
    e.drag("crate", {384.f, 330.f});
    e.drag("plank", {384.f, 400.f});
    e.layer->model().nextBackdrop();
    const MadeLevel made = e.level();
    e.tap(EditorLayer::buttonAt("ed_try.png"));
    e.env().run(1.5f);
    PlayLayer* play = perch::findPlayLayer(*e.env().runningScene());
    ASSERT_NE(play, nullptr);
    ASSERT_EQ(play->state().piece_sprite.size(), 2u);
    EXPECT_EQ(play->state().piece_sprite[0]->getTextureName(), "ed_crate2.png");
    EXPECT_EQ(play->state().def->frame.backdrop, pal().backdrops[1].image);
    // its levels button leads back to the editor, the level as it was
    e.env().tap(e.at(perch::play::kLevelsButtonAt));
    e.env().run(1.5f);
    auto* back = dynamic_cast<EditorLayer*>(e.env().runningScene()->getChildren().front().get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->model().level(), made);
    ASSERT_NE(back->pieceSprite(1), nullptr);
    EXPECT_EQ(back->pieceSprite(1)->getTextureName(), made.pieces[1].image);
}

TEST(EditorSteps, OnlyAProvenLevelIsShared) {
    EditorEnv e;
    e.drag("crate", {384.f, 330.f});
    e.tap(EditorLayer::buttonAt("ed_share.png"));
    EXPECT_EQ(e.layer->lineShown(), "share_needs_proof.png");
}

}  // namespace

namespace {

// Made by touch, proven by the prover beside the editor (polled a frame at a
// time, as the editor does), shared as a file: the file plays, and its proof
// wins it.
TEST(EditorSteps, AMadeLevelIsProvenSharedAsAFileAndWonByItsProof) {
    EditorEnv e;
    eng::testing::TempDir dir;
    const std::string file = dir.file("tower.perch.json");
    std::string error;
    ASSERT_TRUE(openInEditor(file, error)) << error;  // a new level, to be saved there
    auto scene = EditorLayer::createScene();
    e.layer = dynamic_cast<EditorLayer*>(scene->getChildren().front().get());
    eng::Director::getInstance()->replaceScene(std::move(scene));
    e.env().frames(2);

    e.drag("crate", {384.f, 330.f});
    const eng::Vec2 chick = e.level().chick;
    e.down(chick);
    e.move({384.f, 312.f + kChickFeet + 4.f});
    e.up({384.f, 312.f + kChickFeet + 4.f});
    e.tap(EditorLayer::buttonAt("ed_prove.png"));
    EXPECT_TRUE(e.layer->proving());
    EXPECT_EQ(e.layer->lineShown(), "proof_searching.png");
    // The search runs on its own thread: the editor's frames go on until it
    // is done (the guard only keeps a broken prover from hanging the test).
    int frames = 0;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (e.layer->proving() && std::chrono::steady_clock::now() < guard) {
        e.env().frame();
        ++frames;
        std::this_thread::yield();
    }
    ASSERT_EQ(e.layer->lineShown(), "proof_proven.png") << frames << " frames";
    EXPECT_EQ(session().provenText, e.layer->model().text());

    e.tap(EditorLayer::buttonAt("ed_share.png"));
    EXPECT_EQ(e.layer->lineShown(), "share_saved.png");
    perch::SharedLevel shared;
    ASSERT_TRUE(perch::readSharedFile(file, shared, error)) << error;  // its proof replayed to a win
    EXPECT_EQ(shared.made, e.level());
    EXPECT_EQ(shared.proof, session().proof.script);

    const int score = session().proof.score;
    // an edit makes another level: not proven, not shared
    e.tap(EditorLayer::buttonAt("ed_turn.png"));
    e.tap(EditorLayer::buttonAt("ed_share.png"));
    EXPECT_EQ(e.layer->lineShown(), "share_needs_proof.png");

    // opened again, the file brings its level, its proof and the proof's score
    ASSERT_TRUE(openInEditor(file, error)) << error;
    EXPECT_EQ(session().model->level(), shared.made);
    EXPECT_EQ(session().provenText, session().model->text());
    EXPECT_EQ(session().proof.score, score);
    EXPECT_GT(score, 0);
}

}  // namespace
