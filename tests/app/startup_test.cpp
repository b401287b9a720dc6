// What a headless start leaves out: the sound library and the codec and
// sound-server libraries behind it are never mapped when no sound can play,
// and the image library and its codecs not until a picture is decoded.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_app.h"
#include "app/options.h"
#include "app/progress.h"
#include "engine/app/launcher.h"
#include "engine/testing/headless.h"

namespace {

std::string mappedFiles() {
    std::ifstream maps("/proc/self/maps");
    std::ostringstream all;
    all << maps.rdbuf();
    return all.str();
}

int launchGame(std::vector<std::string> args) {
    perch::resetProgressGlobals();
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

}  // namespace
