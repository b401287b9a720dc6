// SDL_mixer backend: looping mp3 music and effects decoded once.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/audio/audio.h"
#include "engine/base/file_utils.h"
#include "engine/base/log.h"

namespace eng {
namespace {

class MixerAudio : public AudioEngine {
public:
    ~MixerAudio() override {
        Mix_HaltChannel(-1);
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        for (auto& [name, chunk] : chunks_)
            if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void playBackgroundMusic(const std::string& file, bool loop) override {
        Mix_HaltMusic();
        if (music_) Mix_FreeMusic(music_);
        music_ = nullptr;
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        if (path.empty()) {
            log("music not found: \"%s\"", file.c_str());
            return;
        }
        music_ = Mix_LoadMUS(path.c_str());
        if (!music_) {
            log("music cannot be decoded: \"%s\" (%s)", file.c_str(), Mix_GetError());
            return;
        }
        Mix_VolumeMusic(toMix(volume_));
        Mix_PlayMusic(music_, loop ? -1 : 1);
    }
    void pauseBackgroundMusic() override { Mix_PauseMusic(); }
    void resumeBackgroundMusic() override { Mix_ResumeMusic(); }
    void setBackgroundMusicVolume(float volume) override {
        volume_ = std::clamp(volume, 0.f, 1.f);
        Mix_VolumeMusic(toMix(volume_));
    }
    float getBackgroundMusicVolume() const override { return volume_; }

    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                        float gain) override {
        (void)pitch;  // SDL_mixer plays at the recorded pitch
        Mix_Chunk* chunk = effect(file);
        if (!chunk) return 0;
        int ch = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
        if (ch < 0) return 0;
        Mix_Volume(ch, toMix(gain));
        float p = std::clamp(pan, -1.f, 1.f);
        Mix_SetPanning(ch, static_cast<Uint8>(std::lround(127 * (1 - p))),
                       static_cast<Uint8>(std::lround(127 * (1 + p))));
        return static_cast<unsigned>(ch) + 1;
    }

private:
    static int toMix(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 128)); }

    Mix_Chunk* effect(const std::string& file) {
        auto it = chunks_.find(file);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = nullptr;
        std::string path = FileUtils::getInstance()->fullPathForFilename(file);
        if (path.empty())
            log("sound not found: \"%s\"", file.c_str());
        else if (!(chunk = Mix_LoadWAV(path.c_str())))
            log("sound cannot be decoded: \"%s\" (%s)", file.c_str(), Mix_GetError());
        // A missing file is remembered too, so it is reported once.
        chunks_[file] = chunk;
        return chunk;
    }

    Mix_Music* music_ = nullptr;
    float volume_ = 1.f;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace

std::unique_ptr<AudioEngine> createMixerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("audio: no sound device (%s); sounds are only recorded", SDL_GetError());
        return std::make_unique<RecordingAudio>();
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("audio: cannot open the sound device (%s); sounds are only recorded", Mix_GetError());
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return std::make_unique<RecordingAudio>();
    }
    Mix_AllocateChannels(32);
    return std::make_unique<MixerAudio>();
}

}  // namespace eng
