// Sizes are game design: the chick must rest upright at its win height on
// the ground, the panel's parts must sit on the panel, the badge's star
// strip must hang centred on it. These read the manifest and the chick's
// body, so a resized row that breaks the layout fails here.
#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <string>

#include "manifest_rows.h"

namespace {

using assets_test::findRow;
using assets_test::readManifest;
using assets_test::Row;

struct Box {
    double x0, y0, x1, y1;
    bool inside(const Box& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box at(const Row& r, double cx, double cy) {
    return {cx - r.width / 2.0, cy - r.height / 2.0, cx + r.width / 2.0, cy + r.height / 2.0};
}

const Row& need(const std::vector<Row>& rows, const std::string& f) {
    const Row* r = findRow(rows, f);
    if (!r) {
        ADD_FAILURE() << f << " is not in the manifest";
        static Row none;
        return none;
    }
    return *r;
}

// Lowest point of body "angry" below the chick sprite's centre, in points.
double chickFootBelowCentre(const Row& chick) {
    std::string text = assets_test::readFile(assets_test::assetsDir() + "/chickenscene.json");
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    double lowest = 1e9;
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("rigidBodies")) return lowest;
    for (const auto& b : doc["rigidBodies"].GetArray())
        if (std::string(b["name"].GetString()) == "angry")
            for (const auto& poly : b["polygons"].GetArray())
                for (const auto& p : poly.GetArray())
                    lowest = std::min(lowest, p["y"].GetDouble() * chick.width);
    return chick.height / 2.0 - lowest;
}

TEST(Layout, UprightChickRestsAtItsWinHeightOnBothGrounds) {
    auto rows = readManifest();
    const Row& ground = need(rows, "bgground.png");
    const Row& chick = need(rows, "nrml_chick.png");
    const double foot = chickFootBelowCentre(chick);
    struct Case { double groundY, restAbout, fall, win; };
    // the ground body is (w - 20, h), 15 points below the sprite's centre
    for (const Case& c : {Case{136, 244, 200, 230}, Case{36, 144, 100, 130}}) {
        double top = c.groundY - 15 + ground.height / 2.0;
        double rest = top + foot;
        EXPECT_NEAR(rest, c.restAbout, 3.0) << "ground at " << c.groundY;
        EXPECT_GT(rest, c.win) << "an upright chick on the ground must count as a win";
        EXPECT_GT(rest, c.fall);
    }
    for (const char* other : {"sad_chick.png", "hpy1_chick.png"}) {
        const Row& r = need(rows, other);
        EXPECT_EQ(r.width, chick.width) << other;
        EXPECT_EQ(r.height, chick.height) << other;
    }
}

TEST(Layout, ResultPanelHoldsItsTitleStarsAndButtons) {
    auto rows = readManifest();
    Box panel = at(need(rows, "panel.png"), 384, 512);
    Box goTitle = at(need(rows, "go_text.png"), 384, 595);
    Box loTitle = at(need(rows, "lo_text.png"), 384, 595);
    // after a loss the buttons sit lower, under the line that says why
    Box replay = at(need(rows, "replay.png"), 384, 488);
    Box levelsLost = at(need(rows, "level.png"), 384, 403);
    Box fell = at(need(rows, "lost_fall.png"), 384, 544);
    Box timeUp = at(need(rows, "lost_time.png"), 384, 544);
    Box next = at(need(rows, "Next.png"), 250, 425);
    Box levelsWon = at(need(rows, "level.png"), 530, 425);
    std::vector<Box> stars;
    for (double x : {270.0, 390.0, 510.0}) stars.push_back(at(need(rows, "back_star.png"), x, 517));
    EXPECT_EQ(need(rows, "star.png").width, need(rows, "back_star.png").width);
    for (const Box& b : {goTitle, loTitle, fell, timeUp, replay, levelsLost, next, levelsWon, stars[0], stars[1],
                         stars[2]})
        EXPECT_TRUE(b.inside(panel)) << "a part sticks out of the panel at (" << b.x0 << ", " << b.y0 << ")";
    // after a loss: title, why, replay, levels; after a win: title, stars, next, levels
    EXPECT_FALSE(replay.overlaps(levelsLost));
    EXPECT_FALSE(goTitle.overlaps(replay));
    for (const Box& why : {fell, timeUp}) {
        EXPECT_FALSE(why.overlaps(goTitle));
        EXPECT_FALSE(why.overlaps(replay));
    }
    EXPECT_FALSE(next.overlaps(levelsWon));
    for (const Box& s : stars) {
        EXPECT_FALSE(s.overlaps(next));
        EXPECT_FALSE(s.overlaps(levelsWon));
        // the title may touch the stars' tips by a few points, no more
        EXPECT_LT(s.y1 - loTitle.y0, 6.0);
    }
    EXPECT_FALSE(stars[0].overlaps(stars[1]));
}

TEST(Layout, TopButtonsAndBarKeepApart) {
    auto rows = readManifest();
    Box levels = at(need(rows, "lvlscreen_btn.png"), 80, 780);
    Box refresh = at(need(rows, "refresh_btn.png"), 180, 780);
    Box frame = at(need(rows, "progress.png"), 134, 860);
    Box fill = at(need(rows, "back_progress.png"), 134, 860);
    EXPECT_FALSE(levels.overlaps(refresh));
    EXPECT_FALSE(frame.overlaps(levels));
    EXPECT_FALSE(frame.overlaps(refresh));
    EXPECT_TRUE(fill.inside(frame)) << "the frame must cover the whole fill";
    EXPECT_GE(frame.x0, 0.0);
}

TEST(Layout, StarStripHangsCentredOnEveryBadge) {
    auto rows = readManifest();
    const Row& strip = need(rows, "blank_star.png");
    for (const char* s : {"1_star.png", "2_star.png", "3_star.png"}) {
        EXPECT_EQ(need(rows, s).width, strip.width) << s;
        EXPECT_EQ(need(rows, s).height, strip.height) << s;
    }
    for (int i = 1; i <= 50; ++i) {
        const Row& badge = need(rows, "num" + std::to_string(i) + ".png");
        // the strip's centre is (70, 10) in the badge's own space
        EXPECT_NEAR(badge.width / 2.0, 70.0, 2.0) << "num" << i;
        EXPECT_LE(strip.width, badge.width) << "num" << i;
        // grid: 290 apart across, 160 down; badges never touch
        EXPECT_LT(badge.width, 290) << "num" << i;
        EXPECT_LT(badge.height + strip.height / 2.0 - 10, 160) << "num" << i;
    }
}

}  // namespace
