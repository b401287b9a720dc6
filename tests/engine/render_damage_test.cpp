// What a renderer that keeps its picture between frames draws again: the
// areas where this frame's quads differ from the last frame's.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/damage.h"

using eng::DamageRegion;
using eng::PixelRect;

namespace {

// A quad of a test frame: what it shows (`look`) and where.
struct Quad {
    int look;
    PixelRect where;
    PixelRect box() const { return where; }
    bool operator==(const Quad& o) const { return look == o.look && where == o.where; }
};

const PixelRect kPicture{0, 0, 1000, 1000};

std::vector<PixelRect> changes(const std::vector<Quad>& before, const std::vector<Quad>& now) {
    DamageRegion region(kPicture);
    eng::addChanges(before, now, region);
    return region.rects();
}

Quad at(int look, int x, int y) { return {look, {x, y, x + 10, y + 10}}; }

}  // namespace

TEST(Damage, RectanglesMergeWhereTheyOverlapAndStayApartElsewhere) {
    DamageRegion region(kPicture);
    region.add({0, 0, 10, 10});
    region.add({100, 100, 110, 110});
    region.add({5, 5, 20, 20});  // overlaps the first
    ASSERT_EQ(region.rects().size(), 2u);
    EXPECT_EQ(region.rects()[0], (PixelRect{100, 100, 110, 110}));
    EXPECT_EQ(region.rects()[1], (PixelRect{0, 0, 20, 20}));
    // One that bridges both swallows them (and what the union then reaches).
    region.add({15, 15, 105, 105});
    ASSERT_EQ(region.rects().size(), 1u);
    EXPECT_EQ(region.rects()[0], (PixelRect{0, 0, 110, 110}));
    EXPECT_FALSE(region.whole());
}

TEST(Damage, RegionStaysInsideItsBoundsAndIgnoresEmptyRectangles) {
    DamageRegion region(kPicture);
    region.add({-50, 990, 20, 1200});
    region.add({30, 30, 30, 40});
    ASSERT_EQ(region.rects().size(), 1u);
    EXPECT_EQ(region.rects()[0], (PixelRect{0, 990, 20, 1000}));
}

TEST(Damage, TooManyRectanglesMergeTheNearestAndMostOfThePictureBecomesTheWhole) {
    DamageRegion few(kPicture, 3);
    few.add({0, 0, 10, 10});
    few.add({500, 500, 510, 510});
    few.add({900, 0, 910, 10});
    few.add({20, 0, 30, 10});  // beside the first: those two merge, the far ones stay
    ASSERT_EQ(few.rects().size(), 3u);
    EXPECT_EQ(few.rects()[2], (PixelRect{0, 0, 30, 10}));
    EXPECT_EQ(few.rects()[0], (PixelRect{500, 500, 510, 510}));
    EXPECT_EQ(few.rects()[1], (PixelRect{900, 0, 910, 10}));

    DamageRegion most(kPicture);
    most.add({0, 0, 1000, 500});
    EXPECT_FALSE(most.whole());
    most.add({0, 600, 1000, 700});  // 60% of the picture
    EXPECT_TRUE(most.whole());
    ASSERT_EQ(most.rects().size(), 1u);
    EXPECT_EQ(most.rects()[0], kPicture);
    most.add({5, 5, 6, 6});
    EXPECT_EQ(most.rects().size(), 1u);
}

TEST(Damage, FramesCompareQuadByQuadInDrawingOrder) {
    const std::vector<Quad> frame{at(1, 0, 0), at(2, 100, 0), at(3, 200, 0), at(4, 300, 0)};
    struct Case {
        const char* what;
        std::vector<Quad> now;
        std::vector<PixelRect> drawn;
    };
    const std::vector<Case> cases{
        {"nothing changed", frame, {}},
        {"a quad moved: where it was and where it is",
         {at(1, 0, 0), at(2, 100, 50), at(3, 200, 0), at(4, 300, 0)},
         {{100, 0, 110, 10}, {100, 50, 110, 60}}},
        {"a quad shows something else in its place",
         {at(1, 0, 0), at(9, 100, 0), at(3, 200, 0), at(4, 300, 0)},
         {{100, 0, 110, 10}}},
        {"one added in the middle: only it, not all drawn after it",
         {at(1, 0, 0), at(2, 100, 0), at(7, 500, 500), at(3, 200, 0), at(4, 300, 0)},
         {{500, 500, 510, 510}}},
        {"one taken away in the middle: only where it was",
         {at(1, 0, 0), at(3, 200, 0), at(4, 300, 0)},
         {{100, 0, 110, 10}}},
        {"added at the end", {at(1, 0, 0), at(2, 100, 0), at(3, 200, 0), at(4, 300, 0), at(5, 0, 900)},
         {{0, 900, 10, 910}}},
        {"taken away at the end", {at(1, 0, 0), at(2, 100, 0)}, {{200, 0, 210, 10}, {300, 0, 310, 10}}},
        // Two unchanged quads drawn in the other order change what shows
        // where they overlap: one of them counts as changed.
        {"two swapped", {at(1, 0, 0), at(3, 200, 0), at(2, 100, 0), at(4, 300, 0)},
         {{200, 0, 210, 10}}},
    };
    for (const Case& c : cases) EXPECT_EQ(changes(frame, c.now), c.drawn) << c.what;
}

TEST(Damage, AFirstFrameAndAnEmptyOneDrawEverythingThatWasOrIsThere) {
    const std::vector<Quad> frame{at(1, 0, 0), at(2, 100, 0)};
    EXPECT_EQ(changes({}, frame), (std::vector<PixelRect>{{0, 0, 10, 10}, {100, 0, 110, 10}}));
    EXPECT_EQ(changes(frame, {}), (std::vector<PixelRect>{{0, 0, 10, 10}, {100, 0, 110, 10}}));
}
