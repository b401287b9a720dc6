#include "engine/audio/audio.h"

#include <algorithm>

#include "engine/base/file_utils.h"

namespace eng {
namespace {
std::unique_ptr<AudioEngine>& instance() {
    static std::unique_ptr<AudioEngine> a;
    return a;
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

int RecordingAudio::effectCount(const std::string& file) const {
    return static_cast<int>(std::count_if(effects_.begin(), effects_.end(),
                                          [&](const Effect& e) { return e.file == file; }));
}

}  // namespace eng
