// Log capture, the random source, file reading through search paths, ads
// stub and the recording audio backend.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/base/ads.h"
#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/platform/platform.h"
#include "engine/testing/headless.h"

using namespace eng;
using eng::testing::HeadlessEnv;
using eng::testing::TempDir;

namespace {

// `bytes` of MPEG 2.5 layer III frames at 8 kbit/s and 8 kHz, mono, all
// silence: 72 bytes a frame, 576 samples.
std::string silentMp3(size_t bytes) {
    // Four header bytes and 68 zeros are the 72 bytes of a frame. Its 576 samples at 8 kHz last
    // 0.072 s.
    std::string frame = std::string("\xFF\xE3\x18\xC0", 4) + std::string(68, '\0');
    std::string out;
    // Only whole frames are added, so the result can be up to 71 bytes shorter than asked: 100
    // gives 72. For (16 << 20) - 1024 bytes it is 233002 frames, or 16776.1 s, the length the
    // tests below expect.
    out.reserve(bytes);
    while (out.size() + frame.size() <= bytes) out += frame;
    return out;
}

}  // namespace

TEST(Log, LinesAreCapturedWithoutTagsOrNewlines) {
    logsink::setQuiet(true);
    // The captured lines are shared by the whole binary, so what earlier tests logged has to go
    // before lines are counted. Quiet does not stop the capture.
    logsink::clear();
    debug("CURRENT_LEVEL===%d", 7);
    debugTagged("main", "done\n");
    debug("%f %f", 1.5, 2.0);
    // A thousand characters would show a line formatted into a short fixed buffer.
    log("%s", std::string(1000, 'x').c_str());
    ASSERT_EQ(logsink::lines().size(), 4u);
    EXPECT_EQ(logsink::lines()[0], "CURRENT_LEVEL===7");
    EXPECT_EQ(logsink::lines()[1], "done");
    EXPECT_TRUE(logsink::contains("1.500000 2.000000"));
    EXPECT_EQ(logsink::lines()[3].size(), 1000u) << "long lines are not cut";
    log("done");
    // One "done" came through debugTagged, which dropped its tag and newline, and one through log.
    EXPECT_EQ(logsink::count("done"), 2);
    logsink::clear();
    EXPECT_TRUE(logsink::lines().empty());
}

// A test binary has the debug log on; with it off, only warnings are left.
TEST(Log, DebugLinesGoOnlyWhileTheDebugLogIsOn) {
    logsink::setQuiet(true);
    logsink::clear();
    ASSERT_TRUE(debugLogOn());
    // Nothing between here and the switch back can leave the test early, so later tests find the
    // debug log on again.
    setDebugLog(false);
    debug("wood");
    debugTagged("ads", "full-screen advertisement");
    log("image not found: \"%s\"", "x.png");
    setDebugLog(true);
    debug("done");
    // A line logged while the debug log is off is dropped and not kept for later: "wood" does not
    // turn up once it is on.
    EXPECT_EQ(logsink::lines(), (std::vector<std::string>{"image not found: \"x.png\"", "done"}));
}

TEST(Random, IntegersCoverBothBoundsUniformly) {
    // With a fixed seed the counts are the same on each run, so the tolerance below cannot fail by
    // chance now and then.
    randomSeed(42);
    std::map<int, int> hist;
    for (int i = 0; i < 60000; ++i) ++hist[randomInt(1, 6)];
    // Six different values with 1 the lowest and 6 the highest can only be 1 to 6, so both bounds
    // are drawn and nothing outside them.
    ASSERT_EQ(hist.size(), 6u);
    EXPECT_EQ(hist.begin()->first, 1);
    EXPECT_EQ(hist.rbegin()->first, 6);
    // 60000 draws over six values make 10000 each. The standard deviation is about 91, so 500
    // allows more than five of them.
    for (const auto& [v, n] : hist) EXPECT_NEAR(n, 10000, 500) << "value " << v;
    // A range of one value is allowed and gives that value, below zero too.
    EXPECT_EQ(randomInt(5, 5), 5);
    EXPECT_EQ(randomInt(-3, -3), -3);
    for (int i = 0; i < 1000; ++i) {
        int v = randomInt(-2, 2);
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 2);
        float f = randomMinus1To1();
        EXPECT_GE(f, -1.f);
        EXPECT_LE(f, 1.f);
    }
}

TEST(Random, TheSameSeedGivesTheSameNumbers) {
    // Seeds the shared source anew on each call, so a sequence depends on its seed alone and not
    // on what was drawn before.
    auto draw = [](uint64_t seed) {
        randomSeed(seed);
        std::vector<int> v;
        for (int i = 0; i < 20; ++i) v.push_back(randomInt(0, 1000000));
        return v;
    };
    EXPECT_EQ(draw(7), draw(7));
    EXPECT_NE(draw(7), draw(8));
    // Fixed for a seed on every platform: levels and replays depend on it.
    randomSeed(1);
    int first = randomInt(0, 99);
    randomSeed(1);
    EXPECT_EQ(randomInt(0, 99), first);
}

TEST(FileUtils, SearchPathsAreTriedInOrderAndMissingFilesAreLoggedOnce) {
    HeadlessEnv env;
    TempDir a, b;
    std::ofstream(a.file("shared.json")) << "from a";
    std::ofstream(b.file("shared.json")) << "from b";
    std::ofstream(b.file("only_b.json")) << "b only";
    FileUtils* fu = FileUtils::getInstance();
    fu->setSearchPaths({a.path(), b.path()});
    // Both folders have this file, and the one named first wins. The next line falls through to
    // the second folder.
    EXPECT_EQ(fu->getDataFromFile("shared.json"), "from a");
    EXPECT_EQ(fu->getDataFromFile("only_b.json"), "b only");
    EXPECT_EQ(fu->fullPathForFilename("only_b.json"), b.file("only_b.json"));
    EXPECT_TRUE(fu->isFileExist("shared.json"));
    EXPECT_EQ(fu->getDataFromFile(a.file("shared.json")), "from a") << "absolute paths work";
    eng::logsink::clear();
    // A missing file gives an empty string and one line with its name. The log was cleared just
    // before, so that line is the only one.
    EXPECT_EQ(fu->getDataFromFile("scene99.json"), "");
    ASSERT_EQ(eng::logsink::lines().size(), 1u);
    EXPECT_NE(eng::logsink::lines()[0].find("scene99.json"), std::string::npos);
    EXPECT_FALSE(fu->isFileExist("scene99.json"));
}

TEST(FileUtils, BinaryContentIsReadWhole) {
    HeadlessEnv env;
    TempDir d;
    // The length 5 is needed: without it the string would end at the first zero byte and the test
    // would lose what it is about.
    std::string data("a\0b\0c", 5);
    // The long tail makes a reader that stops after one small buffer fail as well.
    data += std::string(200000, 'z');
    std::ofstream(d.file("blob.bin"), std::ios::binary) << data;
    FileUtils::getInstance()->setSearchPaths({d.path()});
    EXPECT_EQ(FileUtils::getInstance()->getDataFromFile("blob.bin"), data);
}

// Only a regular file (or a link to one) of at most the limit is read; the
// rest is refused at once, without waiting on a FIFO or reading a device
// that never ends (a blocked read would hang this test, and the ctest
// timeout of the "Hostile" tests fails it).
TEST(FileUtils, HostileFilesAreRefusedWithoutWaitingOnThem) {
    // Each file is read twice, by readFile with its full path and by getDataFromFile through the
    // search path, and both must come to the same status.
    HeadlessEnv env;
    TempDir d;
    constexpr size_t kLimit = 1000;
    // The limit itself is still allowed: 1000 bytes are read, 1001 are refused.
    std::ofstream(d.file("exact.json"), std::ios::binary) << std::string(kLimit, 'a');
    std::ofstream(d.file("over.json"), std::ios::binary) << std::string(kLimit + 1, 'a');
    // Opening a FIFO to read normally waits for a writer, and here there is none.
    ASSERT_EQ(::mkfifo(d.file("fifo.json").c_str(), 0644), 0);
    ASSERT_EQ(::mkdir(d.file("folder.json").c_str(), 0755), 0);
    // A link is judged by what it leads to: these two end at devices and are refused, while
    // link.json below ends at a regular file and is read.
    ASSERT_EQ(::symlink("/dev/zero", d.file("zero.json").c_str()), 0);
    ASSERT_EQ(::symlink("/dev/urandom", d.file("urandom.json").c_str()), 0);
    ASSERT_EQ(::symlink(d.file("exact.json").c_str(), d.file("link.json").c_str()), 0);
    struct Case {
        const char* name;
        ReadStatus status;
        const char* why;
        const char* logged;  // getDataFromFile's one line, "" for none
    };
    const Case cases[] = {
        {"exact.json", ReadStatus::Ok, "", ""},
        {"link.json", ReadStatus::Ok, "", ""},
        {"over.json", ReadStatus::TooBig, "more than 1000 bytes",
         "cannot read file: \"over.json\" (more than 1000 bytes)"},
        {"fifo.json", ReadStatus::NotAFile, "a FIFO", "cannot read file: \"fifo.json\" (a FIFO)"},
        {"folder.json", ReadStatus::NotAFile, "a folder",
         "cannot read file: \"folder.json\" (a folder)"},
        {"zero.json", ReadStatus::NotAFile, "a device",
         "cannot read file: \"zero.json\" (a device)"},
        {"urandom.json", ReadStatus::NotAFile, "a device",
         "cannot read file: \"urandom.json\" (a device)"},
        {"none.json", ReadStatus::Missing, "not found", "file not found: \"none.json\""},
    };
    FileUtils::getInstance()->setSearchPaths({d.path()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The old content must be gone after a refusal, so that a caller who ignores the status
        // does not take it for the file's.
        std::string out = "stale", why;
        EXPECT_EQ(readFile(d.file(c.name), kLimit, out, &why), c.status);
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(out.size(), c.status == ReadStatus::Ok ? kLimit : 0u);
        logsink::clear();
        // Starts as Ok so that a refusal which forgets to set the status is caught.
        ReadStatus status = ReadStatus::Ok;
        const std::string data = FileUtils::getInstance()->getDataFromFile(c.name, kLimit, &status);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(data.size(), c.status == ReadStatus::Ok ? kLimit : 0u);
        // True when the expected line is not empty. Files that are read must log nothing.
        if (*c.logged) {
            EXPECT_EQ(logsink::lines(), std::vector<std::string>{c.logged});
        } else {
            EXPECT_TRUE(logsink::lines().empty());
        }
    }
}

TEST(Log, QuotedValuesAreCutAndRepeatedWarningsCounted) {
    // A tab becomes a question mark, so a quoted value cannot upset the layout of its log line.
    EXPECT_EQ(shownText("short\tvalue"), "short?value");
    const std::string huge(130000, 'x');
    const std::string shown = shownText(huge);
    // The size told is that of the whole value, not of the part shown.
    EXPECT_EQ(shown, std::string(kShownMax, 'x') + "... (130000 bytes)");
    // Never in the middle of a character: "\u00e9" is two bytes.
    EXPECT_EQ(shownText("ab\u00e9", 3), "ab... (4 bytes)");

    logsink::setQuiet(true);
    logsink::clear();
    {
        // The block matters: the closing line with the count is written when the warning goes out
        // of scope. take() is true three times, which leaves 2000000 - 3 = 1999997 to count.
        RepeatedWarning warning("odd keys in \"p.json\"", 3);
        for (int i = 0; i < 2000000; ++i)
            if (warning.take()) log("odd key %d", i);
    }
    EXPECT_EQ(logsink::lines(),
              (std::vector<std::string>{"odd key 0", "odd key 1", "odd key 2",
                                        "\u2026 and 1999997 more odd keys in \"p.json\""}));
    logsink::clear();
    {
        // Exactly as many as the limit: each one was let through, so the end of the block adds no
        // line.
        RepeatedWarning warning("odd keys", 3);
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(warning.take());
    }
    EXPECT_EQ(logsink::lines().size(), 0u) << "nothing held back, nothing to add";
}

TEST(Ads, RequestsOnlyLogALine) {
    HeadlessEnv env;
    ads::banner(1);
    ads::fullScreen();
    EXPECT_EQ(eng::logsink::lines().size(), 2u);
    EXPECT_TRUE(env.logged("banner advertisement (position 1)"));
}

TEST(RecordingAudio, ListsEffectsAndTracksTheMusic) {
    HeadlessEnv env;
    AudioEngine* a = AudioEngine::getInstance();
    // The engine the game reaches through getInstance is the recorder of this HeadlessEnv, so
    // calls on one are seen in the other.
    EXPECT_EQ(a, &env.audio());
    a->playBackgroundMusic("bg.mp3", true);
    a->playEffect("Button.mp3");
    // After the file come loop, pitch, pan and gain, as the checks at the end read them back.
    a->playEffect("wood.mp3", false, 1.f, 0.f, 1.f);
    a->playEffect("Button.mp3");
    a->setBackgroundMusicVolume(0.f);
    a->pauseBackgroundMusic();
    const auto& m = env.audio().music();
    EXPECT_EQ(m.file, "bg.mp3");
    EXPECT_TRUE(m.loop);
    // Paused music still counts as playing; the two flags are kept apart, and resuming clears only
    // the pause.
    EXPECT_TRUE(m.playing);
    EXPECT_TRUE(m.paused);
    EXPECT_FLOAT_EQ(a->getBackgroundMusicVolume(), 0.f);
    a->resumeBackgroundMusic();
    EXPECT_FALSE(env.audio().music().paused);
    a->setBackgroundMusicVolume(1.5f);
    EXPECT_FLOAT_EQ(a->getBackgroundMusicVolume(), 1.f) << "volume is clamped to 0..1";
    EXPECT_EQ(env.audio().effectCount("Button.mp3"), 2);
    EXPECT_EQ(env.audio().effectCount("wood.mp3"), 1);
    ASSERT_EQ(env.audio().effects().size(), 3u);
    // Effects are listed in the order they were played, so index 1 is the wood between the two
    // buttons.
    const auto& e = env.audio().effects()[1];
    EXPECT_EQ(e.file, "wood.mp3");
    EXPECT_FALSE(e.loop);
    EXPECT_FLOAT_EQ(e.pitch, 1.f);
    EXPECT_FLOAT_EQ(e.pan, 0.f);
    EXPECT_FLOAT_EQ(e.gain, 1.f);
}

TEST(MixerAudio, MissingFilesGiveNoIdWithOrWithoutADevice) {
    // ctest runs with SDL's dummy audio driver; either way the backend must not
    // crash on missing files and must keep the music state.
    HeadlessEnv env;
    // This is the platform's own backend and not the recorder HeadlessEnv has set up.
    auto audio = platform::createAudio();
    ASSERT_NE(audio, nullptr);
    audio->playBackgroundMusic("no-such-music.mp3", true);
    // An id of 0 means that no effect was started.
    EXPECT_EQ(audio->playEffect("no-such-effect.mp3"), 0u);
    audio->setBackgroundMusicVolume(0.25f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.25f);
}

TEST(MixerAudio, PlaysTheGameSoundsOnTheDummyDevice) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    // The variable may be unset, so the null test has to come before the string is made. Without
    // the dummy driver the test is skipped and does not fail.
    if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "needs SDL's dummy audio driver";
    HeadlessEnv env;  // search path: the assets folder
    auto audio = platform::createAudio();
    // A RecordingAudio here would mean that no device was opened and that the ids below say
    // nothing about decoding.
    ASSERT_EQ(dynamic_cast<RecordingAudio*>(audio.get()), nullptr) << "the dummy device opens";
    audio->playBackgroundMusic("bg.mp3", true);
    audio->pauseBackgroundMusic();
    audio->resumeBackgroundMusic();
    unsigned first = audio->playEffect("Button.mp3");
    unsigned second = audio->playEffect("Button.mp3", false, 1.f, -1.f, 0.5f);
    EXPECT_NE(first, 0u) << "decoded and playing";
    EXPECT_NE(second, 0u);
    EXPECT_NE(first, second) << "two effects at once play on two channels";
    // The music has no id to show: no error line names it.
    for (const auto& l : eng::logsink::lines()) EXPECT_EQ(l.find("bg.mp3"), std::string::npos) << l;
}

// Sounds are read by the checked reader, not by the sound library: a FIFO in
// place of the music is not waited on (the test would hang, and its ctest
// timeout fail it), a device or a huge file not read; each is named once.
TEST(MixerAudio, HostileSoundFilesAreRefusedWithoutWaitingOnThem) {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (!driver || std::string(driver) != "dummy") GTEST_SKIP() << "needs SDL's dummy audio driver";
    HeadlessEnv env;
    TempDir d;
    ASSERT_EQ(::mkfifo(d.file("fifo.mp3").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", d.file("zero.mp3").c_str()), 0);
    // One byte more than 16 MB, the smallest size that is refused.
    std::ofstream(d.file("big.mp3"), std::ios::binary) << std::string((16 << 20) + 1, '\0');
    // Within the size limit, but hours of 8 kbit/s silence: decoded, gigabytes.
    std::ofstream(d.file("levelddone.mp3"), std::ios::binary) << silentMp3((16 << 20) - 1024);
    auto paths = FileUtils::getInstance()->getSearchPaths();
    // The test's folder goes in front and the old paths stay behind it, because the real sounds at
    // the end must still be found.
    paths.insert(paths.begin(), d.path());
    FileUtils::getInstance()->setSearchPaths(paths);
    auto audio = platform::createAudio();
    ASSERT_EQ(dynamic_cast<RecordingAudio*>(audio.get()), nullptr) << "the dummy device opens";
    logsink::clear();
    audio->playBackgroundMusic("fifo.mp3", true);
    EXPECT_EQ(audio->playEffect("zero.mp3"), 0u);
    // The second try returns 0 again but adds no line: the list below names zero.mp3 once.
    EXPECT_EQ(audio->playEffect("zero.mp3"), 0u);
    EXPECT_EQ(audio->playEffect("big.mp3"), 0u);
    EXPECT_EQ(audio->playEffect("levelddone.mp3"), 0u);
    EXPECT_EQ(logsink::lines(), (std::vector<std::string>{
                                    "music cannot be read: \"fifo.mp3\" (a FIFO)",
                                    "sound cannot be read: \"zero.mp3\" (a device)",
                                    "sound cannot be read: \"big.mp3\" (more than 16 MB)",
                                    "sound not decoded: \"levelddone.mp3\" would play 16776 s (at most 30 s)",
                                }));
    // The real ones still play, from memory.
    audio->playBackgroundMusic("bg.mp3", true);
    EXPECT_NE(audio->playEffect("Button.mp3"), 0u);
    // Still the four refusals from above, so the real music and the real effect played without a
    // complaint.
    EXPECT_EQ(logsink::lines().size(), 4u);
}

// What a sound's headers say it plays, before any decoder sees it.
TEST(SoundLength, IsReadOffTheHeadersOfMp3AndWavFiles) {
    // The string is 40 bytes long so far: 20 up to the end of the format chunk's size, 16 of
    // format and the word "data". The four underscores stand where the RIFF size belongs and are
    // left as they are.
    std::string wav = "RIFF____WAVEfmt " + std::string("\x10\0\0\0", 4) + std::string(16, '\0') + "data";
    auto put32 = [&](size_t at, uint32_t v) {
        // Lowest byte first, as WAV stores its numbers, whatever the byte order of the machine.
        for (int i = 0; i < 4; ++i) wav[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(28, 88200);  // bytes a second: 44.1 kHz, 16 bits, mono
    // Makes room for the data size at 40 to 43; put32 writes only into bytes that are already
    // there.
    wav += std::string(4, '\0');
    // 264600 bytes at 88200 a second are 3 s. No sound data follows, so the length has to come
    // from the header and not from the file's size.
    put32(40, 88200 * 3);
    // The ID3 tag has a ten byte header that gives its size as 5, which is "junk!". The 720 bytes
    // after it are ten frames, 0.72 s. Bytes in which no sound is found give -1, and so does an
    // empty file.
    const struct {
        const char* what;
        std::string bytes;
        double seconds;
    } cases[] = {
        {"hours of 8 kbit/s silence", silentMp3((16 << 20) - 1024), 16776.1},
        {"one frame", silentMp3(72), 0.072},
        {"behind an ID3 tag", std::string("ID3\x04\0\0\0\0\0\x05", 10) + "junk!" + silentMp3(720), 0.72},
        {"three seconds of WAV", wav, 3.0},
        {"no sound at all", std::string(5000, 'x'), -1},
        {"empty", "", -1},
    };
    // The tolerance of 0.05 is below the 0.072 s of a single frame, so a length of 0 would not
    // pass for it.
    for (const auto& c : cases) EXPECT_NEAR(soundSeconds(c.bytes), c.seconds, 0.05) << c.what;
}
