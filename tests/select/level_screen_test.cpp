// The level select: lock state and stars from the saved progress, paging and
// its clamping, level taps and the scenes they open, home.
#include "scenes/select/level_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "app/progress.h"
#include "engine/engine.h"
#include "engine/testing/headless.h"
#include "scenes/menu/hello_world.h"
#include "play/play_test_support.h"
#include "scenes/play/play_layer.h"

namespace {

// The last level of the level list; the pages hold ten each.
const int kLast = static_cast<int>(playtest::levelNumbers().size());
// Zero-based index of the last page, with the page count rounded up. With 47 levels (47 + 9) / 10
// is 5, so the last page is 4; a full 50 also gives 4, and 51 gives 5.
const int kLastPage = (kLast + 9) / 10 - 1;

// Gives the running scene's first child as a T, or null if it is of another type. During a fade
// the running scene is the transition itself, so this is null until the fade has ended; tests must
// let it run out before they ask.
template <class T>
T* runningLayer() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene || scene->isTransition() || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<T*>(scene->getChildren().front().get());
}

// The level being played now, 0 when no level runs.
int runningLevel() {
    // A fade also gives 0 here, because runningLayer() finds no layer until the transition is
    // over.
    const PlayLayer* layer = runningLayer<PlayLayer>();
    return layer ? layer->state().level : 0;
}

// Common ground for the tests of the level select. A test must store the result of open() in layer
// before it calls at(), which reads the scale from that layer.
class Select : public ::testing::Test {
protected:
    explicit Select(eng::Size frame = {768, 1024}) : env(frame) {}
    void SetUp() override {
        // Progress lives in globals that outlast a test, and open() writes just the scores it is
        // given. Without the reset, scores left by an earlier test could change the stars.
        perch::progress::reset();
        eng::logsink::clear();
    }
    // Saved progress as the game holds it after loading it: CURRENT_LEVEL
    // and the best score of each level.
    Level_screen* open(int current, const std::vector<int>& scores = {}) {
        // The globals are filled before the scene is created, so that the screen is built from
        // them.
        CURRENT_LEVEL = current;
        // prt is indexed by level number while scores starts at 0: scores[0] goes to prt[1], the
        // score of level 1.
        for (size_t i = 0; i < scores.size(); ++i) prt[i + 1] = scores[i];
        eng::Director::getInstance()->runWithScene(Level_screen::createScene());
        env.frames(1);
        // Null if the screen did not come up, which is why each caller asserts on the result
        // before using it.
        return runningLayer<Level_screen>();
    }
    eng::Vec2 at(eng::Vec2 design) const {
        // Turns design units into screen points, each axis by its own scale, so the same expected
        // numbers hold for any frame size.
        return {design.x * layer->designScaleX, design.y * layer->designScaleY};
    }
    // Taps the centre of a node and lets a second pass.
    void tapAndSettle(eng::Node* node, float seconds = 1.2f) {
        // The position is read at the moment of the tap, so a number that has slid to a new slot
        // is hit where it is now. The default 1.2 s outlasts the one-second page slide.
        env.tap(node->getPosition());
        env.run(seconds);
    }

    eng::testing::HeadlessEnv env;
    // Not owned: the scene holds the layer, so the pointer must not be used once another scene has
    // replaced this one.
    Level_screen* layer = nullptr;
};

// One value of CURRENT_LEVEL and what it should show. In range, levels up to the current one are
// open and those below it have a star: 7 gives 7 open and 6 stars.
struct LockCase {
    const char* what;
    int current;
    int open;   // levels 1..open are bright
    int stars;  // levels 1..stars show a star
};

// GoogleTest calls this to print the parameter, so a failure names the case instead of dumping its
// bytes.
void PrintTo(const LockCase& c, std::ostream* os) { *os << c.what; }

class SelectLocks : public Select, public ::testing::WithParamInterface<LockCase> {};

TEST_P(SelectLocks, OpacityIsTheLockStateAndStarsShowBelowTheCurrentLevel) {
    const LockCase& c = GetParam();
    layer = open(c.current);
    ASSERT_NE(layer, nullptr);
    for (int i = 1; i <= kLast; ++i) {
        SCOPED_TRACE("level " + std::to_string(i));
        // A locked number is dimmed to 150, not hidden.
        EXPECT_EQ(layer->num_sprite[i]->getOpacity(), i <= c.open ? 255 : 150);
        // Each level has a star sprite, even an unfinished one; that one has the blank picture and
        // opacity 0, so it can be checked without a null test.
        EXPECT_EQ(layer->star_sprite[i]->getOpacity(), i <= c.stars ? 255 : 0);
        EXPECT_EQ(layer->star_sprite[i]->getTextureName(),
                  i <= c.stars ? "1_star.png" : "blank_star.png");
        // As a child of the number, the star slides along with it when the page turns.
        EXPECT_EQ(layer->star_sprite[i]->getParent(), layer->num_sprite[i]);
        // A padlock on every locked number, none on an open one.
        if (i <= c.open) {
            EXPECT_EQ(layer->lock_sprite[i], nullptr);
        } else {
            ASSERT_NE(layer->lock_sprite[i], nullptr);
            EXPECT_EQ(layer->lock_sprite[i]->getParent(), layer->num_sprite[i]);
            EXPECT_EQ(layer->lock_sprite[i]->getTextureName(), "lock.png");
            // The padlock keeps its own full opacity although the number under it is at 150.
            EXPECT_EQ(layer->lock_sprite[i]->getOpacity(), 255);
        }
    }
    // No scores are saved here, so each finished level counts one star and the total equals the
    // number of finished levels.
    EXPECT_EQ(layer->total_star, c.stars);
    EXPECT_EQ(eng::logsink::count("total==" + std::to_string(c.stars) + " star"), 1);
}

// kLast + 1 is a valid value, meaning that the last level is won too: all are open and starred.
// One step further, like 0 or a negative number, locks every level.
INSTANTIATE_TEST_SUITE_P(Progress, SelectLocks,
                         ::testing::Values(LockCase{"first", 1, 1, 0}, LockCase{"seventh", 7, 7, 6},
                                           LockCase{"last", kLast, kLast, kLast - 1},
                                           LockCase{"all_done", kLast + 1, kLast, kLast},
                                           LockCase{"zero", 0, 0, 0}, LockCase{"past_end", kLast + 2, 0, 0},
                                           LockCase{"negative", -3, 0, 0}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(Select, StoredScoresChooseOneToThreeStarsAndAddUpToTheLoggedTotal) {
    // The scores sit on both sides of each limit: 80 gives three stars and 79 two, 50 gives two
    // and 49 one. A finished level with score 0 still gets one. The total is 3 + 2 + 2 + 1 + 1 =
    // 9; the 100 of level 6 is left out.
    layer = open(6, {80, 79, 50, 49, 0, 100});
    ASSERT_NE(layer, nullptr);
    // The empty first entry lets the level number serve as the index.
    const char* expected[] = {"", "3_star.png", "2_star.png", "2_star.png", "1_star.png",
                              "1_star.png"};
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(layer->star_sprite[i]->getTextureName(), expected[i]);
    // Level 6 is the current one: open, and no star yet even with a score.
    EXPECT_EQ(layer->star_sprite[6]->getOpacity(), 0);
    EXPECT_EQ(layer->total_star, 9);
    EXPECT_EQ(eng::logsink::count("total==9 star"), 1);
}

TEST_F(Select, AllLevelsDoneWithTopScoresShowThreeStarsEach) {
    layer = open(kLast + 1, std::vector<int>(static_cast<size_t>(kLast), 100));
    ASSERT_NE(layer, nullptr);
    for (int i = 1; i <= kLast; ++i) EXPECT_EQ(layer->star_sprite[i]->getTextureName(), "3_star.png");
    EXPECT_EQ(eng::logsink::count("total==" + std::to_string(3 * kLast) + " star"), 1);
}

TEST_F(Select, WithoutItsImagesTheScreenStillWorks) {
    // The levels' files, and no picture.
    eng::testing::TempDir empty;
    std::filesystem::copy(eng::testing::assetsDir() + "/levels", empty.path() + "/levels");
    eng::FileUtils::getInstance()->setSearchPaths({empty.path()});
    // Textures cached earlier would still be served after the search path changes, so the cache
    // has to be emptied for the pictures to be truly absent.
    eng::TextureCache::getInstance()->removeAllTextures();
    layer = open(12, {90});
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(eng::logsink::contains("total==13 star"));  // 3 + 10 x 1
    // A missing picture must be reported by name; num7.png stands for the rest.
    bool named = false;
    for (const std::string& line : eng::logsink::lines())
        named = named || line.find("num7.png") != std::string::npos;
    EXPECT_TRUE(named);
    env.tap(layer->num_sprite[1]->getPosition());
    // 0.7 s is the wait between the tap and the scene change, and 1.1 s outlasts the fade.
    env.run(0.7f + 1.1f);
    EXPECT_EQ(runningLevel(), 1);
}

TEST_F(Select, LayoutOfPageZeroAndTheWaitingPlaces) {
    layer = open(1);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->page_no, 0);
    EXPECT_FALSE(layer->prev_sprite->isVisible());
    EXPECT_TRUE(layer->next_sprite->isVisible());
    EXPECT_EQ(layer->prev_sprite->getPosition(), at({220, 50}));
    EXPECT_EQ(layer->next_sprite->getPosition(), at({510, 50}));
    EXPECT_EQ(layer->home_menu->getPosition(), at({690, 80}));
    // Odd numbers stand in the left column and even ones in the right, five rows from y 805 down
    // to 165.
    EXPECT_EQ(layer->num_sprite[1]->getPosition(), at({220, 805}));
    EXPECT_EQ(layer->num_sprite[2]->getPosition(), at({510, 805}));
    EXPECT_EQ(layer->num_sprite[10]->getPosition(), at({510, 165}));
    // The next page waits 1000 design units to the right of its slots: 220 becomes 1220 and 510
    // becomes 1510.
    EXPECT_EQ(layer->num_sprite[11]->getPosition(), at({1220, 805}));
    EXPECT_EQ(layer->num_sprite[20]->getPosition(), at({1510, 165}));
    EXPECT_EQ(layer->num_sprite[7]->getTextureName(), "num7.png");
    // This is in the number's own coordinates, so it does not go through at().
    EXPECT_EQ(layer->star_sprite[7]->getPosition(), (eng::Vec2{70, 10}));
}

TEST_F(Select, PagingToPageOneAndBackSlidesBothPages) {
    layer = open(1);
    ASSERT_NE(layer, nullptr);
    tapAndSettle(layer->next_sprite);
    EXPECT_EQ(layer->page_no, 1);
    EXPECT_TRUE(eng::logsink::contains("1"));
    EXPECT_TRUE(layer->prev_sprite->isVisible());
    EXPECT_EQ(env.audio().effectCount("Button.mp3"), 1);
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(layer->num_sprite[i]->getPosition(), at(Level_screen::leftWaitingPlace(i)));
    for (int i = 11; i <= 20; ++i)
        EXPECT_EQ(layer->num_sprite[i]->getPosition(), at(Level_screen::gridPlace(i)));
    EXPECT_EQ(layer->num_sprite[11]->getPosition(), at({220, 805}));
    // Pages already passed wait at the mirror image of their slots, 220 at -220 and 510 at -510,
    // not shifted by 1000 as on the right.
    EXPECT_EQ(layer->num_sprite[1]->getPosition(), at({-220, 805}));
    EXPECT_EQ(layer->num_sprite[2]->getPosition(), at({-510, 805}));
    // The page after the shown one has not moved from its waiting place.
    EXPECT_EQ(layer->num_sprite[21]->getPosition(), at({1220, 805}));

    // Cleared so that the 0 looked for below can come just from the way back.
    eng::logsink::clear();
    tapAndSettle(layer->prev_sprite);
    EXPECT_EQ(layer->page_no, 0);
    EXPECT_TRUE(eng::logsink::contains("0"));
    EXPECT_FALSE(layer->prev_sprite->isVisible());
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(layer->num_sprite[i]->getPosition(), at(Level_screen::gridPlace(i)));
    for (int i = 11; i <= 20; ++i)
        EXPECT_EQ(layer->num_sprite[i]->getPosition(), at(Level_screen::rightWaitingPlace(i)));
}

TEST_F(Select, TheSlideEasesOutPastItsTargetAndTakesOneSecond) {
    layer = open(1);
    ASSERT_NE(layer, nullptr);
    env.tap(layer->next_sprite->getPosition());
    env.frames(1);
    const float target = at({220, 805}).x;
    // Starts far above any position on the screen, so the first frame sampled replaces it.
    float lowest = 1e9f;
    for (int f = 0; f < 58; ++f) {
        env.frames(1);
        lowest = std::min(lowest, layer->num_sprite[11]->getPositionX());
    }
    // Number 11 comes in from the right, so going past the slot means an x smaller than the
    // target.
    EXPECT_LT(lowest, target - 1.f) << "ease-back-out overshoots the slot";
    // Together with the 58 frames above this makes 60, one second of sliding, after which the
    // number must stand exactly on its slot.
    env.frames(2);
    EXPECT_FLOAT_EQ(layer->num_sprite[11]->getPositionX(), target);
}

TEST_F(Select, HiddenArrowsStillAnswerButThePageIsClamped) {
    layer = open(1);
    ASSERT_NE(layer, nullptr);
    env.tap(layer->prev_sprite->getPosition());
    env.run(1.2f);
    // The page number is logged before it is clamped: the log says -1 while page_no stays 0.
    EXPECT_TRUE(eng::logsink::contains("-1"));
    EXPECT_EQ(layer->page_no, 0);
    EXPECT_EQ(env.audio().effectCount("Button.mp3"), 1);
    EXPECT_FALSE(layer->prev_sprite->isVisible());
    for (int i = 1; i <= 10; ++i)
        EXPECT_EQ(layer->num_sprite[i]->getPosition(), at(Level_screen::gridPlace(i)));

    for (int page = 1; page <= kLastPage; ++page) tapAndSettle(layer->next_sprite);
    EXPECT_EQ(layer->page_no, kLastPage);
    EXPECT_FALSE(layer->next_sprite->isVisible());
    // With 47 levels the last page is 4 and its first level is 41; levels 1 to 40 must then all
    // wait on the left.
    const int lastPageFirst = kLastPage * 10 + 1;
    for (int i = lastPageFirst; i <= kLast; ++i)
        EXPECT_EQ(layer->num_sprite[i]->getPosition(), at(Level_screen::gridPlace(i)));
    for (int i = 1; i < lastPageFirst; ++i)
        EXPECT_EQ(layer->num_sprite[i]->getPosition(), at(Level_screen::leftWaitingPlace(i)));

    eng::logsink::clear();
    // One tap too many: the log shows the number past the end, but the page stays and its levels
    // keep their slots.
    tapAndSettle(layer->next_sprite);
    EXPECT_TRUE(eng::logsink::contains(std::to_string(kLastPage + 1)));
    EXPECT_EQ(layer->page_no, kLastPage);
    EXPECT_FALSE(layer->next_sprite->isVisible());
    for (int i = lastPageFirst; i <= kLast; ++i)
        EXPECT_EQ(layer->num_sprite[i]->getPosition(), at(Level_screen::gridPlace(i)));

    tapAndSettle(layer->prev_sprite);
    EXPECT_EQ(layer->page_no, kLastPage - 1);
    EXPECT_TRUE(layer->next_sprite->isVisible());
}

// A locked number answers a tap with a short shake from side to side and
// the click, but no pulse, no feathers and no level.
TEST_F(Select, ALockedNumberShakesAndClicksButStaysShut) {
    layer = open(4, {90, 60, 30});
    ASSERT_NE(layer, nullptr);
    eng::Sprite* locked = layer->num_sprite[5];
    const eng::Vec2 home = locked->getPosition();
    // Feathers would be added as a child of the layer, so an unchanged count shows that none were
    // shed.
    const size_t children = layer->getChildrenCount();
    env.tap(home);
    env.frames(4);  // the tap, then 3 of the first 0.05 s
    // The shake goes to the left first, by more than 3 design units after three frames.
    EXPECT_LT(locked->getPositionX(), home.x - 3.f * layer->designScaleX);
    EXPECT_EQ(locked->getPositionY(), home.y);
    EXPECT_EQ(env.audio().effectCount("Button.mp3"), 1);
    env.frames(6);
    EXPECT_GT(locked->getPositionX(), home.x + 3.f * layer->designScaleX) << "and over to the other side";
    // An unchanged scale means there was no pulse.
    EXPECT_FLOAT_EQ(locked->getScaleX(), layer->designScaleX);
    EXPECT_EQ(layer->getChildrenCount(), children);
    EXPECT_EQ(lvl, 1);
    env.run(0.3f);
    EXPECT_NEAR(locked->getPositionX(), home.x, 1e-3f) << "back where it was";
    // Tapped again while it shakes: the two shakes add up to none.
    env.tap(home);
    env.frames(5);
    env.tap(home);
    env.run(0.5f);
    EXPECT_NEAR(locked->getPositionX(), home.x, 1e-3f);
    // One click from the first tap and two from the pair that overlapped.
    EXPECT_EQ(env.audio().effectCount("Button.mp3"), 3);
    // Well beyond the 0.7 s after which an open number starts its level, so a start that was
    // wrongly scheduled would show.
    env.run(2.f);
    EXPECT_EQ(runningLayer<Level_screen>(), layer);
    EXPECT_EQ(lvl, 1);
    // Three levels won, the fourth open, the rest locked.
    if (const char* shot = std::getenv("PERCH_SELECT_SCREENSHOT")) {
        EXPECT_TRUE(env.saveScreenshot(shot));
    }
}

TEST_F(Select, AnOpenNumberPulsesShedsFeathersAndStartsItsLevel) {
    layer = open(5);
    ASSERT_NE(layer, nullptr);
    eng::Sprite* num = layer->num_sprite[4];
    env.tap(num->getPosition());
    env.frames(1);
    // lvl is set when the tap is handled, long before the level itself opens.
    EXPECT_EQ(lvl, 4);
    EXPECT_EQ(env.audio().effectCount("Button.mp3"), 1);
    ASSERT_NE(layer->feather, nullptr);
    EXPECT_EQ(layer->feather->getParent(), layer);
    EXPECT_EQ(layer->feather->getPosition(), num->getPosition());
    env.run(0.1f);
    EXPECT_NEAR(num->getScaleX(), 1.1f * layer->designScaleX, 0.02f);

    // The 0.1 s already run counts as six frames. The limit of 120 keeps the loop from running
    // forever if no transition comes.
    int frames = 6;  // since the tap was handled
    while (!eng::Director::getInstance()->getRunningScene()->isTransition() && frames < 120) {
        env.frames(1);
        ++frames;
    }
    // The fade must begin 0.7 s after the tap, give or take two and a half frames.
    EXPECT_NEAR(frames * eng::kFrameSeconds, 0.7f, 2.5f * eng::kFrameSeconds);
    env.run(1.05f);
    EXPECT_EQ(runningLevel(), 4);
}

// MUSIC at 1 means muted. The taps cover both arrows, a locked number and an open one, as each
// could make the click.
TEST_F(Select, WhenMutedLevelTapsAndPagingAreSilent) {
    MUSIC = 1;
    layer = open(1);
    ASSERT_NE(layer, nullptr);
    tapAndSettle(layer->next_sprite);
    tapAndSettle(layer->prev_sprite);
    tapAndSettle(layer->num_sprite[2]);  // locked
    env.tap(layer->num_sprite[1]->getPosition());
    env.frames(1);
    EXPECT_EQ(lvl, 1);
    EXPECT_TRUE(env.audio().effects().empty());
}

struct StartCase {
    int level;
    bool opens;  // a level of the list opens; any other number leaves the screen as it is
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << "level " << c.level; }

class SelectStart : public Select, public ::testing::WithParamInterface<StartCase> {};

// Calls start() directly with lvl set by hand, so numbers that no sprite offers can be tried as
// well.
TEST_P(SelectStart, OpensLevelLvlOrStays) {
    const StartCase& c = GetParam();
    layer = open(kLast + 1);
    ASSERT_NE(layer, nullptr);
    lvl = c.level;
    layer->start(0.f);
    env.run(1.1f);
    EXPECT_EQ(runningLevel(), c.opens ? c.level : 0);
    // Exactly one of the two holds: either the level runs or the select screen is still there.
    EXPECT_EQ(runningLayer<Level_screen>() != nullptr, !c.opens);
    // A refused number is left in lvl as it was, not put back into range.
    EXPECT_EQ(lvl, c.level);
}

// The cases take both ends of the list and the first number beyond each. The names are built from
// the level numbers and GoogleTest needs them to be unique, so kLast must not equal another level
// listed here.
INSTANTIATE_TEST_SUITE_P(Levels, SelectStart,
                         ::testing::Values(StartCase{1, true}, StartCase{20, true},
                                           StartCase{21, true}, StartCase{kLast, true},
                                           StartCase{0, false}, StartCase{kLast + 1, false}),
                         [](const auto& info) { return "level_" + std::to_string(info.param.level); });

TEST_F(Select, ATapOnLevelTwentyOneOnPageTwoOpensIt) {
    layer = open(kLast + 1);
    ASSERT_NE(layer, nullptr);
    // Page 2 holds levels 21 to 30. Each slide has to finish before the next tap, so that level 21
    // stands in its slot when it is tapped.
    tapAndSettle(layer->next_sprite);
    tapAndSettle(layer->next_sprite);
    ASSERT_EQ(layer->page_no, 2);
    env.tap(layer->num_sprite[21]->getPosition());
    env.run(0.7f + 1.1f);
    EXPECT_EQ(lvl, 21);
    EXPECT_EQ(runningLevel(), 21);
}

TEST_F(Select, HomeGoesBackToTheMenuThroughAFade) {
    layer = open(1);
    ASSERT_NE(layer, nullptr);
    env.tap(layer->home_menu->getPosition());
    // Two frames: one for the tap to be handled, one for the transition to become the running
    // scene.
    env.frames(2);
    EXPECT_EQ(env.audio().effectCount("Button.mp3"), 1);
    EXPECT_TRUE(eng::Director::getInstance()->getRunningScene()->isTransition());
    env.run(1.05f);
    EXPECT_NE(runningLayer<HelloWorld>(), nullptr);
}

TEST_F(Select, AsksForTheFullScreenAdAndLogsTouchMoves) {
    layer = open(1);
    ASSERT_NE(layer, nullptr);
    // Opening the screen asks for the advertisement once, without any tap.
    EXPECT_EQ(eng::logsink::count("full-screen advertisement"), 1);
    const eng::Vec2 p = at({400, 600});
    env.touchBegan(at({400, 700}));
    env.touchMoved(p);
    env.frames(1);
    char line[64];
    // Must match the format of the screen's own log line, six decimals for each number, such as
    // 400.000000 600.000000.
    std::snprintf(line, sizeof line, "%f %f", p.x, p.y);
    EXPECT_EQ(eng::logsink::count(line), 1);
    EXPECT_EQ(layer->touch_point, p);
    env.touchEnded(p);
    env.frames(1);
    // A drag let go between the numbers leaves the select screen running.
    EXPECT_EQ(runningLayer<Level_screen>(), layer);
}

// The same fixture on a frame twice as large both ways, so the design scale is 2.
class SelectOnTablet : public Select {
protected:
    SelectOnTablet() : Select({1536, 2048}) {}
};

TEST_F(SelectOnTablet, PositionsAndScalesFollowTheScreen) {
    layer = open(3, {90, 10});
    ASSERT_NE(layer, nullptr);
    EXPECT_FLOAT_EQ(layer->designScaleX, 2.f);
    // Number 10 has its slot at (510, 165) in design units, doubled here.
    EXPECT_EQ(layer->num_sprite[10]->getPosition(), (eng::Vec2{1020, 330}));
    EXPECT_FLOAT_EQ(layer->num_sprite[10]->getScaleY(), 2.f);
    // The star strip keeps its place and size on the badge: the badge's
    // scale is the only one applied to it.
    EXPECT_EQ(layer->star_sprite[1]->getPosition(), (eng::Vec2{70, 10}));
    EXPECT_FLOAT_EQ(layer->star_sprite[1]->getScaleX(), 1.f);
    // The strip's own rectangle taken through all its parents to the screen, which shows the scale
    // that really applies to it.
    const eng::Rect strip = eng::transformRect(
        eng::Rect(0, 0, layer->star_sprite[1]->getContentSize().width,
                  layer->star_sprite[1]->getContentSize().height),
        layer->star_sprite[1]->getNodeToWorldTransform());
    // A factor of 2 shows that the badge's scale is applied once; a strip scaled by itself as well
    // would come out four times as wide.
    EXPECT_FLOAT_EQ(strip.size.width, 2.f * layer->star_sprite[1]->getContentSize().width);
    const eng::Rect badge = layer->num_sprite[1]->getBoundingBox();
    // The strip's centre is 70 units from the badge's left edge, so 140 points on this screen.
    EXPECT_FLOAT_EQ(strip.getMidX(), badge.getMinX() + 2.f * 70.f);
    EXPECT_FLOAT_EQ(layer->home_item->getScaleX(), 2.f);
    tapAndSettle(layer->next_sprite);
    // The left waiting place (-220, 805), doubled.
    EXPECT_EQ(layer->num_sprite[1]->getPosition(), (eng::Vec2{-440, 1610}));
}

}  // namespace
