/*
 * Checks how a bar-type progress timer cuts its sprite down to a percentage. Each fixture test
 * starts from a new 200 x 20 bar, sets percentage, midpoint or change rate, and reads back the
 * visible rectangle. Two tests also draw into a recorder, to see that the quad and its texture
 * source follow that rectangle.
 */
#include <gtest/gtest.h>

#include "draw_recorder.h"
#include "engine/scene/sprite.h"
#include "engine/testing/headless.h"
#include "engine/ui/progress_timer.h"

using eng::ProgressTimer;
using eng::Rect;
using perch_test::RecordingRenderer;

namespace {

class Bar : public ::testing::Test {
protected:
    eng::testing::HeadlessEnv env;
    perch_test::ScratchDir dir{"progress"};
    // Declared last, so it is destroyed before the scratch directory and the environment.
    std::unique_ptr<ProgressTimer> bar;

    // The countdown bar's set-up: 200 x 20, filling from the left.
    void SetUp() override {
        dir.png("bar.png", 200, 20);
        bar = ProgressTimer::create(eng::Sprite::create("bar.png"));
        // A fatal failure here keeps the test body from running on a null bar.
        ASSERT_NE(bar, nullptr);
        bar->setType(ProgressTimer::Type::Bar);
        bar->setMidpoint({0, 0});
        bar->setBarChangeRate({1, 0});
        bar->setPosition(134, 860);
    }
};

struct Clip {
    float percent;
    float visibleWidth;
};

}  // namespace

TEST_F(Bar, ClipsTheSpriteFromTheLeft) {
    // Both ends and a value between: 37% of 200 is 74.
    for (Clip c : std::vector<Clip>{{0, 0}, {37, 74}, {100, 200}}) {
        SCOPED_TRACE(c.percent);
        bar->setPercentage(c.percent);
        Rect v = bar->visibleRect();
        EXPECT_FLOAT_EQ(v.origin.x, 0.f);
        EXPECT_FLOAT_EQ(v.origin.y, 0.f);
        EXPECT_FLOAT_EQ(v.size.width, c.visibleWidth);
        EXPECT_FLOAT_EQ(v.size.height, 20.f);

        RecordingRenderer r;
        bar->visit(r, eng::Affine::identity());
        // An empty bar draws no quad, so there is none to index below.
        if (c.visibleWidth == 0.f) {
            EXPECT_TRUE(r.quads.empty());
            continue;
        }
        ASSERT_EQ(r.quads.size(), 1u);
        const auto& q = r.quads[0];
        // The node is centred on (134, 860): its left edge is at 34.
        EXPECT_FLOAT_EQ(q.bl.x, 34.f);
        EXPECT_FLOAT_EQ(q.br.x, 34.f + c.visibleWidth);
        EXPECT_FLOAT_EQ(q.bl.y, 850.f);
        EXPECT_FLOAT_EQ(q.tl.y, 870.f);
        EXPECT_FLOAT_EQ(q.src.origin.x, 0.f);
        // Source and quad shrink together: the picture is cut off, not squeezed.
        EXPECT_FLOAT_EQ(q.src.size.width, c.visibleWidth);
        EXPECT_FLOAT_EQ(q.src.size.height, 20.f);
    }
}

TEST_F(Bar, PercentageIsClampedToZeroToHundred) {
    bar->setPercentage(150.f);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 100.f);
    EXPECT_FLOAT_EQ(bar->visibleRect().size.width, 200.f);
    bar->setPercentage(-5.f);
    EXPECT_FLOAT_EQ(bar->getPercentage(), 0.f);
    EXPECT_FLOAT_EQ(bar->visibleRect().size.width, 0.f);
}

TEST_F(Bar, MidpointAndRateChooseWhereTheBarGrowsFrom) {
    bar->setPercentage(50.f);
    // With the midpoint at the right edge, the visible half starts at 200 - 100 = 100.
    bar->setMidpoint({1, 0});
    Rect fromRight = bar->visibleRect();
    EXPECT_FLOAT_EQ(fromRight.origin.x, 100.f);
    EXPECT_FLOAT_EQ(fromRight.size.width, 100.f);
    bar->setMidpoint({0.5f, 0.5f});
    // Only the height shrinks now: half of 20 is 10, and the midpoint splits the hidden 10 into 5
    // on either side.
    bar->setBarChangeRate({0, 1});
    Rect vertical = bar->visibleRect();
    EXPECT_FLOAT_EQ(vertical.size.width, 200.f);
    EXPECT_FLOAT_EQ(vertical.origin.y, 5.f);
    EXPECT_FLOAT_EQ(vertical.size.height, 10.f);
    // The texture rows run from the top: the middle band of rows 5..15.
    RecordingRenderer r;
    bar->visit(r, eng::Affine::identity());
    ASSERT_EQ(r.quads.size(), 1u);
    EXPECT_FLOAT_EQ(r.quads[0].src.origin.y, 5.f);
    EXPECT_FLOAT_EQ(r.quads[0].src.size.height, 10.f);
}

TEST(BarCreate, NoSpriteNoTimer) { EXPECT_EQ(ProgressTimer::create(nullptr), nullptr); }
