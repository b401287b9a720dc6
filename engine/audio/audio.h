// Music and sound effects. The platform's backend plays them
// (platform::createAudio); the recording one (tests, headless runs) only
// lists what was asked.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace eng {

class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    static AudioEngine* getInstance();
    static void setInstance(std::unique_ptr<AudioEngine> engine);

    virtual void playBackgroundMusic(const std::string& file, bool loop) = 0;
    virtual void pauseBackgroundMusic() = 0;
    virtual void resumeBackgroundMusic() = 0;
    virtual void setBackgroundMusicVolume(float volume) = 0;  // 0..1
    virtual float getBackgroundMusicVolume() const = 0;
    // Decoded once and cached; returns an id (0 when the file is missing).
    virtual unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.f,
                                float pan = 0.f, float gain = 1.f) = 0;
};

// How long the sound in `bytes` plays, in seconds, read off its MP3 frame
// headers or its WAV header without decoding it; negative when it is
// neither. A decoder turns each second into 176 kB (44.1 kHz, stereo, 16
// bits), whatever the file's own rate: a 16 MB file of 8 kbit/s silence
// would be hours, and gigabytes.
double soundSeconds(const std::string& bytes);
// The longest a sound may play: an effect is decoded whole before it plays
// (the game's longest, 2 s), and so is the music in a browser (32 s).
inline constexpr double kEffectSecondsMost = 30;
inline constexpr double kMusicSecondsMost = 600;
// True when `bytes` decode to no more than `maxSeconds` of sound; else false
// and one line naming `file` (`what`: "sound", "music").
bool soundFitsDecoding(const std::string& what, const std::string& file, const std::string& bytes,
                       double maxSeconds);

// Remembers every request, missing files included; nothing is heard.
class RecordingAudio : public AudioEngine {
public:
    struct Effect {
        std::string file;
        bool loop;
        float pitch, pan, gain;
    };
    struct Music {
        std::string file;
        bool loop = false;
        bool playing = false;
        bool paused = false;
        float volume = 1.f;
    };

    void playBackgroundMusic(const std::string& file, bool loop) override;
    void pauseBackgroundMusic() override;
    void resumeBackgroundMusic() override;
    void setBackgroundMusicVolume(float volume) override;
    float getBackgroundMusicVolume() const override { return music_.volume; }
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan,
                        float gain) override;

    const std::vector<Effect>& effects() const { return effects_; }
    // Number of times `file` was played as an effect.
    int effectCount(const std::string& file) const;
    const Music& music() const { return music_; }
    void clear() { effects_.clear(); }

private:
    std::vector<Effect> effects_;
    Music music_;
};

}  // namespace eng
