#include "engine/audio/audio.h"

#include <algorithm>
#include <cstdint>

#include "engine/base/context.h"
#include "engine/base/file_utils.h"
#include "engine/base/log.h"

namespace eng {
namespace {
std::unique_ptr<AudioEngine>& instance() {
    return inContext<std::unique_ptr<AudioEngine>>();
}
}  // namespace

AudioEngine* AudioEngine::getInstance() {
    // Until the app installs a backend, requests are only recorded.
    if (!instance()) instance() = std::make_unique<RecordingAudio>();
    return instance().get();
}

void AudioEngine::setInstance(std::unique_ptr<AudioEngine> engine) { instance() = std::move(engine); }

void RecordingAudio::playBackgroundMusic(const std::string& file, bool loop) {
    music_.file = file;
    music_.loop = loop;
    music_.playing = true;
    music_.paused = false;
}

void RecordingAudio::pauseBackgroundMusic() {
    if (music_.playing) music_.paused = true;
}

void RecordingAudio::resumeBackgroundMusic() { music_.paused = false; }

void RecordingAudio::setBackgroundMusicVolume(float volume) {
    music_.volume = std::clamp(volume, 0.f, 1.f);
}

unsigned RecordingAudio::playEffect(const std::string& file, bool loop, float pitch, float pan,
                                    float gain) {
    effects_.push_back({file, loop, pitch, pan, gain});
    // Like the real backend: no id for a file that is not there (but the request is listed).
    if (!FileUtils::getInstance()->isFileExist(file)) return 0;
    return static_cast<unsigned>(effects_.size());
}

namespace {

// One MPEG audio frame header at `p` (4 bytes): its length in bytes, and
// the samples and sample rate of the frame; false when it is none.
struct MpegFrame {
    size_t bytes = 0;
    int samples = 0;
    int rate = 0;
};

bool mpegFrame(const unsigned char* p, MpegFrame& f) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int version = (p[1] >> 3) & 3;  // 0: MPEG 2.5, 2: MPEG 2, 3: MPEG 1
    const int layer = (p[1] >> 1) & 3;    // 1: III, 2: II, 3: I
    const int bitrateIndex = p[2] >> 4;
    const int rateIndex = (p[2] >> 2) & 3;
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return false;
    static constexpr int kbps[2][3][15] = {
        // MPEG 1: layer I, II, III
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        // MPEG 2 and 2.5
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static constexpr int rates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const int layerIndex = 3 - layer;  // 0: I, 1: II, 2: III
    const long bitrate = 1000L * kbps[mpeg1 ? 0 : 1][layerIndex][bitrateIndex];
    f.rate = rates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    const int padding = (p[2] >> 1) & 1;
    if (layerIndex == 0) {
        f.samples = 384;
        f.bytes = static_cast<size_t>((12 * bitrate / f.rate + padding) * 4);
    } else {
        f.samples = layerIndex == 2 && !mpeg1 ? 576 : 1152;
        f.bytes = static_cast<size_t>(f.samples / 8 * bitrate / f.rate + padding);
    }
    return f.bytes >= 4;
}

uint32_t le32(const unsigned char* p) {
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

// A RIFF WAVE file: its data chunk's size over the byte rate of its format.
double wavSeconds(const unsigned char* p, size_t n) {
    uint32_t byteRate = 0;
    for (size_t at = 12; at + 8 <= n;) {
        const uint32_t size = le32(p + at + 4);
        if (std::equal(p + at, p + at + 4, "fmt ") && size >= 16 && at + 24 <= n)
            byteRate = le32(p + at + 16);
        if (std::equal(p + at, p + at + 4, "data")) return byteRate ? double(size) / byteRate : -1;
        at += 8 + size + (size & 1);
    }
    return -1;
}

}  // namespace

double soundSeconds(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    if (n >= 12 && std::equal(p, p + 4, "RIFF") && std::equal(p + 8, p + 12, "WAVE"))
        return wavSeconds(p, n);
    size_t at = 0;
    // An ID3v2 tag first: its size is in seven bits a byte.
    if (n >= 10 && std::equal(p, p + 3, "ID3")) {
        at = 10 + ((size_t{p[6]} & 0x7F) << 21 | (size_t{p[7]} & 0x7F) << 14 |
                   (size_t{p[8]} & 0x7F) << 7 | (size_t{p[9]} & 0x7F));
        if (p[5] & 0x10) at += 10;  // and a footer
    }
    // Frame after frame, as a decoder finds them: what lies between is skipped.
    double seconds = 0;
    bool any = false;
    MpegFrame f;
    while (at + 4 <= n) {
        if (!mpegFrame(p + at, f)) {
            ++at;
            continue;
        }
        any = true;
        seconds += double(f.samples) / f.rate;
        at += f.bytes;
    }
    return any ? seconds : -1;
}

bool soundFitsDecoding(const std::string& what, const std::string& file, const std::string& bytes,
                       double maxSeconds) {
    const double seconds = soundSeconds(bytes);
    if (seconds < 0) {
        log("%s cannot be decoded: \"%s\" (not an MP3 or WAV file)", what.c_str(), file.c_str());
        return false;
    }
    if (seconds <= maxSeconds) return true;
    log("%s not decoded: \"%s\" would play %.0f s (at most %.0f s)", what.c_str(), file.c_str(),
        seconds, maxSeconds);
    return false;
}

int RecordingAudio::effectCount(const std::string& file) const {
    return static_cast<int>(std::count_if(effects_.begin(), effects_.end(),
                                          [&](const Effect& e) { return e.file == file; }));
}

}  // namespace eng
