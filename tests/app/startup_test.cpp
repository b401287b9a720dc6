// What a headless start leaves out: the sound library and the codec and
// sound-server libraries behind it are never mapped when no sound can play.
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

TEST(HeadlessStart, NeverLoadsTheSoundLibrary) {
    eng::testing::TempDir dir;
    perch::resetProgressGlobals();
    std::vector<std::string> args = {"perch", "--headless", "--frames", "30", "--data-dir",
                                     dir.file("data")};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status = eng::launch(
        static_cast<int>(args.size()), argv.data(), [] { return std::make_unique<GameApp>(); },
        perch::gameOptions());
    perch::resetGameOptions();
    ASSERT_EQ(status, 0);
    const std::string maps = mappedFiles();
    ASSERT_NE(maps.find("libSDL2-2.0"), std::string::npos) << "the maps are readable";
    EXPECT_EQ(maps.find("libSDL2_mixer"), std::string::npos);
}

}  // namespace
