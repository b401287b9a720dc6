// Tap scripts: their format, their errors, and playing them against a level.
#include "app/replay.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>

#include "app/options.h"
#include "play_test_support.h"

using namespace playtest;

TEST(TapScript, ReadsTapsCommentsAndBlankLines) {
    std::vector<perch::ScriptTap> taps;
    std::string error;
    // Covers a comment line, a blank line, a trailing comment, leading blanks with a tab, an
    // exponent and a CRLF ending. Two taps share the time 1.25, which is allowed because only an
    // earlier time is refused.
    const std::string text =
        "# level 4, best so far\n"
        "\n"
        "0.5 384 300   # the plank\n"
        "  1.25\t100.5 -3\n"
        "1.25 1e2 7\r\n";
    ASSERT_TRUE(perch::parseTapScript(text, "s.txt", taps, error)) << error;
    ASSERT_EQ(taps.size(), 3u);
    EXPECT_FLOAT_EQ(taps[0].time, 0.5f);
    EXPECT_EQ(taps[0].point, (eng::Vec2{384, 300}));
    EXPECT_EQ(taps[0].line, 3);
    EXPECT_EQ(taps[1].point, (eng::Vec2{100.5f, -3}));
    EXPECT_EQ(taps[2].point, (eng::Vec2{100, 7}));
    EXPECT_EQ(taps[2].line, 5);
    // The vector still holds three taps from the parse above, so this also shows that parsing
    // replaces old contents instead of adding to them.
    EXPECT_TRUE(perch::parseTapScript("", "empty", taps, error));
    EXPECT_TRUE(taps.empty());
}

TEST(TapScript, BadLinesAreNamedWithTheirValue) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"1 2\n", "s.txt:1: expected 'seconds x y', got '1 2'"},
        {"\n1 2 3 4\n", "s.txt:2: expected 'seconds x y', got '1 2 3 4'"},
        {"abc 2 3\n", "s.txt:1: bad time 'abc'"},
        {"1 2x 3\n", "s.txt:1: bad x '2x'"},
        {"1 2 nan\n", "s.txt:1: bad y 'nan'"},
        {"-0.5 2 3\n", "s.txt:1: bad time '-0.5' (before the start)"},
        {"2 1 1\n# later\n1 1 1\n", "s.txt:3: time '1' is earlier than the tap before it"},
        {"1 1e39 3\n", "s.txt:1: bad x '1e39'"},
        {"1 2 -1e39\n", "s.txt:1: bad y '-1e39'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<perch::ScriptTap> taps;
        std::string error;
        EXPECT_FALSE(perch::parseTapScript(c.text, "s.txt", taps, error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    std::vector<perch::ScriptTap> taps;
    std::string error;
    EXPECT_FALSE(perch::loadTapScript("/nonexistent/dir/taps.txt", taps, error));
    EXPECT_EQ(error, "cannot read tap script '/nonexistent/dir/taps.txt'");
    // A folder opens like a file and reads as nothing: not an empty script.
    eng::testing::TempDir dir;
    // Guards the next check: with an empty path the load would fail for another reason than being
    // given a folder.
    ASSERT_FALSE(dir.path().empty());
    EXPECT_FALSE(perch::loadTapScript(dir.path(), taps, error));
    EXPECT_EQ(error, "cannot read tap script '" + dir.path() + "' (a folder)");
}

// A NUL byte inside a word is part of the word (it is no number), and a long
// bad line is cut in its error, which stays one readable line.
TEST(TapScript, BadBytesAndLongLinesGiveAShortErrorLine) {
    std::vector<perch::ScriptTap> taps;
    std::string error;
    // The explicit length carries the bytes past the NUL, where a plain C string would end. The
    // literal is split because \0 followed directly by 5 would be read as one octal escape. In the
    // error the NUL shows as '?'.
    EXPECT_FALSE(perch::parseTapScript(std::string("1 2\0" "5 3\n", 9), "s.txt", taps, error));
    EXPECT_EQ(error, "s.txt:1: bad x '2?5'");
    const std::string longLine = "1 2 3 " + std::string(10'000'000, 'x') + "\n";
    EXPECT_FALSE(perch::parseTapScript(longLine, "s.txt", taps, error));
    EXPECT_LT(error.size(), 200u);
    EXPECT_EQ(error.rfind("s.txt:1: expected 'seconds x y', got '1 2 3 xxx", 0), 0u) << error;
    // The size is that of the bad line without its newline: 6 bytes of "1 2 3 " plus 10,000,000
    // x's.
    EXPECT_NE(error.find("(10000006 bytes)"), std::string::npos) << error;
}

TEST(TapScript, OutcomeLines) {
    struct Case {
        perch::Outcome outcome;
        const char* line;
    };
    const Case cases[] = {
        {perch::Outcome::Won, "won score=75 stars=2"}, {perch::Outcome::LostTime, "lost time"},
        {perch::Outcome::LostFall, "lost fall"},       {perch::Outcome::Left, "left level"},
        {perch::Outcome::Unfinished, "unfinished"},    {perch::Outcome::Playing, "unfinished"},
        {perch::Outcome::NoLevel, "no level"},
    };
    for (const Case& c : cases) {
        perch::ReplayResult r;
        r.outcome = c.outcome;
        r.score = 75;
        r.stars = 2;
        EXPECT_EQ(perch::describe(r), c.line);
    }
}

namespace {

// Taken from the image, so the chick's start height follows its art. A PlayEnv has to be alive, as
// the engine's texture cache does the loading.
float chickHalf() { return imageSize("nrml_chick.png").height / 2.f; }

// The chick held on a fixed shelf that a tap takes away; the ground below.
LevelDef shelfOverGround(int n) {
    LevelDef def = fixtureOn(n);
    const eng::Size shelf = imageSize("fx_shelf.png");
    def.pieces.push_back(piece("fx_shelf.png", 384, 400, perch::levels::box(), {.is_static = true},
                               "wood"));
    def.chick = {384, 400 + shelf.height / 2 + chickHalf() + 2};
    return def;
}

}  // namespace

TEST(Replay, ScriptsEndInTheThreeWays) {
    struct Case {
        const char* name;
        int level;
        eng::Vec2 chick;  // 0,0: as the fixture puts it
        std::vector<perch::ScriptTap> taps;
        perch::Outcome outcome;
    };
    const eng::Vec2 levels = perch::play::kLevelsButtonAt, restart = perch::play::kRestartButtonAt;
    const Case cases[] = {
        {"no taps, held up", 4, {}, {}, perch::Outcome::LostTime},
        {"shelf away at 1 s", 4, {}, {{1.f, {384, 400}, 1}}, perch::Outcome::Won},
        {"shelf away at 1 s, night sky", 24, {}, {{1.f, {384, 400}, 1}}, perch::Outcome::Won},
        {"off the edge", 4, {-300, 700}, {}, perch::Outcome::LostFall},
        {"levels button at 0.5 s", 4, {}, {{0.5f, levels, 1}}, perch::Outcome::Left},
        {"replay button at 0.5 s", 24, {}, {{0.5f, restart, 1}}, perch::Outcome::Left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayEnv play;
        LevelDef def = shelfOverGround(c.level);
        if (c.chick.x != 0.f) def.chick = c.chick;
        perch::levels::set_level_def_override(c.level, &def);
        const perch::ReplayResult r = perch::playTapScript(c.level, c.taps);
        EXPECT_EQ(r.outcome, c.outcome) << perch::describe(r);
        if (c.outcome == perch::Outcome::Won) {
            // Landed after the tap at 1 s, checked 5 s later: the score is
            // what the countdown showed then.
            EXPECT_GT(r.seconds, 6.f);
            EXPECT_NEAR(r.score, 100 - static_cast<int>(r.seconds * 2.f), 1);
            EXPECT_EQ(r.stars, perch::rules::starsForScore(r.score));
            EXPECT_EQ(prt[c.level], r.score);
        }
        if (c.outcome == perch::Outcome::LostTime) {
            EXPECT_NEAR(r.seconds, 40.5f, 0.05f);
        }
    }
}

TEST(Replay, TheSameScriptPlaysTheSameWay) {
    std::string first;
    for (int run = 0; run < 2; ++run) {
        PlayEnv play;
        LevelDef def = shelfOverGround(8);
        perch::levels::set_level_def_override(8, &def);
        const perch::ReplayResult r = perch::playTapScript(8, {{0.f, {384, 400}, 1}, {0.5f, {700, 900}, 2}});
        // One string holds outcome, any score and stars, and the time to six decimals, so a drift
        // of a single frame between the runs fails the comparison.
        const std::string line = perch::describe(r) + " " + std::to_string(r.seconds);
        if (run == 0) first = line;
        else EXPECT_EQ(line, first);
    }
}

namespace {

// The perch binary beside this test binary, when it has been built.
std::string perchBinary() {
    std::array<char, 4096> buf{};
    // readlink adds no terminating NUL, so the path is built from the returned length. Where /proc
    // is absent the call fails, the result is empty and the tests that need the binary skip
    // themselves.
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "";
    const auto path = std::filesystem::path(std::string(buf.data(), n)).parent_path() / "perch";
    return std::filesystem::exists(path) ? path.string() : "";
}

struct PerchRun {
    int status = -1;
    std::string out;
    std::string err;  // with `stdoutOnly`: stderr, apart
};

// Stdout, and stderr too unless `stdoutOnly` (then stderr is in `err`);
// `env` ("NAME=value ...") goes before the command.
PerchRun runPerch(const std::string& args, bool stdoutOnly = false, const std::string& env = "") {
    PerchRun r;
    eng::testing::TempDir dir;
    const std::string errFile = dir.file("stderr.txt");
    const std::string cmd = env + " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + perchBinary() +
                            "' " + args + (stdoutOnly ? " 2>'" + errFile + "'" : " 2>&1");
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 512> line{};
    while (std::fgets(line.data(), line.size(), p)) r.out += line.data();
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    std::ifstream in(errFile, std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

}  // namespace

TEST(ReplayCommand, BadLevelsAndScriptsStopWithStatusTwo) {
    if (perchBinary().empty()) GTEST_SKIP() << "perch binary not built";
    eng::testing::TempDir dir;
    const std::string bad = dir.file("bad.txt");
    std::ofstream(bad) << "0.5 100 200\n1.0 oops 3\n";
    const std::string good = dir.file("good.txt");
    std::ofstream(good) << "0.5 100 200\n";
    const std::string data = "--data-dir '" + dir.path() + "'";
    struct Case {
        std::string args;
        std::string message;
    };
    // Levels 1 to N, the level list's length.
    const std::string after = std::to_string(levelNumbers().size() + 1);
    const std::string range = "expected a level from 1 to " + std::to_string(levelNumbers().size());
    const Case cases[] = {
        {"--headless --level 0 " + data, "bad value '0' for --level: " + range},
        {"--headless --level " + after + " " + data, "bad value '" + after + "' for --level: " + range},
        {"--headless --level x " + data, "bad value 'x' for --level: " + range},
        {"--headless --level +3 " + data, "bad value '+3' for --level: " + range},
        {"--headless --level 3 --replay '" + bad + "' " + data, bad + ":2: bad x 'oops'"},
        {"--headless --level 3 --replay '" + dir.file("none.txt") + "' " + data,
         "cannot read tap script '" + dir.file("none.txt") + "'"},
        {"--headless --replay '" + bad + "' " + data, "'" + bad + "'"},
        {"--headless --replay '" + good + "' " + data, "option --replay: needs --level N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const PerchRun r = runPerch(c.args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    }
}

// A tap script that is no regular file, or far too big, is refused before
// the first frame with status 2: a FIFO is not waited on (if it were, this
// test would hang and its ctest timeout fail it), a device is not read.
// An argument of any length gives one short error line.
TEST(ReplayCommand, HostileScriptsAndHugeArgumentsStopWithStatusTwo) {
    if (perchBinary().empty()) GTEST_SKIP() << "perch binary not built";
    eng::testing::TempDir dir;
    const std::string fifo = dir.file("fifo.txt");
    // Nothing ever writes to this FIFO, so an ordinary open for reading would block forever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    const std::string big = dir.file("big.txt");
    {
        // The inner scope closes the stream, so the whole file is on disk before the binary looks
        // at it. 400,000 lines of 12 bytes make 4,800,000 bytes, above 4 MB whether counted in
        // thousands or in 1024s.
        std::ofstream out(big);
        for (int i = 0; i < 400000; ++i) out << "0.5 100 200\n";  // 4.8 MB
    }
    // The shell receives the whole command as one argument, which Linux caps at 128 KiB. 100,000
    // characters leave room for the rest of the line, so the binary does get to see it.
    const std::string huge(100000, 'x');
    const std::string data = " --data-dir '" + dir.path() + "'";
    struct Case {
        std::string args;
        std::string message;
    };
    // The two rows with the huge argument match just the first ten x's, leaving open where the
    // message cuts the value.
    const Case cases[] = {
        {"--level 3 --replay '" + fifo + "'", "cannot read tap script '" + fifo + "' (a FIFO)"},
        {"--level 3 --replay /dev/zero", "cannot read tap script '/dev/zero' (a device)"},
        {"--level 3 --replay /dev/urandom", "cannot read tap script '/dev/urandom' (a device)"},
        {"--level 3 --replay '" + big + "'",
         "cannot read tap script '" + big + "' (more than 4 MB)"},
        {"--level 3 --replay " + huge, "cannot read tap script 'xxxxxxxxxx"},
        {"--level " + huge, "bad value 'xxxxxxxxxx"},
    };
    for (const Case& c : cases) {
        // The trace is cut too, or a failure would print 100,000 characters.
        SCOPED_TRACE(c.args.substr(0, 80));
        const PerchRun r = runPerch("--headless " + c.args + data);
        EXPECT_EQ(r.status, 2) << r.out.substr(0, 400);
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out.substr(0, 400);
        EXPECT_LT(r.out.size(), 1000u) << "one short line, not the argument whole";
    }
    std::vector<perch::ScriptTap> taps;
    std::string error;
    // The loader is also called directly, showing that the refusal is its own and does not depend
    // on the command line around it.
    EXPECT_FALSE(perch::loadTapScript(fifo, taps, error));
    EXPECT_EQ(error, "cannot read tap script '" + fifo + "' (a FIFO)");
}

TEST(ReplayCommand, PrintsOnlyTheOutcomeOnStdout) {
    if (perchBinary().empty()) GTEST_SKIP() << "perch binary not built";
    eng::testing::TempDir dir;
    const std::string empty = dir.file("nothing.txt");
    std::ofstream(empty) << "# no taps at all\n";
    const std::string run = "--headless --level 13 --replay '" + empty + "' --data-dir '" + dir.path() + "'";
    // Left alone, level 13's pile holds the chick until the time runs out.
    const PerchRun whole = runPerch(run, true);
    EXPECT_EQ(whole.status, 0) << whole.out;
    EXPECT_EQ(whole.out, "lost time\n");
    // Stopped by --frames half a second in, before the attempt ended.
    const PerchRun cut = runPerch(run + " --frames 30", true);
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(cut.out, "unfinished\n");
}

// --state-hash adds the fingerprint of every body at the ending under the
// outcome line, the one the replay runner hands to the game's own callers:
// the same for the same script, another for a run cut short. Without a
// script there is no ending to show.
TEST(ReplayCommand, StateHashLineFollowsTheOutcome) {
    if (perchBinary().empty()) GTEST_SKIP() << "perch binary not built";
    eng::testing::TempDir dir;
    const std::string script = std::string(PERCH_SOURCE_DIR) + "/levels/scripts/level1.txt";
    const std::string run = "--headless --level 1 --replay '" + script + "' --data-dir '" + dir.path() + "'";
    const PerchRun plain = runPerch(run, true);
    const PerchRun hashed = runPerch(run + " --state-hash", true);
    EXPECT_EQ(hashed.status, 0) << hashed.err;
    const size_t nl = hashed.out.find('\n');
    ASSERT_NE(nl, std::string::npos) << hashed.out;
    EXPECT_EQ(hashed.out.substr(0, nl + 1), plain.out);
    const std::string state = hashed.out.substr(nl + 1);
    EXPECT_TRUE(std::regex_match(state, std::regex("state hash=[0-9a-f]{16} bodies=[0-9]+\n"))) << state;
    EXPECT_EQ(runPerch(run + " --state-hash", true).out, hashed.out);
    const PerchRun cut = runPerch(run + " --state-hash --frames 30", true);
    EXPECT_EQ(cut.out.rfind("unfinished\nstate hash=", 0), 0u) << cut.out;
    EXPECT_NE(cut.out.substr(cut.out.find('\n') + 1), state);

    // In the game's own process, the same script ends in the same state.
    std::vector<perch::ScriptTap> taps;
    std::string error;
    ASSERT_TRUE(perch::loadTapScript(script, taps, error)) << error;
    {
        PlayEnv play;
        const perch::ReplayResult r = perch::playTapScript(1, taps);
        EXPECT_EQ(eng::describe(r.state) + "\n", state);
    }

    const PerchRun alone = runPerch("--headless --level 1 --state-hash", true);
    EXPECT_EQ(alone.status, 2);
    EXPECT_NE(alone.err.find("--state-hash"), std::string::npos) << alone.err;
    EXPECT_NE(alone.err.find("needs --replay FILE"), std::string::npos) << alone.err;
}

// A new player's terminal stays quiet: a level played from start to end
// leaves nothing on stderr and only its outcome on stdout. --verbose, or
// PERCH_LOG=debug, shows the game's debug lines on stderr (stdout keeps the
// outcome alone); a warning shows without either.
TEST(ReplayCommand, ALevelRunIsQuietUnlessTheDebugLogIsAskedFor) {
    if (perchBinary().empty()) GTEST_SKIP() << "perch binary not built";
    eng::testing::TempDir dir;
    const std::string script = std::string(PERCH_SOURCE_DIR) + "/levels/scripts/level1.txt";
    const std::string run = "--headless --level 1 --replay '" + script + "' --data-dir '" + dir.path() + "'";
    const char* debugLines[] = {"[main] starting the game app\n", "CURRENT_LEVEL===", "wood\n",
                                "done\n", "Chipmunk"};
    struct Case {
        std::string env, args;
        bool debug;
    };
    const Case cases[] = {{"", "", false},
                          {"PERCH_LOG=warning", "", false},
                          {"", " --verbose", true},
                          {"PERCH_LOG=debug", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env + c.args);
        const PerchRun r = runPerch(run + c.args, true, c.env);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("won score=", 0), 0u) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        if (!c.debug) {
            EXPECT_EQ(r.err, "");
            continue;
        }
        for (const char* line : debugLines) EXPECT_NE(r.err.find(line), std::string::npos) << line;
    }
    // Outside a level too: the title and its advertising stand-in.
    EXPECT_EQ(runPerch("--headless --frames 30 --data-dir '" + dir.path() + "'", true).err, "");
    EXPECT_NE(runPerch("--headless --frames 30 --verbose --data-dir '" + dir.path() + "'", true)
                  .err.find("[ads] banner advertisement (position 1)\n"),
              std::string::npos);
    // A warning needs no debug log: here, art looked for in an empty folder.
    std::filesystem::create_directories(dir.file("no-art"));
    const PerchRun missing =
        runPerch("--headless --frames 2 --screenshot '" + dir.file("shot.png") + "' --data-dir '" +
                     dir.path() + "'",
                 true, "PERCH_ASSETS_DIR='" + dir.file("no-art") + "'");
    EXPECT_NE(missing.err.find("image not found"), std::string::npos) << missing.err;
}

// A file that cannot be opened gives an empty string, so callers comparing two reads must first
// make sure that one of them holds something.
std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Watching a recorded solution never earns its score: without --data-dir a
// replay plays against a scratch folder, which is gone afterwards. With one,
// the win is saved there (the level bot and these tests rely on it).
TEST(ReplayCommand, WatchingAScriptLeavesTheSavedProgressAlone) {
    if (perchBinary().empty()) GTEST_SKIP() << "perch binary not built";
    eng::testing::TempDir dir;
    // TMPDIR has to exist before the binary starts. Pointing it here puts the scratch folder where
    // the test can look for leftovers.
    std::filesystem::create_directories(dir.file("tmp"));
    // XDG_DATA_HOME moves the player's own data under this test's folder, so the real saved
    // progress of whoever runs the test is not touched.
    const std::string env = "XDG_DATA_HOME='" + dir.path() + "' TMPDIR='" + dir.file("tmp") + "'";
    const std::string script = std::string(PERCH_SOURCE_DIR) + "/levels/scripts/level3.txt";
    const std::string progress = dir.file("perch/progress.json");

    ASSERT_EQ(runPerch("--headless --frames 2", false, env).status, 0);  // the player's first start
    const std::string before = fileText(progress);
    // Proves that the baseline was really written. Otherwise the later comparisons could pass with
    // two empty strings.
    ASSERT_NE(before.find("\"prt_3\""), std::string::npos) << before;

    const PerchRun watched = runPerch("--headless --level 3 --replay '" + script + "'", true, env);
    EXPECT_EQ(watched.out.rfind("won score=", 0), 0u) << watched.out;
    EXPECT_EQ(fileText(progress), before);
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("tmp"))) << "the scratch folder is removed";

    // The same script again, now with an explicit folder, so the two runs differ only in where
    // progress goes.
    const PerchRun saved = runPerch(
        "--headless --level 3 --replay '" + script + "' --data-dir '" + dir.file("bot") + "'", true, env);
    EXPECT_EQ(saved.out.rfind("won score=", 0), 0u) << saved.out;
    // "won score=" is 10 characters long, so the score runs from index 10 to the next space. In
    // "won score=75 stars=2" that space is at 12, which gives 2 characters, "75".
    const std::string score = saved.out.substr(10, saved.out.find(' ', 10) - 10);
    EXPECT_NE(fileText(dir.file("bot/progress.json")).find("\"prt_3\": " + score), std::string::npos)
        << fileText(dir.file("bot/progress.json"));
    // The win saved in the bot folder must not reach the player's file as well.
    EXPECT_EQ(fileText(progress), before);
}

TEST(LaunchOptions, LevelAndReplayBuildTheFirstScene) {
    PlayEnv play;
    perch::resetGameOptions();
    auto options = perch::gameOptions();
    ASSERT_GE(options.size(), 2u);
    ASSERT_EQ(options[0].name, "--level");
    ASSERT_EQ(options[1].name, "--replay");
    std::string error;
    const std::string after = std::to_string(levelNumbers().size() + 1);
    for (const std::string bad : {"0", after.c_str(), "-3", "+3", " 3", "3 ", "7x", "", "4.5", "0x3"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(options[0].apply(bad, error));
        EXPECT_EQ(error, "expected a level from 1 to " + std::to_string(levelNumbers().size()));
    }
    EXPECT_EQ(perch::launchLevel(), 0);
    EXPECT_EQ(perch::createLaunchScene(), nullptr);

    ASSERT_TRUE(options[0].apply("27", error));
    EXPECT_EQ(perch::launchLevel(), 27);
    auto scene = perch::createLaunchScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(lvl, 27);
    ASSERT_NE(perch::findPlayLayer(*scene), nullptr);
    EXPECT_EQ(perch::findPlayLayer(*scene)->state().level, 27);
    EXPECT_EQ(scene->getChildrenCount(), 1u);  // no script, no runner

    eng::testing::TempDir dir;
    std::ofstream(dir.file("taps.txt")) << "0 100 100\n";
    ASSERT_TRUE(options[1].apply(dir.file("taps.txt"), error)) << error;
    EXPECT_EQ(perch::replayFile(), dir.file("taps.txt"));
    scene = perch::createLaunchScene();
    bool runner = false;
    for (const auto& child : scene->getChildren())
        runner = runner || dynamic_cast<perch::ReplayRunner*>(child.get()) != nullptr;
    EXPECT_TRUE(runner);
    perch::resetGameOptions();
    EXPECT_EQ(perch::launchLevel(), 0);
    EXPECT_TRUE(perch::replayFile().empty());
}
