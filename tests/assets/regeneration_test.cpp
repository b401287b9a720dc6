// Re-running the generator reproduces assets/ byte for byte, the 2x twins
// of the pictures, the level files with their outlines, the level list and
// the manifest's rows made from the level files included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/testing/headless.h"
#include "manifest_rows.h"

namespace {

TEST(Regeneration, GeneratorReproducesEveryFileExactly) {
    eng::testing::TempDir out;
    ASSERT_FALSE(out.path().empty());
    const std::string src = assets_test::sourceDir();
    const std::string log = out.path() + "/assetgen.log";
    // The page's poster is the game's own title frame.
    const std::string cmd = "'" + src + "/tools/assetgen/assetgen' --out '" + out.path() + "/assets' --jobs 2" +
                            " --perch '" PERCH_GAME "' > '" + log + "' 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_EQ(status, 0) << "assetgen failed:\n" << assets_test::readFile(log);
    auto rows = assets_test::readManifest();
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> files = {"manifest.tsv"};
    for (const auto& r : rows)
        for (const auto& f : assets_test::filesOfRow(r)) files.push_back(f);
    int differ = 0;
    for (const auto& file : files) {
        std::string committed = assets_test::readFile(assets_test::assetsDir() + "/" + file);
        std::string fresh = assets_test::readFile(out.path() + "/assets/" + file);
        EXPECT_FALSE(fresh.empty()) << file << " was not generated";
        if (committed != fresh) {
            ++differ;
            ADD_FAILURE() << file << " differs from a fresh run (" << committed.size() << " vs " << fresh.size()
                          << " bytes): re-run tools/assetgen/assetgen and commit assets/";
        }
    }
    EXPECT_EQ(differ, 0);
}

}  // namespace
