// SDL_mixer backend: looping mp3 music and effects decoded once.
//
// SDL_mixer and the many codec and sound-server libraries behind it are
// loaded only when sound can really play: a headless run or a test never
// maps them. Its header gives the types; the functions come from dlsym.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "engine/audio/audio.h"
#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/platform/platform.h"
#include "engine/platform/sdl/shared_library.h"

namespace eng {
namespace {

// The SDL_mixer functions this backend calls.
struct MixerApi {
    int (*Init)(int);
    void (*Quit)();
    int (*OpenAudio)(int, Uint16, int, int);
    void (*CloseAudio)();
    int (*AllocateChannels)(int);
    Mix_Music* (*LoadMUS_RW)(SDL_RWops*, int);
    void (*FreeMusic)(Mix_Music*);
    int (*PlayMusic)(Mix_Music*, int);
    int (*HaltMusic)();
    void (*PauseMusic)();
    void (*ResumeMusic)();
    int (*VolumeMusic)(int);
    Mix_Chunk* (*LoadWAV_RW)(SDL_RWops*, int);
    void (*FreeChunk)(Mix_Chunk*);
    int (*PlayChannelTimed)(int, Mix_Chunk*, int, int);
    int (*HaltChannel)(int);
    int (*Volume)(int, int);
    int (*SetPanning)(int, Uint8, Uint8);
};

MixerApi mix{};

// Maps the library once; false (with the reason) when it or a function is missing.
bool loadMixer(std::string& why) {
    static void* lib = nullptr;
    if (lib) return true;
    void* handle = platform::openSharedLibrary("libSDL2_mixer-2.0.so.0", why);
    if (!handle) return false;
    bool ok = true;
    auto get = [&](auto& fn, const char* name) { ok = platform::bindSymbol(handle, fn, name, why) && ok; };
    get(mix.Init, "Mix_Init");
    get(mix.Quit, "Mix_Quit");
    get(mix.OpenAudio, "Mix_OpenAudio");
    get(mix.CloseAudio, "Mix_CloseAudio");
    get(mix.AllocateChannels, "Mix_AllocateChannels");
    get(mix.LoadMUS_RW, "Mix_LoadMUS_RW");
    get(mix.FreeMusic, "Mix_FreeMusic");
    get(mix.PlayMusic, "Mix_PlayMusic");
    get(mix.HaltMusic, "Mix_HaltMusic");
    get(mix.PauseMusic, "Mix_PauseMusic");
    get(mix.ResumeMusic, "Mix_ResumeMusic");
    get(mix.VolumeMusic, "Mix_VolumeMusic");
    get(mix.LoadWAV_RW, "Mix_LoadWAV_RW");
    get(mix.FreeChunk, "Mix_FreeChunk");
    get(mix.PlayChannelTimed, "Mix_PlayChannelTimed");
    get(mix.HaltChannel, "Mix_HaltChannel");
    get(mix.Volume, "Mix_Volume");
    get(mix.SetPanning, "Mix_SetPanning");
    if (!ok) {
        dlclose(handle);
        return false;
    }
    lib = handle;
    return true;
}

class MixerAudio : public AudioEngine {
public:
    ~MixerAudio() override {
        mix.HaltChannel(-1);
        mix.HaltMusic();
        if (music_) mix.FreeMusic(music_);
        for (auto& [name, chunk] : chunks_)
            if (chunk) mix.FreeChunk(chunk);
        mix.CloseAudio();
        mix.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void playBackgroundMusic(const std::string& file, bool loop) override {
        mix.HaltMusic();
        if (music_) mix.FreeMusic(music_);
        music_ = nullptr;
        musicFile_.clear();
        if (!readSound(file, "music", musicFile_) ||
            !soundFitsDecoding("music", file, musicFile_, kMusicSecondsMost)) {
            musicFile_.clear();
            return;
        }
        // The music streams from these bytes while it plays: they are kept
        // until it is freed.
        SDL_RWops* rw = SDL_RWFromConstMem(musicFile_.data(), static_cast<int>(musicFile_.size()));
        music_ = rw ? mix.LoadMUS_RW(rw, 1) : nullptr;
        if (!music_) {
            log("music cannot be decoded: \"%s\" (%s)", file.c_str(), SDL_GetError());
            return;
        }
        mix.VolumeMusic(toMix(volume_));
        mix.PlayMusic(music_, loop ? -1 : 1);
    }
    void pauseBackgroundMusic() override { mix.PauseMusic(); }
    void resumeBackgroundMusic() override { mix.ResumeMusic(); }
    void setBackgroundMusicVolume(float volume) override {
        volume_ = std::clamp(volume, 0.f, 1.f);
        mix.VolumeMusic(toMix(volume_));
    }
    float getBackgroundMusicVolume() const override { return volume_; }

    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                        float gain) override {
        (void)pitch;  // SDL_mixer plays at the recorded pitch
        Mix_Chunk* chunk = effect(file);
        if (!chunk) return 0;
        int ch = mix.PlayChannelTimed(-1, chunk, loop ? -1 : 0, -1);
        if (ch < 0) return 0;
        mix.Volume(ch, toMix(gain));
        float p = std::clamp(pan, -1.f, 1.f);
        mix.SetPanning(ch, static_cast<Uint8>(std::lround(127 * (1 - p))),
                       static_cast<Uint8>(std::lround(127 * (1 + p))));
        return static_cast<unsigned>(ch) + 1;
    }

private:
    static int toMix(float v) { return static_cast<int>(std::lround(std::clamp(v, 0.f, 1.f) * 128)); }

    Mix_Chunk* effect(const std::string& file) {
        auto it = chunks_.find(file);
        if (it != chunks_.end()) return it->second;
        Mix_Chunk* chunk = nullptr;
        std::string bytes;
        // Bounded before it is decoded: a long file of silence would be gigabytes.
        if (readSound(file, "sound", bytes) &&
            soundFitsDecoding("sound", file, bytes, kEffectSecondsMost)) {
            // Decoded whole here, so the bytes can go at once.
            SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
            if (!rw || !(chunk = mix.LoadWAV_RW(rw, 1)))
                log("sound cannot be decoded: \"%s\" (%s)", file.c_str(), SDL_GetError());
        }
        // A missing file is remembered too, so it is reported once.
        chunks_[file] = chunk;
        return chunk;
    }

    // Read by the checked reader, not by SDL_mixer: nothing but a regular file
    // of a sane size (a FIFO there would stall the game).
    static bool readSound(const std::string& file, const char* what, std::string& out) {
        const FileUtils* files = FileUtils::getInstance();
        const std::string path = files->fullPathForFilename(file);
        std::string why;
        if (path.empty())
            why = files->describeNonFileFor(file);
        else if (readFile(path, filelimit::kSound, out, &why) == ReadStatus::Ok)
            return true;
        if (why.empty())
            log("%s not found: \"%s\"", what, file.c_str());
        else
            log("%s cannot be read: \"%s\" (%s)", what, file.c_str(), why.c_str());
        return false;
    }

    Mix_Music* music_ = nullptr;
    std::string musicFile_;
    float volume_ = 1.f;
    std::unordered_map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace

std::unique_ptr<AudioEngine> platform::createAudio() {
    std::string why;
    if (!loadMixer(why)) {
        log("audio: SDL_mixer is not available (%s); sounds are only recorded", why.c_str());
        return std::make_unique<RecordingAudio>();
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("audio: no sound device (%s); sounds are only recorded", SDL_GetError());
        return std::make_unique<RecordingAudio>();
    }
    mix.Init(MIX_INIT_MP3);
    if (mix.OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("audio: cannot open the sound device (%s); sounds are only recorded", SDL_GetError());
        mix.Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return std::make_unique<RecordingAudio>();
    }
    mix.AllocateChannels(32);
    return std::make_unique<MixerAudio>();
}

}  // namespace eng
