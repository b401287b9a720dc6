// Web Audio backend: the page decodes the mp3 files itself (each effect once)
// and plays them; browsers allow sound only after the first touch, so until
// then the music waits and effects are skipped (web_library.js).
#include <algorithm>
#include <map>
#include <set>

#include "engine/audio/audio.h"
#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/platform/platform.h"

extern "C" {
// web_library.js
int perch_web_audio_available();
void perch_web_music_play(const char* path, const char* file, int loop, float volume);
void perch_web_music_pause();
void perch_web_music_resume();
void perch_web_music_volume(float volume);
unsigned perch_web_effect_play(const char* path, int loop, float pan, float gain);
}

namespace eng {
namespace {

class WebAudio : public AudioEngine {
public:
    // The page lives on after the game has stopped (a replay's end): so
    // would the music.
    ~WebAudio() override { perch_web_music_pause(); }

    void playBackgroundMusic(const std::string& file, bool loop) override {
        // The music's file comes after the first touch: "" lets the page
        // wait for it (and say so if the game has no such file).
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        if (!path.empty() && !fitsDecoding("music", file, path, kMusicSecondsMost)) return;
        perch_web_music_play(path.c_str(), file.c_str(), loop ? 1 : 0, volume_);
    }
    void pauseBackgroundMusic() override { perch_web_music_pause(); }
    void resumeBackgroundMusic() override { perch_web_music_resume(); }
    void setBackgroundMusicVolume(float volume) override {
        volume_ = std::clamp(volume, 0.f, 1.f);
        perch_web_music_volume(volume_);
    }
    float getBackgroundMusicVolume() const override { return volume_; }

    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                        float gain) override {
        (void)pitch;  // played at the recorded pitch, as on the desktop
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        if (path.empty()) {
            // A missing file is reported once, like the desktop's cache does.
            if (missing_.insert(file).second) log("sound not found: \"%s\"", file.c_str());
            return 0;
        }
        if (!fitsDecoding("sound", file, path, kEffectSecondsMost)) return 0;
        return perch_web_effect_play(path.c_str(), loop ? 1 : 0, std::clamp(pan, -1.f, 1.f),
                                     std::clamp(gain, 0.f, 1.f));
    }

private:
    // The page decodes a sound whole: one too long to decode is refused
    // before it is handed over (looked at once a file).
    bool fitsDecoding(const char* what, const std::string& file, const std::string& path,
                      double maxSeconds) {
        auto it = fits_.find(path);
        if (it != fits_.end()) return it->second;
        std::string bytes, why;
        bool ok = readFile(path, filelimit::kSound, bytes, &why) == ReadStatus::Ok;
        if (!ok)
            log("%s cannot be read: \"%s\" (%s)", what, file.c_str(), why.c_str());
        else
            ok = soundFitsDecoding(what, file, bytes, maxSeconds);
        return fits_[path] = ok;
    }

    float volume_ = 1.f;
    std::set<std::string> missing_;
    std::map<std::string, bool> fits_;
};

}  // namespace

std::unique_ptr<AudioEngine> platform::createAudio() {
    if (!perch_web_audio_available()) {
        log("audio: this browser has no Web Audio; sounds are only recorded");
        return std::make_unique<RecordingAudio>();
    }
    return std::make_unique<WebAudio>();
}

}  // namespace eng
