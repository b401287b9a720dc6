// Every sound decodes through SDL_mixer (dummy audio driver), lasts as long
// as its use wants, is neither silent nor clipped, and the music loop fades
// to silence at both ends so its seam never clicks.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "manifest_rows.h"

namespace {

using assets_test::Row;

class Mixer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ok_ = SDL_Init(SDL_INIT_AUDIO) == 0 && Mix_OpenAudio(44100, AUDIO_S16SYS, 1, 1024) == 0;
        if (ok_) Mix_QuerySpec(&freq_, &format_, &channels_);
    }
    static void TearDownTestSuite() {
        if (ok_) Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    // Decoded samples (S16, interleaved), empty when the file does not decode.
    static std::vector<int16_t> decode(const std::string& file) {
        std::vector<int16_t> out;
        Mix_Chunk* c = Mix_LoadWAV((assets_test::assetsDir() + "/" + file).c_str());
        if (!c) return out;
        out.resize(c->alen / 2);
        std::memcpy(out.data(), c->abuf, out.size() * 2);
        Mix_FreeChunk(c);
        return out;
    }
    static double seconds(const std::vector<int16_t>& s) { return double(s.size()) / channels_ / freq_; }

    static inline bool ok_ = false;
    static inline int freq_ = 0;
    static inline Uint16 format_ = 0;
    static inline int channels_ = 0;
};

class SoundRow : public Mixer, public ::testing::WithParamInterface<Row> {};

TEST_P(SoundRow, DecodesCleanWithinItsLength) {
    ASSERT_TRUE(ok_) << "no audio device: " << SDL_GetError();
    ASSERT_EQ(format_, AUDIO_S16SYS);
    const Row& r = GetParam();
    // shortest and longest each sound may be, in seconds
    static const std::map<std::string, std::pair<double, double>> lengths = {
        {"bg.mp3", {30, 60}},          {"Button.mp3", {0.03, 0.5}}, {"ice_break.mp3", {0.1, 1.5}},
        {"blast.mp3", {0.3, 2.5}},     {"gameover.mp3", {0.5, 3.5}}, {"levelddone.mp3", {0.5, 3.5}},
        {"knock.mp3", {0.05, 0.5}}};
    auto want = lengths.find(r.file);
    ASSERT_NE(want, lengths.end()) << r.file << " is a sound the game does not play";
    auto s = decode(r.file);
    ASSERT_FALSE(s.empty()) << r.file << ": " << Mix_GetError();
    EXPECT_GE(seconds(s), want->second.first) << r.file;
    EXPECT_LE(seconds(s), want->second.second) << r.file;
    int peak = 0;
    size_t clipped = 0;
    for (int16_t v : s) {
        peak = std::max(peak, std::abs(int(v)));
        clipped += std::abs(int(v)) >= 32700;
    }
    EXPECT_EQ(clipped, 0u) << r.file << " clips";
    EXPECT_GT(peak, 32768 / 8) << r.file << " is nearly silent";
}

// The length the game reads off a file's frame headers before it lets a
// decoder at it is the length the decoder gives, and the encoder's padding
// (a few frames the decoder leaves out) at most.
TEST_P(SoundRow, LengthReadOffItsHeadersIsTheDecodedLength) {
    ASSERT_TRUE(ok_) << SDL_GetError();
    const Row& r = GetParam();
    std::ifstream in(assets_test::assetsDir() + "/" + r.file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const double decoded = seconds(decode(r.file));
    ASSERT_GT(decoded, 0) << r.file;
    EXPECT_GE(eng::soundSeconds(bytes), decoded - 0.01) << r.file;
    EXPECT_LE(eng::soundSeconds(bytes), decoded + 0.1) << r.file;
}

INSTANTIATE_TEST_SUITE_P(Assets, SoundRow, ::testing::ValuesIn(assets_test::rowsOfKind("sound")),
                         [](const auto& info) { return assets_test::paramName(info.param.file); });

TEST_F(Mixer, MusicOpensAsAStreamAndLoopsWithoutAClick) {
    ASSERT_TRUE(ok_) << SDL_GetError();
    Mix_Music* m = Mix_LoadMUS((assets_test::assetsDir() + "/bg.mp3").c_str());
    ASSERT_NE(m, nullptr) << Mix_GetError();
    Mix_FreeMusic(m);
    auto s = decode("bg.mp3");
    ASSERT_GT(s.size(), 1000u);
    // The decoder's padding is silence, so the music next to it must rise
    // from and fall to silence rather than step: its first and last
    // millisecond stay far below its loudest.
    size_t first = 0, last = s.size() - 1;
    while (first < s.size() && std::abs(int(s[first])) < 64) ++first;
    while (last > first && std::abs(int(s[last])) < 64) --last;
    const size_t window = size_t(freq_ * channels_ * 0.001);
    int headPeak = 0, tailPeak = 0, bodyPeak = 0;
    for (size_t i = first; i < first + window && i < s.size(); ++i) headPeak = std::max(headPeak, std::abs(int(s[i])));
    for (size_t i = last - std::min(last, window); i <= last; ++i) tailPeak = std::max(tailPeak, std::abs(int(s[i])));
    for (int16_t v : s) bodyPeak = std::max(bodyPeak, std::abs(int(v)));
    EXPECT_LT(headPeak, bodyPeak / 6) << "the loop starts loud";
    EXPECT_LT(tailPeak, bodyPeak / 6) << "the loop ends loud";
}

}  // namespace
