// Particle systems from particle-designer .plist dictionaries.
#include "engine/particles/particle_system.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>

#include "engine/base/file_utils.h"
#include "engine/base/log.h"
#include "engine/base/random.h"
#include "engine/platform/renderer.h"

namespace eng {

namespace {

// Turns plist text into a ParticleConfig and runs particle systems from it, frame by frame.
// Loading collects the keys in a map, converts them to numbers over the defaults and refuses a
// config too costly to draw. setConfig then sets the flags that update works by: emission goes on
// while active_ is true, at a rate derived from the config, and particles_ holds what is alive.
// update emits, ages and moves particles and at the end takes a finished system out of its parent,
// while draw puts them where they were emitted even if the node has moved since.
constexpr float kRadPerDeg = 3.14159265358979323846f / 180.f;
// Ceiling applied by setConfig, which configs built in code pass through too; the lower limits
// below are for parsed files.
constexpr int kMaxParticlesCap = 10000;
// What a particle file may ask for: every particle is drawn each frame, so
// count times size squared is what a frame costs. The game's own files use
// at most 200 particles of at most 180 points (dust's end size and its
// variance); a file beyond these, with room to spare, would freeze the game.
constexpr float kFileParticlesMost = 500.f;
// Compared with size plus variance: a start of 20 varying by 5 counts as 25, an end of 120 varying
// by 60 as 180.
constexpr float kFileSizeMost = 400.f;
// GL_ONE as the destination factor keeps what is already drawn at full strength, which makes the
// blend additive.
constexpr int kGlOne = 1;

// Holds the text as it stood in the file. Conversion waits until a key is asked for, so an odd
// value under an unread key does no harm.
struct PlistValue {
    std::string text;
    bool isString = false;
};

// A number that names a constant (a GL blend factor, the emitter type), as
// the integer it is; anything outside int range is no such constant.
long long wholeNumber(float v) {
    // The negated test also catches NaN. The bound stays below the long long limit of about
    // 9.2e18, since converting a float that does not fit is undefined; -1 matches none of the
    // constants it is compared with.
    if (!(std::fabs(v) < 1e18f)) return -1;
    return static_cast<long long>(v);
}

float clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

// Reads the top-level <dict> of a plist into key -> value text.
bool readDict(const std::string& data, std::map<std::string, PlistValue>& out, std::string& why) {
    pugi::xml_document doc;
    pugi::xml_parse_result res = doc.load_buffer(data.data(), data.size());
    if (!res) {
        why = res.description();
        return false;
    }
    // A dict directly at the root is accepted too, for a file without the plist wrapper.
    pugi::xml_node dict = doc.child("plist").child("dict");
    if (!dict) dict = doc.child("dict");
    if (!dict) {
        why = "no <dict>";
        return false;
    }
    std::string key;
    bool haveKey = false;
    // Keys and values are siblings, so the loop remembers a key until the next element that is not
    // one. A value without a key is passed over, the later of two keys in a row counts, and a
    // repeated key keeps its last value.
    for (pugi::xml_node n = dict.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element) continue;
        std::string name = n.name();
        if (name == "key") {
            key = n.child_value();
            haveKey = true;
            continue;
        }
        if (!haveKey) continue;
        PlistValue v;
        // Booleans carry their value in the element name, so they become 1 or 0 and can be read as
        // numbers. A nested dict or array has no text of its own and is stored empty.
        if (name == "true" || name == "false") v.text = name == "true" ? "1" : "0";
        else v.text = n.child_value();
        v.isString = name == "string";
        out[key] = v;
        haveKey = false;
    }
    return true;
}

}  // namespace

bool loadParticleConfig(const std::string& file, ParticleConfig& out) {
    ReadStatus read = ReadStatus::Missing;
    std::string data =
        FileUtils::getInstance()->getDataFromFile(file, filelimit::kParticles, &read);
    if (read != ReadStatus::Ok) return false;  // the file reader named it and what is wrong
    if (data.empty()) {
        log("particles: \"%s\" is empty", file.c_str());
        return false;
    }
    return parseParticleConfig(data, file, out);
}

// Fills a local config and copies it to out at the very end, so a false return leaves the caller's
// config as it was. Absent keys keep the defaults of ParticleConfig; maxParticles alone is
// required.
bool parseParticleConfig(const std::string& data, const std::string& file, ParticleConfig& out) {
    std::map<std::string, PlistValue> d;
    std::string why;
    if (!readDict(data, d, why)) {
        log("particles: \"%s\" is not a particle file (%s)", file.c_str(), why.c_str());
        return false;
    }
    if (!d.count("maxParticles")) {
        log("particles: \"%s\" has no maxParticles", file.c_str());
        return false;
    }
    ParticleConfig c;
    bool badValue = false;
    // Writes dst only when the text starts with a usable number, so a bad value leaves the default
    // and parsing goes on. strtod stops at the first character that does not fit: "12px" gives 12,
    // while "abc", "nan" and "1e60" are refused.
    auto num = [&](const char* key, float& dst) {
        auto it = d.find(key);
        if (it == d.end()) return;
        const std::string& t = it->second.text;
        char* end = nullptr;
        double v = std::strtod(t.c_str(), &end);
        // A value beyond float range has no float to become.
        if (t.empty() || end == t.c_str() || !std::isfinite(v) ||
            std::fabs(v) > std::numeric_limits<float>::max()) {
            // Only the first bad value of a file is logged; later ones are skipped silently.
            if (!badValue)
                log("particles: \"%s\": bad value \"%s\" for %s", file.c_str(),
                    shownText(t).c_str(), key);
            badValue = true;
            return;
        }
        dst = static_cast<float>(v);
    };
    // Accepts two spellings of a key. The alternative counts when the main one is absent, not when
    // its value is bad.
    auto num2 = [&](const char* key, const char* alt, float& dst) {
        num(key, dst);
        if (!d.count(key)) num(alt, dst);
    };
    float maxP = 0.f, emitter = 0.f, src = 0.f, dst = 0.f;
    num("maxParticles", maxP);
    // Clamped before the cast, because a float outside int range cannot be converted; -5 becomes 0
    // and 12.9 becomes 12. The limit check further down uses the raw maxP, so a huge count is
    // refused there instead of being quietly reduced.
    c.maxParticles = static_cast<int>(std::clamp(maxP, 0.f, static_cast<float>(kMaxParticlesCap)));
    num("duration", c.duration);
    num("particleLifespan", c.lifespan);
    num("particleLifespanVariance", c.lifespanVariance);
    num("angle", c.angle);
    num("angleVariance", c.angleVariance);
    num("startColorRed", c.startColor.r);
    num("startColorGreen", c.startColor.g);
    num("startColorBlue", c.startColor.b);
    num("startColorAlpha", c.startColor.a);
    num("startColorVarianceRed", c.startColorVariance.r);
    num("startColorVarianceGreen", c.startColorVariance.g);
    num("startColorVarianceBlue", c.startColorVariance.b);
    num("startColorVarianceAlpha", c.startColorVariance.a);
    num("finishColorRed", c.finishColor.r);
    num("finishColorGreen", c.finishColor.g);
    num("finishColorBlue", c.finishColor.b);
    num("finishColorAlpha", c.finishColor.a);
    num("finishColorVarianceRed", c.finishColorVariance.r);
    num("finishColorVarianceGreen", c.finishColorVariance.g);
    num("finishColorVarianceBlue", c.finishColorVariance.b);
    num("finishColorVarianceAlpha", c.finishColorVariance.a);
    num("startParticleSize", c.startSize);
    num("startParticleSizeVariance", c.startSizeVariance);
    num("finishParticleSize", c.finishSize);
    num("finishParticleSizeVariance", c.finishSizeVariance);
    num("sourcePositionVariancex", c.sourcePositionVariance.x);
    num("sourcePositionVariancey", c.sourcePositionVariance.y);
    num("rotationStart", c.rotationStart);
    num("rotationStartVariance", c.rotationStartVariance);
    num("rotationEnd", c.rotationEnd);
    num("rotationEndVariance", c.rotationEndVariance);
    num("blendFuncSource", src);
    num("blendFuncDestination", dst);
    // The destination factor alone picks the mode: 1 gives additive, a missing or different one
    // gives normal.
    c.blend = wholeNumber(dst) == kGlOne ? BlendMode::Additive : BlendMode::Normal;
    num("emitterType", emitter);
    c.emitterType = wholeNumber(emitter) == 1 ? 1 : 0;
    num("gravityx", c.gravity.x);
    num("gravityy", c.gravity.y);
    num("speed", c.speed);
    num("speedVariance", c.speedVariance);
    num("radialAcceleration", c.radialAccel);
    num2("radialAccelVariance", "radialAccelerationVariance", c.radialAccelVariance);
    num("tangentialAcceleration", c.tangentialAccel);
    num2("tangentialAccelVariance", "tangentialAccelerationVariance", c.tangentialAccelVariance);
    num("maxRadius", c.maxRadius);
    num("maxRadiusVariance", c.maxRadiusVariance);
    num("minRadius", c.minRadius);
    num("minRadiusVariance", c.minRadiusVariance);
    num("rotatePerSecond", c.rotatePerSecond);
    num("rotatePerSecondVariance", c.rotatePerSecondVariance);
    if (auto it = d.find("textureFileName"); it != d.end()) c.textureFileName = it->second.text;
    (void)src;
    // (start size and its variance; an end size of -1 is the start's)
    const float largest = std::max(std::fabs(c.startSize) + std::fabs(c.startSizeVariance),
                                   std::fabs(c.finishSize) + std::fabs(c.finishSizeVariance));
    if (maxP > kFileParticlesMost || largest > kFileSizeMost) {
        // Both values are capped for printing, since %.0f would write a float near its maximum
        // with 39 digits.
        log("particles: \"%s\" asks for %.0f particles of size %.0f, more than a frame can draw "
            "(at most %.0f of size %.0f); not used",
            file.c_str(), std::min(maxP, 1e9f), std::min(largest, 1e9f), kFileParticlesMost,
            kFileSizeMost);
        return false;
    }
    out = c;
    return true;
}

// Null means the node itself could not be initialised. When the config fails to load, active_ and
// removeWhenDone_ keep their false defaults, so the system emits nothing and stays under its
// parent.
std::unique_ptr<ParticleSystem> ParticleSystem::create(const std::string& plistFile) {
    auto ps = std::make_unique<ParticleSystem>();
    if (!ps->init()) return nullptr;
    ps->setAnchorPoint({0.5f, 0.5f});
    ParticleConfig cfg;
    if (!loadParticleConfig(plistFile, cfg)) return ps;  // empty, inactive
    ps->setConfig(cfg);
    if (!cfg.textureFileName.empty()) {
        // Beside the plist first, then through the search paths.
        std::string full = FileUtils::getInstance()->fullPathForFilename(plistFile);
        // A plist resolved to "fx/dust.plist" that names "dust.png" gives "fx/dust.png". Without a
        // slash, besides stays empty and the bare name is looked up instead.
        auto slash = full.find_last_of('/');
        std::string besides =
            slash == std::string::npos ? std::string() : full.substr(0, slash + 1) + cfg.textureFileName;
        if (!besides.empty() && FileUtils::getInstance()->isFileExist(besides))
            ps->texture_ = TextureCache::getInstance()->addImage(besides);
        else
            ps->texture_ = TextureCache::getInstance()->addImage(cfg.textureFileName);
    }
    return ps;
}

std::unique_ptr<ParticleSystem> ParticleSystem::createWithConfig(const ParticleConfig& config,
                                                                 std::shared_ptr<Texture> texture) {
    auto ps = std::make_unique<ParticleSystem>();
    if (!ps->init()) return nullptr;
    ps->setAnchorPoint({0.5f, 0.5f});
    ps->setConfig(config);
    ps->texture_ = std::move(texture);
    return ps;
}

void ParticleSystem::setConfig(const ParticleConfig& cfg) {
    config_ = cfg;
    config_.maxParticles = std::clamp(cfg.maxParticles, 0, kMaxParticlesCap);
    // update emits only while the count is below maxParticles, so with this room the vector does
    // not reallocate as the system runs.
    particles_.reserve(static_cast<size_t>(config_.maxParticles));
    active_ = config_.maxParticles > 0;
    // A duration of 0 or more ends by itself and the system then leaves its parent; with a
    // negative one it stays in the tree even after stopSystem has let it run empty.
    removeWhenDone_ = config_.duration >= 0.f;
}

int ParticleSystem::getParticleCount() const { return static_cast<int>(particles_.size()); }
bool ParticleSystem::isActive() const { return active_; }

// Ends emission only: live particles go on ageing in update until their time is up.
void ParticleSystem::stopSystem() {
    active_ = false;
    elapsed_ = config_.duration;
    emitCounter_ = 0.f;
}

// Births balance deaths near the maximum at this rate: 200 particles living 2 s need 100 per
// second. A lifespan of 0 or less gives 0, which update takes as no emission.
float ParticleSystem::getEmissionRate() const {
    if (config_.lifespan <= 0.f) return 0.f;
    return static_cast<float>(config_.maxParticles) / config_.lifespan;
}

void ParticleSystem::onEnter(Scene* scene) {
    Node::onEnter(scene);
    scheduleUpdate();
}

// Stores start values together with rates per second, so update only has to add rate times dt. The
// caller must have checked that there is room in particles_.
void ParticleSystem::emitParticle() {
    const ParticleConfig& c = config_;
    Particle p;
    p.timeToLive = std::max(0.f, c.lifespan + c.lifespanVariance * randomMinus1To1());
    p.origin = getPosition();
    p.pos = {c.sourcePositionVariance.x * randomMinus1To1(),
             c.sourcePositionVariance.y * randomMinus1To1()};
    auto colour = [](const Color4F& v, const Color4F& var) {
        Color4F out;
        out.r = clamp01(v.r + var.r * randomMinus1To1());
        out.g = clamp01(v.g + var.g * randomMinus1To1());
        out.b = clamp01(v.b + var.b * randomMinus1To1());
        out.a = clamp01(v.a + var.a * randomMinus1To1());
        return out;
    };
    Color4F start = colour(c.startColor, c.startColorVariance);
    Color4F end = colour(c.finishColor, c.finishColorVariance);
    // Divisor for the rates below. A particle with no lifetime gets 1 to avoid dividing by zero,
    // and update drops it in the same pass.
    float life = p.timeToLive > 0.f ? p.timeToLive : 1.f;
    p.color = start;
    // Alpha going from 1 to 0 over 2 s gives -0.5 per second.
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};
    float startSize = std::max(0.f, c.startSize + c.startSizeVariance * randomMinus1To1());
    p.size = startSize;
    if (c.finishSize < 0.f) {
        p.deltaSize = 0.f;
    } else {
        float endSize = std::max(0.f, c.finishSize + c.finishSizeVariance * randomMinus1To1());
        p.deltaSize = (endSize - startSize) / life;
    }
    float rotStart = c.rotationStart + c.rotationStartVariance * randomMinus1To1();
    float rotEnd = c.rotationEnd + c.rotationEndVariance * randomMinus1To1();
    p.rotation = rotStart;
    p.deltaRotation = (rotEnd - rotStart) / life;
    float a = (c.angle + c.angleVariance * randomMinus1To1()) * kRadPerDeg;
    if (c.emitterType == 0) {
        float speed = c.speed + c.speedVariance * randomMinus1To1();
        p.dir = {std::cos(a) * speed, std::sin(a) * speed};
        p.radialAccel = c.radialAccel + c.radialAccelVariance * randomMinus1To1();
        p.tangentialAccel = c.tangentialAccel + c.tangentialAccelVariance * randomMinus1To1();
    } else {
        float startRadius = c.maxRadius + c.maxRadiusVariance * randomMinus1To1();
        float endRadius = c.minRadius + c.minRadiusVariance * randomMinus1To1();
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) / life;
        p.angle = a;
        // The field holds radians per second despite its name, because update adds it to angle,
        // which is in radians.
        p.degreesPerSecond = (c.rotatePerSecond + c.rotatePerSecondVariance * randomMinus1To1()) * kRadPerDeg;
        // Replaces the source variance set earlier: a radius emitter starts on its circle,
        // opposite the angle, so angle 0 and radius 100 give (-100, 0).
        p.pos = {-std::cos(a) * p.radius, -std::sin(a) * p.radius};
    }
    particles_.push_back(p);
}

void ParticleSystem::update(float dt) {
    // The negated test turns away NaN along with zero and negative steps.
    if (!(dt > 0.f)) return;
    const ParticleConfig& c = config_;
    if (active_) {
        float rate = getEmissionRate();
        if (rate > 0.f) {
            float interval = 1.f / rate;
            // Time is saved up only while there is room; otherwise a full system would release a
            // burst as soon as particles died.
            if (static_cast<int>(particles_.size()) < c.maxParticles) emitCounter_ += dt;
            // With an interval of 0.01 s, a frame of 0.0167 s emits one and keeps 0.0067; the next
            // has 0.0233, emits two and keeps 0.0033.
            while (static_cast<int>(particles_.size()) < c.maxParticles && emitCounter_ > interval) {
                emitParticle();
                emitCounter_ -= interval;
            }
        }
        elapsed_ += dt;
        // Checked after emission, so a duration of 0 still emits during one update.
        if (c.duration >= 0.f && elapsed_ > c.duration) stopSystem();
    }
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0.f) {
            // The last particle takes the place of the dead one, and i stays put so that it is
            // examined too. Removal is cheap this way, but the drawing order changes.
            particles_[i] = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (c.emitterType == 0) {
            Vec2 radial;
            float len = p.pos.length();
            // At the exact centre there is no direction to normalise, so both accelerations drop
            // out and gravity alone acts.
            if (len > 0.f) radial = p.pos * (1.f / len);
            Vec2 tangential{-radial.y, radial.x};
            Vec2 acc = radial * p.radialAccel + tangential * p.tangentialAccel + c.gravity;
            p.dir += acc * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos = {-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius};
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
    // A system with a finite duration leaves once its last particle is gone.
    if (removeWhenDone_ && !active_ && particles_.empty() && getParent() && !isPendingRemoval())
        removeFromParent();
}

void ParticleSystem::draw(Renderer& r, const Affine& nodeToWorld) {
    if (!texture_ || particles_.empty() || getOpacity() == 0) return;
    Rect src(0.f, 0.f, static_cast<float>(texture_->getPixelsWide()),
             static_cast<float>(texture_->getPixelsHigh()));
    float opacity = getOpacity() / 255.f;
    Vec2 here = getPosition();
    // Particles stay where they were emitted in the parent's space; the
    // node's content origin sits at its position minus the anchor offset.
    Size cs = getContentSize();
    Vec2 anchorPts{cs.width * getAnchorPoint().x, cs.height * getAnchorPoint().y};
    for (const Particle& p : particles_) {
        if (p.size <= 0.f || p.color.a <= 0.f) continue;
        // If the node moves from x 100 to 130, a particle emitted at 100 is placed 30 left of the
        // anchor, which cancels the move.
        Vec2 c = p.origin + p.pos - here + anchorPts;
        float h = p.size * 0.5f;
        // Rotation is clockwise in degrees while cos and sin turn counter-clockwise, hence the
        // minus.
        float rad = -p.rotation * kRadPerDeg;
        float cs_ = std::cos(rad), sn = std::sin(rad);
        auto corner = [&](float x, float y) {
            return nodeToWorld.apply({c.x + x * cs_ - y * sn, c.y + x * sn + y * cs_});
        };
        Color4F tint{clamp01(p.color.r), clamp01(p.color.g), clamp01(p.color.b),
                     clamp01(p.color.a) * opacity};
        r.drawTexturedQuad(*texture_, src, corner(-h, -h), corner(h, -h), corner(h, h), corner(-h, h),
                           tint, config_.blend);
    }
}

}  // namespace eng
