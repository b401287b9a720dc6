// The whole game from an empty data folder, through its own screens: the main
// menu's play button, level 1 on the level select, then every level with its
// recorded script and the result panel's "next", up to the level select that
// follows the last level. The progress file must then hold every best score
// and the frontier one past the last; and a game killed at any moment keeps
// every win saved before.
//
// Every level plays its recorded script and must give exactly the recorded
// win.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/progress.h"
#include "app/replay.h"
#include "engine/engine.h"
#include "engine/testing/headless.h"
#include "engine/transition/transition.h"
#include "app/rules.h"
#include "play/play_test_support.h"
#include "scenes/menu/hello_world.h"
#include "scenes/play/play_layer.h"
#include "scenes/select/level_screen.h"

namespace {

// The levels of the level list.
const int kLevels = static_cast<int>(playtest::levelNumbers().size());

struct Plan {
    std::vector<perch::ScriptTap> taps;
    int score = 0;  // the recorded score
};

// The recorded script of every level. A level without a script, or a script
// without its expected win, is a fault of the level and is reported as such.
bool loadPlans(std::vector<Plan>& plans, std::string& error) {
    plans.assign(kLevels + 1, Plan{});
    for (int n = 1; n <= kLevels; ++n) {
        const std::string path =
            std::string(PERCH_SOURCE_DIR) + "/levels/scripts/level" + std::to_string(n) + ".txt";
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        int stars = 0;
        std::istringstream lines(text.str());
        for (std::string line; std::getline(lines, line);)
            if (std::sscanf(line.c_str(), "# expect: won score=%d stars=%d", &plans[n].score, &stars) == 2)
                break;
        if (plans[n].score == 0) {
            error = path + ": no script with an expected win";
            return false;
        }
        if (!perch::parseTapScript(text.str(), path, plans[n].taps, error)) return false;
    }
    return true;
}

template <class T>
T* running() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene || scene->isTransition()) return nullptr;
    for (const auto& child : scene->getChildren())
        if (auto* t = dynamic_cast<T*>(child.get())) return t;
    return nullptr;
}

// Drives the real game headless on a progress file in its own folder.
class Game {
public:
    explicit Game(const std::string& file) {
        eng::KeyValueStore::setInstance(std::make_unique<eng::FileStore>(file));
        perch::progress::reset();
        app_ = std::make_unique<GameApp>();
        app_->initContextAttrs();
        app_->applicationDidFinishLaunching();
    }

    eng::testing::HeadlessEnv& env() { return env_; }

    // Steps frames until `done` holds; false after `limit` seconds.
    bool runUntil(const std::function<bool()>& done, float limit) {
        for (int n = static_cast<int>(limit * eng::kFramesPerSecond); n > 0; --n) {
            if (done()) return true;
            env_.frame();
        }
        return done();
    }

    // Main menu -> play -> the level select -> level 1.
    bool openFirstLevel() {
        if (!runUntil([] { return running<HelloWorld>() != nullptr; }, 2.f)) return false;
        env_.tap(running<HelloWorld>()->play_sprite->getPosition());
        if (!runUntil([] { return running<Level_screen>() != nullptr; }, 3.f)) return false;
        env_.run(1.2f);  // the numbers slide in
        env_.tap(running<Level_screen>()->num_sprite[1]->getPosition());
        return true;
    }

    // Waits for the level scene the game is switching to and plays `plan`
    // on it from its first frame, as `perch --replay` does; the result.
    perch::ReplayResult play(const Plan& plan) {
        perch::ReplayResult none;
        eng::TransitionScene* fade = nullptr;
        PlayLayer* layer = nullptr;
        runUntil(
            [&] {
                auto* t = dynamic_cast<eng::TransitionScene*>(env_.runningScene());
                if (!t || !t->getInScene()) return false;
                layer = perch::findPlayLayer(*t->getInScene());
                fade = t;
                return layer != nullptr;
            },
            3.f);
        if (!layer) return none;
        perch::ReplayRunner::Options quiet;
        quiet.print = false;
        auto* runner = fade->getInScene()->addChild(perch::ReplayRunner::create(layer, plan.taps, quiet));
        const auto result = runner->sharedResult();
        runUntil([&] { return result->outcome != perch::Outcome::Playing; }, 50.f);
        return *result;
    }

    // After a win: the panel's "next", once the panel is in place (it
    // stands clear of the chick, so its height differs from level to level).
    void next() {
        env_.run(1.5f);
        PlayLayer* layer = running<PlayLayer>();
        if (!layer) return;
        for (const auto& child : layer->getChildren())
            if (auto* menu = dynamic_cast<eng::Menu*>(child.get()))
                for (eng::MenuItemImage* item : menu->items())
                    if (item->getNormalImage() && item->getNormalImage()->getTextureName() == "Next.png")
                        env_.tap(menu->getPosition());
    }

private:
    eng::testing::HeadlessEnv env_;
    std::unique_ptr<GameApp> app_;
};

// What a level ended with, for the messages.
std::string what(int n, const perch::ReplayResult& r) {
    return "level " + std::to_string(n) + ": " + perch::describe(r);
}

class Playthrough : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(loadPlans(plans, error)) << error;
        file = dir.file("progress.json");
    }

    eng::testing::TempDir dir;
    std::string file;
    std::vector<Plan> plans;
};

TEST_F(Playthrough, FromAnEmptyFolderEveryLevelIsWonInOrderAndSaved) {
    std::vector<int> scores(kLevels + 1, 0);
    {
        Game game(file);
        ASSERT_TRUE(game.openFirstLevel());
        for (int n = 1; n <= kLevels; ++n) {
            const perch::ReplayResult r = game.play(plans[n]);
            ASSERT_EQ(r.outcome, perch::Outcome::Won) << what(n, r);
            EXPECT_EQ(r.score, plans[n].score) << what(n, r);
            scores[n] = r.score;
            EXPECT_EQ(CURRENT_LEVEL, n + 1);
            game.next();
        }
        // "Next" on the last level leads to the level select, which shows
        // every level open with its stars, ten a page.
        ASSERT_TRUE(game.runUntil([] { return running<Level_screen>() != nullptr; }, 3.f));
        game.env().run(1.2f);
        Level_screen* select = running<Level_screen>();
        int total = 0;
        const int pages = (kLevels + 9) / 10;
        for (int page = 0; page < pages; ++page) {
            ASSERT_EQ(select->page_no, page);
            for (int n = page * 10 + 1; n <= std::min(page * 10 + 10, kLevels); ++n) {
                SCOPED_TRACE("level " + std::to_string(n));
                const eng::Vec2 at = select->num_sprite[n]->getPosition();
                EXPECT_TRUE(at.x > 0.f && at.x < 768.f && at.y > 0.f && at.y < 1024.f);
                EXPECT_EQ(select->num_sprite[n]->getOpacity(), 255);
                EXPECT_EQ(select->star_sprite[n]->getOpacity(), 255);
                const int stars = perch::rules::starsForScore(scores[n]);
                EXPECT_EQ(select->star_sprite[n]->getTextureName(), std::to_string(stars) + "_star.png");
                total += stars;
            }
            if (page < pages - 1) {
                game.env().tap(select->next_sprite->getPosition());
                game.env().run(1.2f);
            }
        }
        EXPECT_EQ(select->total_star, total);
        if (const char* shot = std::getenv("PERCH_PLAYTHROUGH_SCREENSHOT")) {
            EXPECT_TRUE(game.env().saveScreenshot(shot));
        }
    }
    // Read back as the next launch would.
    eng::FileStore disk(file);
    EXPECT_EQ(disk.getIntegerForKey("DEFAULT", -1), kLevels + 1);
    EXPECT_EQ(disk.getIntegerForKey("CURRENT", -1), kLevels + 1);
    for (int n = 1; n <= kLevels; ++n)
        EXPECT_EQ(disk.getIntegerForKey("prt_" + std::to_string(n), -1), scores[n]) << "level " << n;
}

// A kill point: the child kills itself with SIGKILL once `wins` levels are
// won and saved, `frames` frames later (into the next level, or in the middle
// of a flush when `inFlush`).
struct Kill {
    const char* what;
    int wins;
    int frames;
    bool inFlush;
};

void PrintTo(const Kill& k, std::ostream* os) { *os << k.what; }

class KilledPlaythrough : public Playthrough, public ::testing::WithParamInterface<Kill> {};

TEST_P(KilledPlaythrough, KeepsEveryWinSavedBeforeTheKill) {
    const Kill kill = GetParam();
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child plays and tells its parent each score once it is won.
        close(report[0]);
        Game game(file);
        if (!game.openFirstLevel()) _exit(3);
        for (int n = 1; n <= kLevels; ++n) {
            // The flush of this win stops half way, as if the kill came there.
            const bool cutFlush = kill.inFlush && n == kill.wins + 1;
            if (cutFlush) eng::FileStore::stopFlushAfterForTesting(eng::FileStore::FlushStep::TempHalfWritten);
            const perch::ReplayResult r = game.play(plans[n]);
            if (cutFlush) raise(SIGKILL);
            if (r.outcome != perch::Outcome::Won) _exit(4);
            const std::string line = std::to_string(n) + " " + std::to_string(r.score) + "\n";
            if (write(report[1], line.data(), line.size()) < 0) _exit(5);
            if (!kill.inFlush && n == kill.wins) {
                game.env().frames(kill.frames);
                raise(SIGKILL);
            }
            game.next();
        }
        _exit(6);
    }
    close(report[1]);
    std::string reported;
    char buf[256];
    for (ssize_t got; (got = read(report[0], buf, sizeof buf)) > 0;) reported.append(buf, static_cast<size_t>(got));
    close(report[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the child ended by itself with status " << WEXITSTATUS(status);

    std::vector<int> scores(kLevels + 1, 0);
    int won = 0;
    std::istringstream in(reported);
    for (int n, score; in >> n >> score;) {
        scores[n] = score;
        won = n;
    }
    ASSERT_EQ(won, kill.wins);
    eng::FileStore disk(file);
    EXPECT_EQ(disk.getIntegerForKey("DEFAULT", -1), won + 1);
    EXPECT_EQ(disk.getIntegerForKey("CURRENT", -1), won + 1);
    for (int n = 1; n <= kLevels; ++n)
        EXPECT_EQ(disk.getIntegerForKey("prt_" + std::to_string(n), -1), scores[n]) << "level " << n;
}

INSTANTIATE_TEST_SUITE_P(
    Points, KilledPlaythrough,
    ::testing::Values(Kill{"right after the first win", 1, 0, false},
                      Kill{"two seconds into level 12", 11, 180, false},
                      Kill{"while level 30's win is being written", 29, 0, true},
                      Kill{"on the level select after the last win", kLevels, 200, false}),
    [](const auto& info) { return std::to_string(info.param.wins) + (info.param.inFlush ? "_flush" : "_wins"); });

}  // namespace
