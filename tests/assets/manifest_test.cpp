// The manifest lists every asset file; every file the game asks for is in it,
// every row's file is on disk, and nothing stray sits in assets/.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "manifest_rows.h"
#include "play/play_test_support.h"

namespace {

using assets_test::assetsDir;
using assets_test::readManifest;
using assets_test::Row;

// Files the screens, the frame and levels 1-10 load by name.
std::vector<std::string> namedByTheGame() {
    // Names are written as the manifest's file column has them, relative to assets/ and without
    // the 2x/ prefix, since findRow compares the whole string. A twin has no row of its own;
    // filesOfRow derives it.
    std::vector<std::string> files = {
        // start-up and main menu
        "bg.mp3", "Button.mp3", "bg.png", "main_bomb_box.png", "main_box.png", "main_copy.png",
        "main_Play.png", "main_ground1.png", "main_ground2.png", "main_plus.png",
        "main_round_ston.png", "main_sound.png", "main_mute.png", "main_tringle_ice_2.png",
        "Tazzo_txt.png", "Plorm_txt.png", "Vesk_txt.png", "tazzo.png", "scene15.json", "scene17.json",
        // the levels
        "levels/index.json", "levels/materials.json",
        // level select
        "previousbtn.png", "nextbtn.png", "homebtn.png", "blank_star.png", "1_star.png", "2_star.png",
        "3_star.png", "Feather.plist",
        // gameplay frame and endings
        "bg1.png", "bg2.png", "bg3.png", "bg4.png", "bgground.png", "sun.plist", "bgsun.png",
        "bgcloud.png", "main_star.png", "moon.png", "nrml_chick.png", "sad_chick.png",
        "hpy1_chick.png", "chickenscene.json", "lvlscreen_btn.png", "refresh_btn.png", "panel.png",
        "go_text.png", "lo_text.png", "replay.png", "level.png", "Next.png", "back_star.png",
        "star.png", "back_progress.png", "progress.png", "gameover.mp3", "levelddone.mp3",
        // pieces and their effects
        "ice_break.mp3", "blast.mp3", "dust.plist", "p1.png", "p2.png", "p3.png", "round_ston25.png",
        // levels 1-10
        "wood1_1.png", "wood1_2.png", "wood1_3.png", "box2_1.png", "cube2_1.png",
        "cross3_1.png", "longbox3_1.png", "cube3_1.png", "tshape3_1.png",
        "t_shape4.png", "box4.png", "ston4.png", "plus4.png", "triangle4.png",
        "box5.png", "ston5.png", "plus5.png", "bomb_box5.png", "box6.png", "ice_ball6.png",
        "ice_square6.png", "round_ston6.png", "wood6.png", "triangle_ston7.png",
        "bomb_box7.png", "long_box7.png", "standing_long_box7.png", "ice_cube7.png",
        "swood8.png", "cross9.png", "round_ston9.png", "ice_square9.png", "box9.png",
        "ice_triangle9.png", "cross10.png"};
    // every level's file and its badge on the level select
    for (int i : playtest::levelNumbers()) {
        // The number goes in without padding, so level 7 adds "levels/level7.json" and "num7.png".
        files.push_back("levels/level" + std::to_string(i) + ".json");
        files.push_back("num" + std::to_string(i) + ".png");
    }
    return files;
}

TEST(Manifest, HasWellFormedRowsOfKnownKinds) {
    auto rows = readManifest();
    // A missing manifest reads as no rows, and the loop below would then pass without checking
    // anything.
    ASSERT_FALSE(rows.empty()) << "no rows in " << assetsDir() << "/manifest.tsv";
    std::set<std::string> seen;
    // The empty kind of a malformed row is not in this set, so a wrong column count fails the kind
    // check. A row ending in a tab with no purpose after it splits into four columns, not five,
    // and so fails here as well as in the purpose check.
    const std::set<std::string> kinds = {"image", "sound", "particle", "shape", "level"};
    for (const auto& r : rows) {
        EXPECT_TRUE(kinds.count(r.kind)) << r.file << ": kind '" << r.kind << "'";
        // insert reports false in second for a name already seen. Names must be unique because
        // findRow stops at the first match and would never reach a second row.
        EXPECT_TRUE(seen.insert(r.file).second) << r.file << " is listed twice";
        // readManifest converts sizes with atoi, which gives 0 for text that is not a number, so
        // an image row with an unreadable size fails here.
        if (r.kind == "image") {
            EXPECT_GT(r.width, 0) << r.file;
            EXPECT_GT(r.height, 0) << r.file;
        } else {
            EXPECT_EQ(r.width, 0) << r.file;
            EXPECT_EQ(r.height, 0) << r.file;
        }
        EXPECT_FALSE(r.purpose.empty()) << r.file << " has no purpose";
    }
}

TEST(Manifest, ListsEveryFileTheGameAsksFor) {
    auto rows = readManifest();
    for (const auto& f : namedByTheGame()) {
        // The pointer leads into rows, so rows has to stay alive and unchanged while r is in use.
        const Row* r = assets_test::findRow(rows, f);
        EXPECT_NE(r, nullptr) << f << " is not in the manifest";
        // EXPECT_NE lets the loop go on to report every absent name, so the disk check needs its
        // own guard and runs only for listed files.
        if (r) {
            std::ifstream in(assetsDir() + "/" + f);
            EXPECT_TRUE(in.good()) << f << " is missing from assets/";
        }
    }
}

// A level file names its backdrop and its pieces' pictures, and the
// materials their debris, sounds and dust: each is an asset.
TEST(Manifest, ListsEveryFileTheLevelsAndMaterialsName) {
    eng::testing::HeadlessEnv env;
    auto rows = readManifest();
    auto expectRow = [&](const std::string& file, const std::string& who) {
        EXPECT_NE(assets_test::findRow(rows, file), nullptr) << who << " names " << file;
    };
    for (int n : playtest::levelNumbers()) {
        const perch::levels::LevelDef* def = perch::levels::level_def(n);
        // Stops the whole test at the first level without a definition, because def is
        // dereferenced right below.
        ASSERT_NE(def, nullptr) << perch::levels::level_error(n);
        const std::string who = "level " + std::to_string(n);
        expectRow(def->frame.backdrop, who);
        for (const auto& piece : def->pieces) expectRow(piece.image, who);
    }
    ASSERT_FALSE(perch::levels::material_names().empty()) << perch::levels::materials_error();
    for (const std::string& name : perch::levels::material_names()) {
        const perch::levels::Material* m = perch::levels::material(name);
        // An empty field means the material names no file of that sort, so it is passed over
        // instead of being looked up.
        for (const std::string* file : {&m->debris, &m->sound, &m->dust})
            if (!file->empty()) expectRow(*file, "material " + name);
    }
}

// The files of folder `dir` (below assets/), as paths from assets/; a
// folder's own files are listed under its name.
std::set<std::string> filesBelow(const std::string& dir) {
    // Calls itself for each folder with the path so far: "" meets "levels", and
    // filesBelow("levels") returns "levels/index.json". Folders themselves are not listed, and one
    // that cannot be opened counts as empty.
    std::set<std::string> out;
    DIR* d = opendir((assetsDir() + (dir.empty() ? "" : "/" + dir)).c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        // Following these two entries would send the recursion round the same folder or up out of
        // assets/.
        if (name == "." || name == "..") continue;
        const std::string path = dir.empty() ? name : dir + "/" + name;
        if (e->d_type == DT_DIR)
            for (const auto& f : filesBelow(path)) out.insert(f);
        else
            out.insert(path);
    }
    closedir(d);
    return out;
}

TEST(Manifest, EveryRowIsOnDiskAndNothingElseIs) {
    auto rows = readManifest();
    // The manifest has no row for itself, so it is put in by hand; otherwise it would be reported
    // as a stray file.
    std::set<std::string> listed = {"manifest.tsv"};
    for (const auto& r : rows) {
        // a row's file and the 2x twin of every picture but the one-size ones
        for (const auto& f : assets_test::filesOfRow(r)) listed.insert(f);
    }
    // The two loops below compare the sets in both directions, so each stray and each missing file
    // is reported by name. An image row "num1.png" needs both "num1.png" and "2x/num1.png" on
    // disk, an "icon_" row only its own file.
    const std::set<std::string> found = filesBelow("");
    for (const auto& f : found) EXPECT_TRUE(listed.count(f)) << f << " is in assets/ but not in the manifest";
    for (const auto& f : listed) EXPECT_TRUE(found.count(f)) << f << " is missing from assets/";
}

// Every asset name written in the game's sources resolves to a file in
// assets/; names built with %d must have at least one file of that form.
void collectSources(const std::string& dir, std::vector<std::string>& out) {
    // Appends to out without clearing it, so the caller can gather several folders into one list;
    // a folder that cannot be opened adds nothing.
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = dir + "/" + name;
        if (e->d_type == DT_DIR)
            collectSources(path, out);
        else if (name.size() > 4 && (name.ends_with(".cpp") || name.ends_with(".h")))
            out.push_back(path);
    }
    closedir(d);
}

// Keeps a file name that is only mentioned in a comment from counting as one the game uses.
std::string stripComments(const std::string& src) {
    std::string out;
    for (size_t i = 0; i < src.size(); ++i) {
        if (src.compare(i, 2, "//") == 0) {
            while (i < src.size() && src[i] != '\n') ++i;
            // The inner loop stops on the newline and the outer ++i steps over it, so it is put
            // back here to keep the lines apart.
            out += '\n';
        } else if (src.compare(i, 2, "/*") == 0) {
            size_t end = src.find("*/", i + 2);
            i = end == std::string::npos ? src.size() : end + 1;
        } else {
            out += src[i];
        }
    }
    return out;
}

TEST(Manifest, CoversTheFileNamesInTheGameSources) {
    std::vector<std::string> sources;
    for (const char* dir : {"app", "scenes", "levels", "physics"})
        collectSources(assets_test::sourceDir() + "/" + dir, sources);
    ASSERT_FALSE(sources.empty());
    auto rows = readManifest();
    // Matches a whole quoted literal, with group 1 the name without its quotes. The character set
    // has no slash, so a literal with a folder in it is not picked up.
    const std::regex literal(R"re("([A-Za-z0-9_%]+\.(png|mp3|plist|json))")re");
    int names = 0;
    for (const auto& path : sources) {
        // The iterator below keeps positions inside this string, so it must be a named variable
        // that outlives the loop.
        std::string src = stripComments(assets_test::readFile(path));
        for (std::sregex_iterator it(src.begin(), src.end(), literal), end; it != end; ++it) {
            std::string name = (*it)[1];
            ++names;
            if (name.find('%') == std::string::npos) {
                EXPECT_NE(assets_test::findRow(rows, name), nullptr) << path << " names " << name;
                continue;
            }
            // "num%d.png" becomes "^num[0-9]+.png$", which the row "num12.png" matches; the
            // anchors make the whole name count.
            std::regex form("^" + std::regex_replace(name, std::regex("%d"), "[0-9]+") + "$");
            bool any = std::any_of(rows.begin(), rows.end(),
                                   [&](const Row& r) { return std::regex_match(r.file, form); });
            EXPECT_TRUE(any) << path << " builds names like " << name << " but none is in the manifest";
        }
    }
    // Counts each occurrence, repeats included. Without this floor, a pattern that stopped
    // matching would leave the test passing with nothing checked.
    EXPECT_GT(names, 50) << "the sources name hardly any asset; is the scan broken?";
}

}  // namespace
