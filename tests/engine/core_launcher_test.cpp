// The launcher: options, errors with exit status 2, headless screenshots.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/app/application.h"
#include "engine/app/launcher.h"
#include "engine/app/samples.h"
#include "engine/base/file_utils.h"
#include "engine/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/texture.h"
#include "engine/testing/headless.h"

using namespace eng;
using eng::testing::HeadlessEnv;
using eng::testing::TempDir;

namespace {

// Runs the launcher inside the test process with made-up command lines and checks the exit status,
// the captured output and whether the application was started. Tests go in through launchWith,
// which builds an argv, calls launch and hands back an Outcome. TinyApp counts its starts in a
// static that outlives a single test, so a test that reads the count sets it to 0 first. Tests
// that need special behaviour during a run register a sample and pick it with --sample.
class TinyApp : public Application {
public:
    static int launched;
    bool applicationDidFinishLaunching() override {
        ++launched;
        // An empty scene is enough here: the tests look at the size of the screenshot, not at its
        // content.
        Director::getInstance()->runWithScene(Scene::create());
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};
int TinyApp::launched = 0;

// The launcher offers --sample only in a binary that has samples; this one has
// this one from the start (the tests below register more).
[[maybe_unused]] const bool kEmptySample = registerSample("core-empty-sample", [] { return Scene::create(); });

struct Outcome {
    int status;
    std::string err, out;
};

// Callers pass options only. Both vectors are taken by value, since the arguments are extended and
// exposed as writable char pointers, and the extra options are moved on to the launcher.
Outcome launchWith(std::vector<std::string> args, std::vector<ExtraOption> extra = {}) {
    // This must happen before the pointers below are collected: inserting can move the strings,
    // and a pointer taken earlier would then dangle.
    args.insert(args.begin(), "perch");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // Ends the array with a null as main's argv does. The count passed on comes from args and
    // leaves it out: for --help alone it is 2, while argv holds 3 entries.
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    int status = launch(static_cast<int>(args.size()), argv.data(),
                        [] { return std::make_unique<TinyApp>(); }, std::move(extra));
    // Braced initialisers run left to right, so the values match the member order: status, err,
    // out. Both captures have to be ended here, because GoogleTest allows one capture per stream
    // at a time and the next call starts new ones.
    Outcome r{status, ::testing::internal::GetCapturedStderr(), ::testing::internal::GetCapturedStdout()};
    return r;
}

// Counts newline characters, so an unfinished last line does not count: a message without its
// newline gives 0 and fails a check for one line.
int lineCount(const std::string& s) {
    int n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

struct BadCase {
    std::vector<std::string> args;
    const char* named;  // the error line must contain this
};

class BadCommandLine : public ::testing::TestWithParam<BadCase> {};

// A folder whose progress files' names would pass the system's path limit
// (every save would fail): folders of up to 200 letters, 4070 bytes in all.
std::string tooDeepFolder() {
    // These 19 characters are the start. Twenty rounds add a slash and 200 letters each, reaching
    // 4039; the last adds a slash and min(200, 4069 - 4039) = 30 letters, which lands on exactly
    // 4070.
    std::string dir = "/tmp/perch-too-deep";
    while (dir.size() < 4070) dir += "/" + std::string(std::min<size_t>(200, 4069 - dir.size()), 'a');
    return dir;
}

// The zero count shows that a bad option is reported before the application gets to launch.
TEST_P(BadCommandLine, GetsOneLineNamingItAndStatus2) {
    HeadlessEnv env;
    TinyApp::launched = 0;
    Outcome r = launchWith(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(GetParam().named), std::string::npos) << r.err;
    EXPECT_EQ(TinyApp::launched, 0);
}

// Values appear both as a separate argument and after an equals sign. A leading plus is listed
// because common number parsers accept it, while the launcher must not. Nothing can be created
// below /dev/null, whatever the user's rights, as it is not a folder.
INSTANTIATE_TEST_SUITE_P(
    Options, BadCommandLine,
    ::testing::Values(BadCase{{"--device", "0x0"}, "'0x0' for --device"},
                      BadCase{{"--device", "768"}, "'768' for --device"},
                      BadCase{{"--device", "axb"}, "'axb' for --device"},
                      BadCase{{"--device=-5x10"}, "'-5x10' for --device"},
                      BadCase{{"--device"}, "--device needs a value"},
                      BadCase{{"--frames", "0"}, "'0' for --frames"},
                      BadCase{{"--frames", "ten"}, "'ten' for --frames"},
                      BadCase{{"--frames", "+5"}, "'+5' for --frames"},
                      BadCase{{"--device", "+768x1024"}, "'+768x1024' for --device"},
                      BadCase{{"--headless", "--screenshot", "/no/such/dir/out.png"},
                              "/no/such/dir/out.png"},
                      BadCase{{"--headless", "--dump-scene", "/no/such/dir/scene.json"},
                              "'/no/such/dir/scene.json' for --dump-scene: cannot be written"},
                      BadCase{{"--dump-scene"}, "--dump-scene needs a value"},
                      BadCase{{"--sample", "nothing-like-it"}, "nothing-like-it"},
                      BadCase{{"--bogus"}, "'--bogus'"},
                      BadCase{{"--data-dir", "/dev/null"}, "'/dev/null' for --data-dir: not a folder"},
                      BadCase{{"--data-dir", "/dev/null/perch"}, "'/dev/null/perch' for --data-dir: cannot create"},
                      BadCase{{"--data-dir", tooDeepFolder()}, "for --data-dir: too long a path"},
                      BadCase{{"--headless=yes"}, "--headless takes no value"},
                      BadCase{{"--verbose=yes"}, "--verbose takes no value"}));

}  // namespace

TEST(Launcher, HelpAndVersionExitZeroWithoutStartingTheApp) {
    HeadlessEnv env;
    TinyApp::launched = 0;
    // The handler is null because this option only has to be listed in the help; no run here gives
    // it a value.
    std::vector<ExtraOption> extra = {{"--level", "N", "start at level N", nullptr}};
    Outcome help = launchWith({"--help"}, extra);
    EXPECT_EQ(help.status, 0);
    for (const char* opt : {"--device", "--headless", "--screenshot", "--dump-scene", "--frames",
                            "--data-dir", "--sample", "--level N"})
        EXPECT_NE(help.out.find(opt), std::string::npos) << opt;
    Outcome version = launchWith({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("perch ") + PERCH_VERSION + "\n");
    EXPECT_EQ(TinyApp::launched, 0);
}

TEST(Launcher, NoDisplayWithoutHeadlessIsAnError) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // With SDL's dummy driver there is no real display to open. On any other setting a window
    // might appear and the run succeed, so the test is skipped.
    if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "a display may be present";
    HeadlessEnv env;
    Outcome r = launchWith({"--frames", "1"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no display"), std::string::npos) << r.err;
}

TEST(Launcher, GameOptionsGetTheirValuesAndBadValuesAreNamed) {
    HeadlessEnv env;
    int level = 0;
    std::vector<ExtraOption> extra = {
        {"--level", "N", "start at level N", [&](const std::string& v, std::string& error) {
             // atoi gives 0 for text that is not a number, so the range check below refuses that
             // too.
             level = std::atoi(v.c_str());
             if (level < 1 || level > 50) {
                 error = "levels are 1..50";
                 return false;
             }
             return true;
         }}};
    // The handler stores 51 before refusing it, so the later check for 12 also shows that the
    // second launch called the handler again.
    Outcome bad = launchWith({"--level", "51"}, extra);
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("'51' for --level: levels are 1..50"), std::string::npos) << bad.err;
    TempDir dir;
    Outcome ok = launchWith({"--headless", "--level=12", "--frames", "1", "--screenshot", dir.file("a.png")},
                        extra);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(level, 12);
}

TEST(Launcher, HeadlessRunWritesAScreenshotOfTheDeviceSize) {
    struct Case {
        std::vector<std::string> device;
        int w, h;
    };
    // The first case passes no --device and so pins the default size, 768 x 1024.
    for (const Case& c : {Case{{}, 768, 1024}, Case{{"--device", "1536x2048"}, 1536, 2048}}) {
        HeadlessEnv env;
        TempDir dir;
        TinyApp::launched = 0;
        std::vector<std::string> args = {"--headless", "--screenshot", dir.file("out.png"), "--frames",
                                         "2", "--data-dir", dir.file("data")};
        args.insert(args.end(), c.device.begin(), c.device.end());
        Outcome r = launchWith(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(TinyApp::launched, 1);
        auto tex = TextureCache::getInstance()->addImage(dir.file("out.png"));
        ASSERT_TRUE(tex);
        EXPECT_EQ(tex->getPixelsWide(), c.w);
        EXPECT_EQ(tex->getPixelsHigh(), c.h);
    }
}

TEST(Launcher, SamplesRunByName) {
    HeadlessEnv env;
    TinyApp::launched = 0;
    int made = 0;
    // The factory holds a reference to a local, so this sample may only be run while this test is
    // active.
    registerSample("core-test-sample", [&] {
        ++made;
        return Scene::create();
    });
    TempDir dir;
    Outcome r = launchWith({"--headless", "--sample", "core-test-sample", "--frames", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(made, 1);
    // A sample takes the place of the application, which is not launched at all.
    EXPECT_EQ(TinyApp::launched, 0);
    auto names = sampleNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "core-test-sample"), names.end());
}

TEST(Launcher, QuitRequestEndsTheHeadlessRunWithItsStatus) {
    HeadlessEnv env;
    registerSample("core-quit-sample", [] {
        auto s = Scene::create();
        // The timer fires after 0.05 seconds, long before 1000 frames are over. Status 5 differs
        // from both the 0 of a normal run and the 2 of an error, so it can only come from this
        // request.
        s->scheduleOnce([](float) { Director::getInstance()->requestQuit(5); }, 0.05f, "quit");
        return s;
    });
    Outcome r = launchWith({"--headless", "--sample", "core-quit-sample", "--frames", "1000"});
    EXPECT_EQ(r.status, 5);
}

TEST(Launcher, HeadlessRunDumpsTheSceneAfterOneFrameWithoutFrames) {
    HeadlessEnv env;
    TempDir dir;
    int frames = 0;
    registerSample("core-dump-sample", [&frames] {
        auto s = Scene::create();
        s->addChild(Layer::create());
        // An interval of 0 fires on every frame, which makes the counter equal to the number of
        // frames stepped.
        s->schedule([&frames](float) { ++frames; }, 0.f, "count");
        return s;
    });
    // Without --frames the run would not end by itself: the dump makes it one frame.
    Outcome r = launchWith({"--headless", "--sample", "core-dump-sample", "--dump-scene",
                            dir.file("scene.json"), "--data-dir", dir.file("data")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(frames, 1);
    const std::string text = FileUtils::getInstance()->getDataFromFile(dir.file("scene.json"));
    // rfind with position 0 can match only at the very start, so this is a prefix test: the scene
    // itself comes first, at depth 0. The layer added to it is then looked for at depth 1.
    EXPECT_EQ(text.rfind("{\"nodes\": [\n{\"depth\":0,", 0), 0u) << text;
    EXPECT_NE(text.find("{\"depth\":1,"), std::string::npos) << text;
}

TEST(Launcher, ADumpThatCannotBeWrittenAtTheEndGivesOneLineAndStatus2) {
    HeadlessEnv env;
    TempDir dir;
    const std::string path = dir.file("scene.json");
    // The path was fine when the options were read; by the end it is a folder.
    registerSample("core-dump-blocked", [path] {
        ::mkdir(path.c_str(), 0755);
        return Scene::create();
    });
    Outcome r = launchWith({"--headless", "--sample", "core-dump-blocked", "--frames", "2",
                            "--dump-scene", path});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(lineCount(r.err), 1) << r.err;
    // The wording differs from the message for an unwritable path found while reading options, so
    // this match shows that the failure came from the write at the end of the run.
    EXPECT_NE(r.err.find("cannot write the scene dump '" + path + "'"), std::string::npos) << r.err;
}
