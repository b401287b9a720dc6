// Sizes are game design: the chick must rest upright at its win height on
// the ground, the panel's parts must sit on the panel, the badge's star
// strip must hang centred on it. These read the manifest and the chick's
// body, so a resized row that breaks the layout fails here.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <string>

#include "levels/level_def.h"
#include "manifest_rows.h"
#include "play/play_test_support.h"
#include "scenes/play/countdown.h"
#include "scenes/play/result_panel.h"
#include "scenes/play/scenery.h"
#include "scenes/select/level_screen.h"

namespace {

using assets_test::findRow;
using assets_test::readManifest;
using assets_test::Row;
using Panel = perch::play::ResultPanel;

struct Box {
    double x0, y0, x1, y1;
    bool inside(const Box& o) const { return x0 >= o.x0 && y0 >= o.y0 && x1 <= o.x1 && y1 <= o.y1; }
    bool overlaps(const Box& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

Box at(const Row& r, double cx, double cy) {
    return {cx - r.width / 2.0, cy - r.height / 2.0, cx + r.width / 2.0, cy + r.height / 2.0};
}
Box at(const Row& r, eng::Vec2 c) {
    return at(r, c.x, c.y);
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
    playtest::PlayEnv play;  // the level files, from the assets
    const perch::levels::LevelDef* usual = perch::levels::level_def(1);
    const perch::levels::LevelDef* lower = perch::levels::level_def(20);
    ASSERT_TRUE(usual && lower) << perch::levels::level_error(1) << perch::levels::level_error(20);
    struct Case {
        perch::levels::LevelFrame frame;
        double restAbout;
    };
    // the ground body is the strip's height, a little below the sprite's centre
    for (const Case& c : {Case{usual->frame, 244}, Case{lower->frame, 144}}) {
        const double groundY = c.frame.ground_y, fall = c.frame.fall_height,
                     win = c.frame.win_height;
        double top = groundY - perch::play::kGroundBoxLower + ground.height / 2.0;
        double rest = top + foot;
        EXPECT_NEAR(rest, c.restAbout, 3.0) << "ground at " << groundY;
        EXPECT_GT(rest, win) << "an upright chick on the ground must count as a win";
        EXPECT_GT(rest, fall);
    }
    for (const char* other : {"sad_chick.png", "hpy1_chick.png"}) {
        const Row& r = need(rows, other);
        EXPECT_EQ(r.width, chick.width) << other;
        EXPECT_EQ(r.height, chick.height) << other;
    }
}

// The panel's parts at their offsets from its centre, on a panel at its
// usual place: after a loss the title, the line that says why, replay and
// levels; after a win the title, the stars with the score beside them (one
// row, centred), next and levels.
TEST(Layout, ResultPanelHoldsItsTitleStarsScoreAndButtons) {
    auto rows = readManifest();
    const double x = Panel::kX, y = Panel::kY;
    const double row_y = y + Panel::kRowDY, buttons_y = y + Panel::kButtonsDY;
    Box panel = at(need(rows, "panel.png"), x, y);
    Box goTitle = at(need(rows, "go_text.png"), x, y + Panel::kTitleDY);
    Box loTitle = at(need(rows, "lo_text.png"), x, y + Panel::kTitleDY);
    Box fell = at(need(rows, "lost_fall.png"), x, row_y);
    Box timeUp = at(need(rows, "lost_time.png"), x, row_y);
    Box left = at(need(rows, "replay.png"), x + Panel::kLeftButtonDX, buttons_y);
    Box next = at(need(rows, "Next.png"), x + Panel::kLeftButtonDX, buttons_y);
    Box levels = at(need(rows, "level.png"), x + Panel::kRightButtonDX, buttons_y);
    for (const Box& b : {goTitle, loTitle, fell, timeUp, left, next, levels})
        EXPECT_TRUE(b.inside(panel)) << "a part sticks out of the panel at (" << b.x0 << ", " << b.y0 << ")";
    EXPECT_FALSE(left.overlaps(levels));
    EXPECT_FALSE(next.overlaps(levels));
    for (const Box& why : {fell, timeUp}) {
        EXPECT_FALSE(why.overlaps(goTitle));
        EXPECT_FALSE(why.overlaps(left));
        EXPECT_FALSE(why.overlaps(levels));
    }

    const Row& star = need(rows, "back_star.png");
    EXPECT_EQ(need(rows, "star.png").width, star.width);
    const Row& digit = need(rows, "score0.png");
    for (int d = 1; d <= 9; ++d) {
        const Row& other = need(rows, "score" + std::to_string(d) + ".png");
        EXPECT_EQ(other.width, digit.width) << d;
        EXPECT_EQ(other.height, digit.height) << d;
    }
    // a win scores 20 to 90 (two digits); 100 would take three
    for (int digits : {2, 3}) {
        SCOPED_TRACE(digits);
        const Panel::Row row =
            Panel::winRow(static_cast<float>(star.width), static_cast<float>(digits * digit.width));
        std::vector<Box> stars, pulsed;
        const double half_pulsed = Panel::kStarPulse / 2.0;
        for (int i = 0; i < 3; ++i) {
            const double cx = row.star_x[i];
            stars.push_back(at(star, cx, row_y));
            pulsed.push_back({cx - star.width * half_pulsed, row_y - star.height * half_pulsed,
                              cx + star.width * half_pulsed, row_y + star.height * half_pulsed});
        }
        const Box score{row.score_x, row_y - digit.height / 2.0, row.score_x + digits * digit.width,
                        row_y + digit.height / 2.0};
        for (const Box& b : {score, stars[0], stars[2]})
            EXPECT_TRUE(b.inside(panel)) << "a part sticks out of the panel at (" << b.x0 << ", " << b.y0 << ")";
        for (const Box& s : stars) {
            EXPECT_FALSE(s.overlaps(next));
            EXPECT_FALSE(s.overlaps(levels));
            // the title may touch the stars' tips by a few points, no more
            EXPECT_LT(s.y1 - loTitle.y0, 6.0);
        }
        EXPECT_FALSE(pulsed[0].overlaps(pulsed[1]));
        EXPECT_FALSE(pulsed[1].overlaps(pulsed[2]));
        EXPECT_FALSE(stars[2].overlaps(score));
        EXPECT_FALSE(score.overlaps(loTitle));
        EXPECT_FALSE(score.overlaps(next));
        EXPECT_FALSE(score.overlaps(levels));
    }
}

TEST(Layout, TopButtonsAndBarKeepApart) {
    auto rows = readManifest();
    Box levels = at(need(rows, "lvlscreen_btn.png"), perch::play::kLevelsButtonAt);
    Box refresh = at(need(rows, "refresh_btn.png"), perch::play::kRestartButtonAt);
    Box frame = at(need(rows, "progress.png"), perch::play::kBarAt);
    Box fill = at(need(rows, "back_progress.png"), perch::play::kBarAt);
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
    const eng::Vec2 strip_at = Level_screen::kStarPlace;  // in the badge's own space
    // grid: columns this far apart, rows this far down; badges never touch
    const double across = Level_screen::gridPlace(2).x - Level_screen::gridPlace(1).x;
    const double down = Level_screen::gridPlace(1).y - Level_screen::gridPlace(3).y;
    // a badge for each level of the list
    for (int i : playtest::levelNumbers()) {
        const Row& badge = need(rows, "num" + std::to_string(i) + ".png");
        EXPECT_NEAR(badge.width / 2.0, strip_at.x, 2.0) << "num" << i;
        EXPECT_LE(strip.width, badge.width) << "num" << i;
        EXPECT_LT(badge.width, across) << "num" << i;
        EXPECT_LT(badge.height + strip.height / 2.0 - strip_at.y, down) << "num" << i;
    }
}

}  // namespace
