// Particle systems loaded from particle-designer .plist files: gravity and
// radius emitters, a texture from textureFileName, normal or additive blending.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"
#include "engine/scene/texture.h"

namespace eng {

struct ParticleConfig {
    int maxParticles = 0;
    float duration = -1.f;  // -1 = forever
    float lifespan = 1.f, lifespanVariance = 0.f;
    float angle = 0.f, angleVariance = 0.f;
    Color4F startColor, startColorVariance{0, 0, 0, 0};
    Color4F finishColor, finishColorVariance{0, 0, 0, 0};
    float startSize = 10.f, startSizeVariance = 0.f;
    float finishSize = -1.f, finishSizeVariance = 0.f;  // -1 = same as start
    Vec2 sourcePositionVariance;
    float rotationStart = 0.f, rotationStartVariance = 0.f;
    float rotationEnd = 0.f, rotationEndVariance = 0.f;
    BlendMode blend = BlendMode::Normal;
    int emitterType = 0;  // 0 gravity, 1 radius
    // gravity emitter
    Vec2 gravity;
    float speed = 0.f, speedVariance = 0.f;
    float radialAccel = 0.f, radialAccelVariance = 0.f;
    float tangentialAccel = 0.f, tangentialAccelVariance = 0.f;
    // radius emitter
    float maxRadius = 0.f, maxRadiusVariance = 0.f;
    float minRadius = 0.f, minRadiusVariance = 0.f;
    float rotatePerSecond = 0.f, rotatePerSecondVariance = 0.f;
    std::string textureFileName;
};

// Parses a .plist; false (and a log line naming the file) when missing or malformed.
bool loadParticleConfig(const std::string& file, ParticleConfig& out);
// The same from the text of a plist; `name` is used in log lines.
bool parseParticleConfig(const std::string& data, const std::string& name, ParticleConfig& out);

class ParticleSystem : public Node {
public:
    // A missing or malformed file gives an empty system and a log line.
    static std::unique_ptr<ParticleSystem> create(const std::string& plistFile);
    // A system from a configuration already in hand (its textureFileName is not loaded).
    static std::unique_ptr<ParticleSystem> createWithConfig(const ParticleConfig& config,
                                                            std::shared_ptr<Texture> texture);
    void setTexture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
    const ParticleConfig& config() const { return config_; }
    int getParticleCount() const;
    bool isActive() const;  // still emitting
    void stopSystem();

    void update(float dt) override;  // scheduled per frame while running
    void draw(Renderer& r, const Affine& nodeToWorld) override;
    void onEnter(Scene* scene) override;

    // Emission rate in particles per second (maxParticles / particleLifespan).
    float getEmissionRate() const;
    const Texture* getTexture() const { return texture_.get(); }

    struct Particle {
        Vec2 pos;     // relative to where the system stood when it was emitted
        Vec2 origin;  // the system's position (parent space) at emission
        Color4F color, deltaColor;
        float size = 0.f, deltaSize = 0.f;
        float rotation = 0.f, deltaRotation = 0.f;
        float timeToLive = 0.f;
        // gravity emitter
        Vec2 dir;
        float radialAccel = 0.f, tangentialAccel = 0.f;
        // radius emitter
        float angle = 0.f, degreesPerSecond = 0.f, radius = 0.f, deltaRadius = 0.f;
    };
    const std::vector<Particle>& particles() const { return particles_; }

private:
    void emitParticle();
    void setConfig(const ParticleConfig& cfg);
    ParticleConfig config_;
    std::shared_ptr<Texture> texture_;
    std::vector<Particle> particles_;
    float elapsed_ = 0.f, emitCounter_ = 0.f;
    bool active_ = false;
    bool removeWhenDone_ = false;
};

}  // namespace eng
