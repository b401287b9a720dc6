// What a headless start leaves out: the sound library and the codec and
// sound-server libraries behind it are never mapped when no sound can play,
// and the image library and its codecs not until a picture is decoded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/options.h"
#include "app/progress.h"
#include "engine/app/launcher.h"
#include "engine/base/log.h"
#include "engine/store/store.h"
#include "engine/testing/headless.h"

namespace {

std::string mappedFiles() {
    std::ifstream maps("/proc/self/maps");
    std::ostringstream all;
    all << maps.rdbuf();
    return all.str();
}

int launchGame(std::vector<std::string> args) {
    perch::progress::reset();
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = eng::launch(
        static_cast<int>(args.size()), argv.data(), [] { return std::make_unique<GameApp>(); },
        perch::gameOptions());
    perch::resetGameOptions();
    return status;
}

TEST(HeadlessStart, LoadsTheSoundAndImageLibrariesOnlyWhenNeeded) {
    eng::testing::TempDir dir;
    // (ctest runs each test in a process of its own; run with the others in
    // one process, an earlier test may have decoded pictures already.)
    const bool imagesMappedBefore = mappedFiles().find("libSDL2_image") != std::string::npos;
    ASSERT_EQ(launchGame({"perch", "--headless", "--frames", "30", "--data-dir", dir.file("data")}), 0);
    std::string maps = mappedFiles();
    ASSERT_NE(maps.find("libSDL2-2.0"), std::string::npos) << "the maps are readable";
    EXPECT_EQ(maps.find("libSDL2_mixer"), std::string::npos);
    if (!imagesMappedBefore) {
        EXPECT_EQ(maps.find("libSDL2_image"), std::string::npos) << "nothing was drawn, nothing decoded";
    }

    // A screenshot draws the frame: the pictures are decoded and the PNG written.
    const std::string shot = dir.file("shot.png");
    ASSERT_EQ(launchGame({"perch", "--headless", "--frames", "2", "--screenshot", shot, "--data-dir",
                          dir.file("data")}),
              0);
    maps = mappedFiles();
    EXPECT_NE(maps.find("libSDL2_image"), std::string::npos);
    EXPECT_EQ(maps.find("libSDL2_mixer"), std::string::npos);
    std::ifstream png(shot, std::ios::binary);
    char magic[4] = {};
    png.read(magic, 4);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

// The saved progress of eleven open levels and ten won, as the last good copy.
void writeGoodCopy(const std::string& path) {
    std::ofstream out(path);
    out << "{\"isRunMoreThanOnce\": true, \"CURRENT\": 11, \"DEFAULT\": 11";
    for (int i = 1; i <= 10; ++i) out << ", \"prt_" << i << "\": " << 60 + i;
    out << "}\n";
}

bool loggedContaining(const std::string& part) {
    for (const auto& l : eng::logsink::lines())
        if (l.find(part) != std::string::npos) return true;
    return false;
}

struct HostileStart {
    const char* what;
    std::function<void(const std::string& file)> make;
    const char* logged;
};

// A progress file with no progress in it, or one that is no file at all,
// beside a good last copy: the game neither stalls before its first frame
// (a blocked open would hang this test; its ctest timeout fails it) nor takes
// the folder for a first run, and the next win saves over the real progress.
TEST(HeadlessStart, HostileProgressFilesNeitherStallTheStartNorEmptyTheProgress) {
    const HostileStart cases[] = {
        {"empty object", [](const std::string& f) { std::ofstream(f) << "{}"; },
         "merged the two, keeping the higher"},
        {"every value a string",
         [](const std::string& f) {
             std::ofstream(f) << R"({"isRunMoreThanOnce": "yes", "CURRENT": "1", "DEFAULT": "1"})";
         },
         "merged the two, keeping the higher"},
        {"FIFO", [](const std::string& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); },
         "is a FIFO, not a regular file; not used"},
        {"link to /dev/zero",
         [](const std::string& f) { ASSERT_EQ(::symlink("/dev/zero", f.c_str()), 0); },
         "is a link to \"/dev/zero\", outside the data folder; not used"},
        {"folder",
         [](const std::string& f) { ASSERT_EQ(::mkdir(f.c_str(), 0755), 0); },
         "is a folder, not a regular file; moved aside as"},
    };
    const std::string script = std::string(PERCH_SOURCE_DIR) + "/levels/scripts/level1.txt";
    for (const HostileStart& c : cases) {
        SCOPED_TRACE(c.what);
        eng::testing::TempDir dir;
        const std::string data = dir.file("data");
        ASSERT_EQ(::mkdir(data.c_str(), 0755), 0);
        const std::string file = data + "/progress.json";
        writeGoodCopy(file + ".bak");
        c.make(file);
        eng::logsink::setQuiet(true);
        eng::logsink::clear();
        ASSERT_EQ(launchGame({"perch", "--headless", "--frames", "2", "--data-dir", data}), 0);
        EXPECT_TRUE(loggedContaining(c.logged));
        EXPECT_TRUE(eng::logsink::contains("CURRENT_LEVEL===11"));
        EXPECT_EQ(CURRENT_LEVEL, 11);
        EXPECT_EQ(prt[10], 70);

        // Level 1 won again, at 86: a better score, and nothing else lowered.
        ASSERT_EQ(launchGame({"perch", "--headless", "--level", "1", "--replay", script,
                              "--data-dir", data}),
                  0);
        for (const std::string& saved : {file, file + ".bak"}) {
            SCOPED_TRACE(saved);
            eng::FileStore disk(saved);
            EXPECT_EQ(disk.getIntegerForKey("CURRENT", -1), 11);
            EXPECT_EQ(disk.getIntegerForKey("DEFAULT", -1), 11);
            EXPECT_EQ(disk.getIntegerForKey("prt_1", -1), 86);
            for (int i = 2; i <= 10; ++i)
                EXPECT_EQ(disk.getIntegerForKey("prt_" + std::to_string(i), -1), 60 + i);
        }
    }
    eng::logsink::setQuiet(false);
}

}  // namespace
