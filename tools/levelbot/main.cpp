// levelbot: plays levels headless through the real gameplay scene.
//
// For each level it
//   1. leaves the pile alone for the whole countdown: the chick must neither
//      touch the ground nor fall, and the level must be lost by time;
//   2. searches tap scripts that win (see search.h), keeping the recorded
//      script when it is at least as good;
//   3. replays the best script the way `perch --replay` does and writes it
//      to levels/scripts/levelN.txt with the score it must give;
// and writes levels/scripts/RESULTS.md, a table of what it found.
//
//   levelbot [--levels A-B | --level N]... [--budget SECONDS] [--jobs J]
//            [--beam W] [--out DIR] [--check] [--count-taps] [--fast] [--assets DIR]
//
// It taps as a person does (tools/levelbot/config.h): one piece a tap, in
// the middle of its drawn shape, a quarter of a second apart at least; a
// recorded script that does otherwise is not kept.
// --fast searches as fast as the game allows instead: any point that takes
// what is planned, two pieces in one tap where their boxes meet, taps a
// frame apart. No hand gives such taps, so its wins are written only to an
// --out of its own, never over the recorded scripts.
// --beam W keeps W plans a round instead of the usual (config.h): a wider,
// slower search for a level whose best win is close to another star.
// --check only replays the recorded scripts and the untouched runs.
// --count-taps only replays the recorded scripts and counts, tap by tap,
// what each one takes by the game's touch rule: two pieces or more, or a
// piece it lands on no drawn shape of (a finger's reach), and the taps no
// person gives (too soon after the one before, or not well inside the one
// piece they take); it writes nothing.
// --assets looks for files in DIR before assets/ (art being tried out).
// Levels run in separate processes (the engine keeps one director per
// process); --jobs J keeps J processes busy in all: J levels at a time, and
// when fewer levels are left, their searches spread over the free cores
// (tools/levelbot/pool.h).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/progress.h"
#include "app/replay.h"
#include "app/rules.h"
#include "engine/base/file_utils.h"
#include "engine/testing/headless.h"
#include "levels/level_def.h"
#include "tools/levelbot/config.h"
#include "tools/levelbot/pool.h"
#include "tools/levelbot/search.h"
#include "tools/levelbot/sim.h"

namespace {

namespace fs = std::filesystem;
using perch::Outcome;

namespace rules = perch::rules;

struct Options {
    std::vector<int> levels;
    double budget = levelbot::SearchConfig{}.budgetSeconds;
    int beam = levelbot::SearchConfig{}.beamWidth;
    int jobs = 1;
    fs::path out;
    bool check = false;
    bool countTaps = false;
    bool fast = false;
    bool outGiven = false;
    std::string assets;
};

struct LevelResult {
    int level = 0;
    bool untouchedOk = false;
    std::string untouched;  // what the untouched run did
    bool won = false;
    int score = 0;
    int taps = 0;
    double seconds = 0.0;
    int evaluations = 0;
    std::string note;
    // --count-taps: recorded taps that take two pieces or more, that land on
    // no piece's drawn shape, and of those the ones a finger's reach takes a
    // piece with.
    int twoPieces = 0;
    int offShapes = 0;
    int reached = 0;
    // Taps no person gives: too soon after the one before (or the level's
    // opening), or not kPersonInset inside the one piece they take alone.
    int tooSoon = 0;
    int notInside = 0;
};

fs::path defaultOut() {
#ifdef PERCH_ASSETS_DIR
    return fs::path(PERCH_ASSETS_DIR).parent_path() / "levels" / "scripts";
#else
    return fs::path("levels") / "scripts";
#endif
}

bool parseArgs(int argc, char** argv, Options& o) {
    o.out = defaultOut();
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "levelbot: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--level") {
            o.levels.push_back(std::atoi(value().c_str()));
        } else if (a == "--levels") {
            const std::string v = value();
            int lo = 0, hi = 0;
            if (std::sscanf(v.c_str(), "%d-%d", &lo, &hi) == 2) {
                for (int n = lo; n <= hi; ++n) o.levels.push_back(n);
            } else {
                o.levels.push_back(std::atoi(v.c_str()));
            }
        } else if (a == "--budget") {
            o.budget = std::atof(value().c_str());
        } else if (a == "--beam") {
            o.beam = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--jobs") {
            o.jobs = std::max(1, std::atoi(value().c_str()));
        } else if (a == "--out") {
            o.out = value();
            o.outGiven = true;
        } else if (a == "--fast") {
            o.fast = true;
        } else if (a == "--assets") {
            o.assets = value();
        } else if (a == "--check") {
            o.check = true;
        } else if (a == "--count-taps") {
            o.countTaps = true;
        } else {
            std::fprintf(stderr, "levelbot: unknown option %s\n", a.c_str());
            return false;
        }
    }
    if (o.fast && !o.outGiven && !o.check && !o.countTaps) {
        std::fprintf(stderr, "levelbot: --fast wins are no person's: give them an --out of their own\n");
        return false;
    }
    // The levels are the level list's, in the assets (--assets first).
    std::vector<std::string> paths{eng::testing::assetsDir()};
    if (!o.assets.empty()) paths.insert(paths.begin(), o.assets);
    eng::FileUtils::getInstance()->setSearchPaths(paths);
    if (o.levels.empty())
        for (int n = 1; n <= std::min(10, perch::levels::level_count()); ++n) o.levels.push_back(n);
    for (int n : o.levels) {
        if (!perch::levels::is_level(n)) {
            std::fprintf(stderr, "levelbot: no level %d (the level list has %d)\n", n,
                         perch::levels::level_count());
            return false;
        }
        if (!perch::levels::level_def(n)) {
            std::fprintf(stderr, "levelbot: %s\n", perch::levels::level_error(n).c_str());
            return false;
        }
    }
    return true;
}

fs::path scriptPath(const Options& o, int level) {
    return o.out / ("level" + std::to_string(level) + ".txt");
}

// Replays a script as `perch --replay` does.
perch::ReplayResult replay(int level, const std::string& text, std::string& error) {
    std::vector<perch::ScriptTap> taps;
    if (!perch::parseTapScript(text, "level" + std::to_string(level) + ".txt", taps, error)) return {};
    return perch::playTapScript(level, taps, levelbot::kReplaySeconds);
}

int tapCount(const std::string& text) {
    std::vector<perch::ScriptTap> taps;
    std::string error;
    return perch::parseTapScript(text, "", taps, error) ? static_cast<int>(taps.size()) : 0;
}

// The script with its "# expect:" line saying the win it really gives: art
// tuned after recording can change the score a kept script reaches.
std::string withPromise(const std::string& text, int score) {
    const std::string promise = "# expect: won score=" + std::to_string(score) +
                                " stars=" + std::to_string(rules::starsForScore(score));
    std::istringstream in(text);
    std::string out;
    bool found = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# expect:", 0) == 0) {
            line = promise;
            found = true;
        }
        out += line + "\n";
    }
    return found ? out : promise + "\n" + out;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return "";
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// The frame a script tap reaches, as the replay delivers it: the first frame
// that starts at or after its time.
int dueFrame(float time) {
    int frame = 0;
    while (static_cast<double>(time) > frame / static_cast<double>(eng::kFramesPerSecond) +
                                           static_cast<double>(perch::kTapDueMargin))
        ++frame;
    return frame;
}

// Replays a script through the bot's run, which looks at every tap's point
// at the frame the game gets it, and counts what its taps are.
bool runScript(int level, const std::string& script, LevelResult& res, levelbot::RunReport& r) {
    std::vector<perch::ScriptTap> taps;
    std::string error;
    if (!perch::parseTapScript(script, "level" + std::to_string(level) + ".txt", taps, error)) {
        res.note = script.empty() ? "no recorded script" : error;
        return false;
    }
    levelbot::RunSetup recordedRun;
    recordedRun.toTheEnd = true;
    for (const perch::ScriptTap& t : taps)
        recordedRun.plan.push_back({dueFrame(t.time), {}, t.point});
    r = levelbot::run(level, recordedRun);
    res.taps = static_cast<int>(r.taps.size());
    int previous = 0;  // the level's opening counts as the tap before the first
    for (const levelbot::ResolvedTap& t : r.taps) {
        if (t.hits.size() >= 2) ++res.twoPieces;
        if (t.onShapes == 0) ++res.offShapes;
        if (t.onShapes == 0 && !t.hits.empty()) ++res.reached;
        if (t.frame - previous < levelbot::kPersonGap) ++res.tooSoon;
        if (t.inset < levelbot::kPersonInset) ++res.notInside;
        previous = t.frame;
    }
    return true;
}

bool personal(const LevelResult& r) { return r.tooSoon == 0 && r.notInside == 0; }

void countTaps(int level, const std::string& recorded, LevelResult& res) {
    levelbot::RunReport r;
    if (!runScript(level, recorded, res, r)) return;
    std::string error;
    res.won = r.outcome == Outcome::Won;
    res.score = r.score;
    // The bot's run must be the replay's, or the counts are of another game.
    const perch::ReplayResult rr = replay(level, recorded, error);
    if (rr.outcome != Outcome::Won || rr.score != r.score || !res.won)
        res.note = std::string("bot run ") + perch::outcomeName(r.outcome) + ", replay " +
                   perch::describe(rr);
}

LevelResult playLevel(int level, const Options& o) {
    eng::testing::HeadlessEnv env;
    if (!o.assets.empty())
        eng::FileUtils::getInstance()->setSearchPaths({o.assets, eng::testing::assetsDir()});
    perch::progress::reset();
    LevelResult res;
    res.level = level;
    const auto start = std::chrono::steady_clock::now();
    if (o.countTaps) {
        res.untouchedOk = true;
        countTaps(level, readFile(scriptPath(o, level)), res);
        return res;
    }

    // 1. Untouched, to the end of the countdown.
    const levelbot::Untouched still = levelbot::untouched(level);
    const levelbot::RunReport& r0 = still.report;
    res.untouchedOk = still.stands;
    char what[200];
    const double fps = eng::kFramesPerSecond;
    std::snprintf(what, sizeof what,
                  "at rest after %.2f s unshown; %s at %.1f s, chick y %.0f -> %.0f (lowest %.0f, moved %.0f "
                  "after 0.5 s, turned %.0f deg)",
                  r0.restSteps / fps, perch::outcomeName(r0.outcome), r0.endFrame / fps, r0.chickStartY,
                  r0.chickY, r0.chickMinY, r0.chickMaxDrift, r0.chickRotation);
    res.untouched = what;
    if (r0.contactFrame >= 0) res.untouched += ", touched the ground";
    if (r0.piecesGone > 0) res.untouched += ", " + std::to_string(r0.piecesGone) + " piece(s) left the screen";

    // 2. The recorded script, if any: as a person, only when a person could
    // give its taps.
    const fs::path path = scriptPath(o, level);
    const std::string recorded = readFile(path);
    int recordedScore = -1;
    if (!recorded.empty()) {
        std::string error;
        perch::ReplayResult rr = replay(level, recorded, error);
        LevelResult taps;
        levelbot::RunReport r;
        if (!error.empty()) {
            res.note = error;
        } else if (rr.outcome != Outcome::Won) {
            res.note = "recorded script: " + perch::describe(rr);
        } else if (!o.fast && runScript(level, recorded, taps, r) && !personal(taps)) {
            res.note = "recorded script not a person's (" + std::to_string(taps.tooSoon) + " too soon, " +
                       std::to_string(taps.notInside) + " not inside one piece)";
            if (o.check) res.note += ", won score=" + std::to_string(rr.score);
        } else {
            recordedScore = rr.score;
        }
    }
    if (o.check) {
        res.won = recordedScore >= 0;
        res.score = std::max(recordedScore, 0);
        res.taps = tapCount(recorded);
        res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return res;
    }

    // 3. Search, and keep whichever of the two is better.
    levelbot::SearchConfig config;
    config.budgetSeconds = o.budget;
    config.person = !o.fast;
    config.beamWidth = o.beam;
    levelbot::SearchHooks hooks;
    hooks.runAll = levelbot::runAll;
    const levelbot::SearchResult found = levelbot::search(level, config, -1, hooks);
    res.evaluations = found.evaluations;
    res.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    if (found.won && found.best.score > recordedScore) {
        const std::string text = levelbot::scriptText(level, found.best);
        std::string error;
        perch::ReplayResult check = replay(level, text, error);
        if (check.outcome == Outcome::Won && check.score == found.best.score) {
            fs::create_directories(o.out);
            std::ofstream(path, std::ios::binary) << text;
            res.won = true;
            res.score = check.score;
            res.taps = static_cast<int>(found.best.taps.size());
            res.note.clear();
        } else {
            res.note = "search win did not replay: " + perch::describe(check) + " " + error;
            res.won = recordedScore >= 0;
            res.score = std::max(recordedScore, 0);
            res.taps = tapCount(recorded);
        }
    } else if (recordedScore >= 0) {
        res.won = true;
        res.score = recordedScore;
        res.taps = tapCount(recorded);
        if (const std::string kept = withPromise(recorded, recordedScore); kept != recorded) {
            std::ofstream(path, std::ios::binary) << kept;
            res.note = "its expect line brought up to date; ";
        }
        if (!found.won)
            res.note += "recorded script kept; the search found no win";
        else if (found.best.score == recordedScore)
            res.note += "recorded script kept; the search found the same score";
        else
            res.note += "recorded script kept; the search found only " + std::to_string(found.best.score);
    }
    return res;
}

std::string encode(const LevelResult& r) {
    std::ostringstream s;
    s << r.level << '\t' << r.untouchedOk << '\t' << r.won << '\t' << r.score << '\t' << r.taps
      << '\t' << r.seconds << '\t' << r.evaluations << '\t' << r.twoPieces << '\t' << r.offShapes
      << '\t' << r.reached << '\t' << r.tooSoon << '\t' << r.notInside << '\t' << r.untouched << '\t'
      << r.note;
    return s.str();
}

bool decode(const std::string& line, LevelResult& r) {
    std::istringstream s(line);
    std::string field;
    std::vector<std::string> f;
    while (std::getline(s, field, '\t')) f.push_back(field);
    if (f.size() < 13) return false;
    r.level = std::atoi(f[0].c_str());
    r.untouchedOk = f[1] == "1";
    r.won = f[2] == "1";
    r.score = std::atoi(f[3].c_str());
    r.taps = std::atoi(f[4].c_str());
    r.seconds = std::atof(f[5].c_str());
    r.evaluations = std::atoi(f[6].c_str());
    r.twoPieces = std::atoi(f[7].c_str());
    r.offShapes = std::atoi(f[8].c_str());
    r.reached = std::atoi(f[9].c_str());
    r.tooSoon = std::atoi(f[10].c_str());
    r.notInside = std::atoi(f[11].c_str());
    r.untouched = f[12];
    r.note = f.size() > 13 ? f[13] : "";
    return true;
}

std::string tapCountRow(const LevelResult& r) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "level %d: %d taps, %d take two pieces or more, %d on no piece (%d of them reach one), "
                  "%d too soon, %d not inside one piece; ",
                  r.level, r.taps, r.twoPieces, r.offShapes, r.reached, r.tooSoon, r.notInside);
    std::string out = line;
    out += r.won ? "won score=" + std::to_string(r.score) : std::string("NOT WON");
    if (!r.note.empty()) out += "; " + r.note;
    return out;
}

std::string row(const LevelResult& r) {
    char line[512];
    const int stars = r.won ? rules::starsForScore(r.score) : 0;
    std::snprintf(line, sizeof line, "| %d | %s | %s | %d | %d | %d | %.1f | %d | %s%s%s |",
                  r.level, r.untouchedOk ? "yes" : "NO", r.won ? "yes" : "NO", r.score, stars,
                  r.taps, r.seconds, r.evaluations, r.untouched.c_str(),
                  r.note.empty() ? "" : "; ", r.note.c_str());
    return line;
}

// Rows of an earlier table, by level, so that a run of a few levels keeps
// the others, and the sections after it (from its first "## " heading),
// which people write.
std::map<int, std::string> earlierRows(const fs::path& file, std::string& sections) {
    std::map<int, std::string> rows;
    std::istringstream in(readFile(file));
    bool inSections = false;
    for (std::string line; std::getline(in, line);) {
        inSections = inSections || line.rfind("## ", 0) == 0;
        if (inSections) {
            sections += line + "\n";
            continue;
        }
        int n = 0;
        if (std::sscanf(line.c_str(), "| %d |", &n) == 1 && perch::levels::is_level(n)) rows[n] = line;
    }
    return rows;
}

void writeResults(const Options& o, const std::vector<LevelResult>& results, double wall,
                  const std::string& command) {
    const fs::path file = o.out / "RESULTS.md";
    std::string sections;
    std::map<int, std::string> rows = earlierRows(file, sections);
    for (const LevelResult& r : results) rows[r.level] = row(r);
    std::ostringstream md;
    md << "# Level bot results\n\n"
       << "Written by `tools/levelbot`. Untouched: the pile left alone for the whole countdown "
          "(the chick must neither touch the ground nor fall; the level is lost by time). "
          "Score: time left at the win check; "
       << rules::kThreeStars << "+ is three stars, " << rules::kTwoStars << "-" << rules::kThreeStars - 1
       << " two. "
       << (o.fast ? "Found fast: taps at any point that takes what is planned, two pieces at once where "
                    "their boxes meet, a frame apart; no person gives them. "
                  : "Played as a person plays: one piece a tap, at a point at least 8 design units "
                    "inside its drawn shape and on nothing else drawn, each tap at least 0.25 s after "
                    "the one before (the first 0.25 s after the level opens). ")
       << "Each script is "
          "`levelN.txt` beside this file and replays with `perch --level N --replay "
          "levels/scripts/levelN.txt`.\n\n"
       << "| level | untouched ok | won | best score | stars | taps | search time (s) | runs | "
          "untouched run |\n"
       << "|---|---|---|---|---|---|---|---|---|\n";
    for (const auto& [n, line] : rows) md << line << "\n";
    char tail[256];
    std::snprintf(tail, sizeof tail, "\nLast run: `%s`, %.1f s wall time for %zu level(s), %d job(s).\n",
                  command.c_str(), wall, results.size(), o.jobs);
    md << tail;
    if (!sections.empty()) md << "\n" << sections;
    fs::create_directories(o.out);
    std::ofstream(file, std::ios::binary) << md.str();
}

// Plays every level of o.levels in a process of its own, J at a time
// (--jobs), printing each level's row as it ends; the results by level.
// False when no process could be started.
bool playLevels(const Options& o, std::vector<LevelResult>& results) {
    levelbot::TokenPool pool(o.jobs - 1);
    levelbot::setSharedPool(&pool);
    // Each level's process is tagged with its place in o.levels; every one
    // but one holds a pool token.
    levelbot::Children levels;
    std::vector<bool> holdsToken(o.levels.size(), false);
    bool ownSlotUsed = false;  // the one job that needs no token
    size_t next = 0;
    while (next < o.levels.size() || !levels.empty()) {
        while (next < o.levels.size()) {
            bool token = false;
            if (!ownSlotUsed) {
                ownSlotUsed = true;
            } else if (pool.tryTake()) {
                token = true;
            } else {
                break;
            }
            const int level = o.levels[next];
            if (!levels.start(static_cast<int>(next),
                              [&o, level] { return encode(playLevel(level, o)); })) {
                std::perror("levelbot: starting a level's process");
                return false;
            }
            holdsToken[next++] = token;
        }
        // A finished level's process has left its result line in its pipe.
        const levelbot::Children::Ended ended = levels.waitAny();
        const size_t which = static_cast<size_t>(ended.tag);
        if (holdsToken[which]) {
            pool.give();
        } else {
            ownSlotUsed = false;
        }
        LevelResult r;
        if (!decode(ended.text, r)) {
            r.level = o.levels[which];
            r.note = "the level's process ended without a result (status " +
                     std::to_string(ended.status) + ")";
        }
        std::printf("%s\n", (o.countTaps ? tapCountRow(r) : row(r)).c_str());
        std::fflush(stdout);
        results.push_back(r);
    }
    std::sort(results.begin(), results.end(),
              [](const LevelResult& a, const LevelResult& b) { return a.level < b.level; });
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseArgs(argc, argv, o)) return 2;
    std::string command = "levelbot";
    for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];

    const auto start = std::chrono::steady_clock::now();
    std::vector<LevelResult> results;
    if (!playLevels(o, results)) return 1;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (o.countTaps) {
        LevelResult all;
        int personScripts = 0;
        for (const LevelResult& r : results) {
            all.taps += r.taps;
            all.twoPieces += r.twoPieces;
            all.offShapes += r.offShapes;
            all.reached += r.reached;
            all.tooSoon += r.tooSoon;
            all.notInside += r.notInside;
            personScripts += r.taps > 0 && personal(r);
        }
        std::printf("levelbot: recorded taps %d, taking two pieces or more %d, on no piece %d (%d of them "
                    "reach one), too soon %d, not inside one piece %d; %d of %zu scripts a person's\n",
                    all.taps, all.twoPieces, all.offShapes, all.reached, all.tooSoon, all.notInside,
                    personScripts, results.size());
    } else if (!o.check) {
        writeResults(o, results, wall, command);
    }
    std::printf("levelbot: %zu level(s) in %.1f s\n", results.size(), wall);
    bool allGood = true;
    for (const LevelResult& r : results) allGood = allGood && r.untouchedOk && r.won;
    return allGood ? 0 : 1;
}
