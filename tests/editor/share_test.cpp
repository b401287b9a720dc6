// Made levels as level files, and shared ones as links and files: what the
// editor writes reads back as the same level; a link or a file is played only
// when it reads as a made level and its proof still wins it; anything else is
// refused with one plain line naming what is wrong, and nothing is touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/options.h"
#include "app/progress.h"
#include "app/share.h"
#include "engine/base/compress.h"
#include "levels/made_level.h"
#include "play/play_test_support.h"
#include "scenes/editor/editor_model.h"

namespace {

namespace fs = std::filesystem;
using perch::levels::MadeLevel;
using perch::levels::MadePiece;
using playtest::PlayEnv;

// Made levels are followed from text to a link or a file and back. One small level that a single
// tap wins is written with its proof, read again and played, and copies of its shared text, each
// broken in one way, must be refused with an exact line. A reader fills a SharedLevel with the
// level's text, its proof, its id and the level to play, or returns false and sets the error. Each
// test makes its PlayEnv before it asks for the palette or the store.
const perch::levels::Palette& pal() {
    const perch::levels::Palette* p = perch::levels::palette();
    EXPECT_NE(p, nullptr);
    return *p;
}

// The chick on a crate on the ground: a tap on the crate a second in lets it
// down onto the grass, where it stands.
MadeLevel crateLevel() {
    // The crate is 90 high, so centred at 267 it spans 222 to 312 and rests on the ground at 222.
    // The chick's 336 is 24 above the crate's top.
    MadeLevel m;
    m.chick = {384.f, 336.f};
    m.pieces.push_back({"ed_crate2.png", {384.f, 267.f}, 0.f});
    return m;
}
// A proof has one tap to a line: the time, then x and y. This one taps the crate's centre. The "no
// proof" case in badOnes spells this string out again, so the two must change together.
const std::string kWinning = "1.0 384 267\n";
const std::string kLosing = "1.0 40 900\n";  // a tap on the sky: the countdown runs out

// Only the first match is replaced. A `from` that is not found fails the running test, since
// unchanged text would turn a case meant to be bad into a good one.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) ADD_FAILURE() << "no " << from << " in " << text;
    else text.replace(at, from.size(), to);
    return text;
}

// The round trip is checked both ways, text to level and level back to text, and then the level
// the game builds is compared piece by piece with the palette.
TEST(MadeLevel, ItsTextReadsBackAsTheSameLevelAndPlaysAsWritten) {
    PlayEnv env;
    perch::editor::EditorModel model(pal());
    // every kind, turned, fixed where it can be, on another backdrop
    for (const std::string& kind : pal().kinds()) {
        // The place comes from the number of pieces before the call: the first piece is at x 100,
        // the second at 160, the third at 220.
        const int n = model.add(kind, {100.f + 60.f * static_cast<float>(model.level().pieces.size()), 500.f});
        ASSERT_GE(n, 0) << kind;
        // Index 0 stays unturned, the next ones get 15, 30 and so on, so a turn given to the wrong
        // piece would show.
        model.turnBy(n, 15.f * static_cast<float>(n));
        // The result is not checked because some kinds, such as the bomb, refuse to be fixed.
        if (n % 2) model.setFixed(n, true);
    }
    model.nextBackdrop();
    const std::string text = model.text();
    MadeLevel back;
    perch::levels::LevelDef def;
    std::string error;
    ASSERT_TRUE(perch::levels::read_made_level(text, "made", pal(), &back, &def, error)) << error;
    EXPECT_EQ(back, model.level());
    // The same level must give the same text to the byte, because a level's id is made from its
    // text.
    EXPECT_EQ(perch::levels::made_level_text(back, pal()), text);
    // what the game builds: the palette's bodies and materials, fixed pieces static
    for (size_t i = 0; i < def.pieces.size(); ++i) {
        const perch::levels::PaletteItem* item = pal().find(def.pieces[i].image);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(def.pieces[i].material, item->material);
        EXPECT_EQ(def.pieces[i].body.kind, item->body);
        EXPECT_EQ(def.pieces[i].settings.is_static, item->fixed);
        // An unset rotation counts as 0, which is what the unturned first piece has.
        EXPECT_EQ(def.pieces[i].settings.sprite_rotation.value_or(0.f), model.level().pieces[i].turn);
    }
    EXPECT_EQ(def.frame.backdrop, pal().backdrops[1].image);
}

TEST(SharedLevel, ALinkAndAFileCarryTheLevelAndItsProofAndPlayToAWin) {
    PlayEnv env;
    const std::string text = perch::levels::made_level_text(crateLevel(), pal());
    const std::string fragment = perch::levelLinkFragment(text, kWinning);
    ASSERT_EQ(fragment.rfind("play=", 0), 0u);

    perch::SharedLevel fromLink;
    std::string error;
    // The leading # may be there or not: the links in badOnes come without it and are still read
    // as far as their proof.
    ASSERT_TRUE(perch::readLevelLink("#" + fragment, fromLink, error)) << error;
    EXPECT_EQ(fromLink.levelText, text);
    EXPECT_EQ(fromLink.proof, kWinning);
    EXPECT_EQ(fromLink.id, perch::levels::made_level_id(text));

    // The process id keeps test runs at the same time from writing each other's file.
    const fs::path file = fs::temp_directory_path() / ("perch-share-" + std::to_string(::getpid()) + ".perch.json");
    ASSERT_TRUE(perch::writeSharedFile(file.string(), text, kWinning, error)) << error;
    perch::SharedLevel fromFile;
    ASSERT_TRUE(perch::readSharedFile(file.string(), fromFile, error)) << error;
    EXPECT_EQ(fromFile.levelText, text);
    fs::remove(file);
    // a folder that is not there: one line, and nothing left behind
    EXPECT_FALSE(perch::writeSharedFile("/nonexistent-perch-folder/a.perch.json", text, kWinning, error));
    EXPECT_EQ(error, "/nonexistent-perch-folder/a.perch.json: cannot be written (No such file or directory)");

    // The received level keeps a best score of its own, never a level's.
    auto shared = std::make_shared<perch::SharedLevel>(fromLink);
    auto scene = perch::sharedLevelScene(shared, false);
    eng::Director::getInstance()->runWithScene(std::move(scene));
    // Sixty frames are the one second kWinning waits, and the tap after them is at its point. The
    // 480 frames that follow leave time for the chick to land and the outcome to be settled.
    env.frames(60);
    env.tap({384.f, 267.f});
    env.frames(60 * 8);
    PlayLayer* layer = perch::findPlayLayer(*eng::Director::getInstance()->getRunningScene());
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->outcome(), perch::Outcome::Won);
    const std::string key = perch::progress::madeScoreKey(fromLink.id);
    // The score kept for a won level is the time that was left.
    EXPECT_EQ(perch::progress::madeBest(key), layer->state().time_left);
    EXPECT_TRUE(perch::progress::isRisingKey(key));
    // Winning a received level must leave the scores of levels 1 to 50 at zero and must not move
    // the player on from level 1.
    for (int level = 1; level <= 50; ++level) EXPECT_EQ(prt[level], 0);
    EXPECT_EQ(CURRENT_LEVEL, 1);
    EXPECT_EQ(DEFAULT_LEVEL, 1);
}

// A file written by another hand, its places beyond a tenth: what is played,
// proven and kept is the level as this game writes it, and nothing else.
TEST(SharedLevel, AFileWrittenOtherwiseIsTheLevelItsTenthsMake) {
    PlayEnv env;
    const std::string text = perch::levels::made_level_text(crateLevel(), pal());
    // Only the first "384.0," becomes "384.04,", which rounds to the tenth as 384.0 again.
    const std::string other = replaced(perch::sharedText(text, kWinning, true), "384.0,", "384.04,");
    perch::SharedLevel got;
    std::string error;
    ASSERT_TRUE(perch::readSharedText(other, "other.perch.json", got, error)) << error;
    // The text kept is the rewritten one and not the file's own, so the id below is the same
    // however the file was spelled.
    EXPECT_EQ(got.levelText, text);
    EXPECT_EQ(got.made, crateLevel());
    EXPECT_EQ(got.def.pieces[0].x, 384.f);
    EXPECT_EQ(got.id, perch::levels::made_level_id(text));
}

TEST(SharedLevel, ATwentyPieceLevelTakesWellUnderTwoKilobytesOfLink) {
    PlayEnv env;
    perch::editor::EditorModel model(pal());
    const std::vector<std::string> kinds = pal().kinds();
    for (int i = 0; i < 20; ++i) {
        // The kinds are taken in turn. Places run from 60, 240 to 687, 791 and turns from 0 to
        // 133, so the pieces differ and do not pack better than a real level's would.
        const int n = model.add(kinds[static_cast<size_t>(i) % kinds.size()],
                                {60.f + 33.f * static_cast<float>(i), 240.f + 29.f * static_cast<float>(i)});
        model.turnBy(n, 7.f * static_cast<float>(i));
    }
    std::string proof;
    // Twelve taps, cut to four characters of time: the first line is "0.50 384.5 300" and the last
    // "3.80 384.5 520".
    for (int i = 0; i < 12; ++i) proof += std::to_string(0.5 + 0.3 * i).substr(0, 4) + " 384.5 " + std::to_string(300 + 20 * i) + "\n";
    const std::string link = "https://perchgame.org/#" + perch::levelLinkFragment(model.text(), proof);
    EXPECT_LT(link.size(), 1600u) << link.size() << " bytes for " << model.text().size() << " of level text";
}

// Just one of `link` and `file` is filled in each case. The test goes by `link`: when it is empty,
// `file` is read instead.
struct Bad {
    const char* what;
    std::string link;  // a link's fragment, or
    std::string file;  // a file's text
    std::string line;  // what it is refused with
};

// Packs any text the way a link is packed. The packing itself is sound, so the refusal has to come
// from the level or the proof inside.
std::string link(const std::string& shared) { return "play=" + eng::base64UrlEncode(eng::deflateBytes(shared)); }

std::vector<Bad> badOnes() {
    const std::string text = perch::levels::made_level_text(crateLevel(), pal());
    // The replacements below look for JSON without spaces and with the fields in the writer's
    // order. If the writer changes either, replaced() reports it.
    const std::string good = perch::sharedText(text, kWinning, false);
    const std::string fragment = perch::levelLinkFragment(text, kWinning);
    std::string tampered = fragment;
    // The new character is always a different one and still belongs to the link's alphabet, so
    // only the check can notice it.
    tampered[fragment.size() / 2] = tampered[fragment.size() / 2] == 'A' ? 'B' : 'A';
    // Builds "[{},{},...]" with 10000 empty pieces. The expected line names their number and no
    // missing field, so the count is tested before a piece is read.
    std::string many = "[";
    for (int i = 0; i < 10000; ++i) many += i ? ",{}" : "{}";
    many += "]";
    const std::string piece = R"({"image":"ed_crate2.png","at":[384.0,267.0],"body":"box","material":"wood"})";
    auto withPiece = [&](const std::string& other) { return replaced(good, piece, other); };
    const std::string crate = R"("image":"ed_crate2.png")";
    // The truncated link keeps a multiple of four characters, five of them "play=". Of 200 kept,
    // 195 are data, three over a multiple of four, which still decodes, so the cut is found in the
    // unpacking. The 9000 of the long link leaves "play=" out. Byte 236 is where the number stands
    // in the shared text, so a longer text before it moves both lines that name it.
    return {
        {"truncated", fragment.substr(0, (fragment.size() / 2) & ~size_t{3}), "",
         "link: it is cut short (copy the whole link)"},
        {"tampered", tampered, "", "link: it was changed (its check does not match)"},
        {"not base64", fragment + "!", "", "link: it holds characters a level's link has not, or is cut in the middle of one"},
        {"too long", "play=" + std::string(9000, 'A'), "", "link: it has 9000 characters; a level's link may have 8192 at most"},
        {"not a level's link", "level=3", "", "link: not a level's link (no \"play=\")"},
        {"proof no longer wins", link(perch::sharedText(text, kLosing, false)), "",
         "link: its proof no longer wins the level (it ends \"lost time\")"},
        {"10,000 pieces", link(replaced(good, "[" + piece + "]", many)), "",
         "link level: \"pieces\": 10000 pieces, more than the 64 a level may hold"},
        {"NaN", "", withPiece(R"({"image":"ed_crate2.png","at":[NaN,267],"body":"box","material":"wood"})"),
         "shared.perch.json: not JSON at byte 236: Invalid value."},
        {"a huge number", "", withPiece(R"({"image":"ed_crate2.png","at":[1e400,267],"body":"box","material":"wood"})"),
         "shared.perch.json: not JSON at byte 236: Number too big to be stored in double."},
        {"off the screen", "", withPiece(R"({"image":"ed_crate2.png","at":[1e30,267],"body":"box","material":"wood"})"),
         "shared.perch.json level: piece 1 \"at\": [1e+30, 267] is off the screen (0..768 x 0..1024)"},
        {"a size of its own", "", replaced(good, crate, crate + R"(,"size":[100000,5])"),
         "shared.perch.json level: piece 1: unknown field \"size\""},
        {"unknown material", "", replaced(good, R"("material":"wood")", R"("material":"gold")"),
         "shared.perch.json level: piece 1 \"material\": no material \"gold\" (wood, ice, shaped, bomb, stone)"},
        {"not the palette's material", "", replaced(good, R"("material":"wood")", R"("material":"ice")"),
         "shared.perch.json level: piece 1 \"material\": not the material of ed_crate2.png (wood)"},
        {"a picture not in the palette", "", replaced(good, crate, R"("image":"box5.png")"),
         "shared.perch.json level: piece 1 \"image\": \"box5.png\" is no piece of the editor's palette"},
        {"a touchable piece made static", "", replaced(good, R"("material":"wood")", R"("material":"wood","static":true)"),
         "shared.perch.json level: piece 1 \"static\": only a fixed piece is static"},
        {"a newer format", "", replaced(good, R"({"format":1,"level")", R"({"format":2,"level")"),
         "shared.perch.json: \"format\": made by a newer Perch (format 2; this one reads 1)"},
        {"a level of a newer format", "", replaced(good, R"("level":{"format":1)", R"("level":{"format":3)"),
         "shared.perch.json level: \"format\": format 3 is newer than this game reads (1)"},
        {"no proof", "", replaced(good, R"(,"proof":"1.0 384 267\n")", ""),
         "shared.perch.json: no \"proof\""},
    };
}

TEST(SharedLevel, EveryBadLinkAndFileIsRefusedWithItsLineAndNothingIsTouched) {
    PlayEnv env;
    eng::KeyValueStore& store = *eng::KeyValueStore::getInstance();
    // A score already saved for level 3, to see at the end that no refused level has changed it.
    store.setIntegerForKey("prt_3", 70);
    for (const Bad& b : badOnes()) {
        SCOPED_TRACE(b.what);
        perch::SharedLevel out;
        out.proof = "untouched";
        std::string error;
        // "shared.perch.json" is only the name that opens the error line; the text comes from
        // memory.
        const bool read = b.link.empty() ? perch::readSharedText(b.file, "shared.perch.json", out, error)
                                         : perch::readLevelLink(b.link, out, error);
        EXPECT_FALSE(read);
        EXPECT_EQ(error, b.line);
        // The proof set before the call must survive, so a caller may keep its old level when a
        // read fails.
        EXPECT_EQ(out.proof, "untouched");
    }
    EXPECT_EQ(store.getIntegerForKey("prt_3", 0), 70);
    EXPECT_EQ(store.getIntegerForKey("CURRENT", 1), 1);
}

}  // namespace
