/*
 * Checks particle effects loaded from plist files: how emitter values are read, how particles are
 * emitted, move and are drawn, and how unusable files are refused. Good files start from the
 * dictionary of sparks(), get a few keys changed, are turned into text by plist() and written to
 * the scratch directory, from where they load by bare name. Tests that simulate call startScene()
 * before add(), because add() hangs the system in the layer made there. The log sink is shared, so
 * it is cleared just before a load whose messages are checked.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <map>

#include "draw_recorder.h"
#include "engine/base/log.h"
#include "engine/director.h"
#include "engine/particles/particle_system.h"
#include "engine/scene/layer.h"
#include "engine/testing/headless.h"

using eng::ParticleSystem;
using perch_test::RecordingRenderer;
using perch_test::ScratchDir;

namespace {

// A plist dictionary of the given keys (numbers as <real>, strings as <string>).
std::string plist(const std::map<std::string, std::string>& keys) {
    std::string s =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\"><dict>\n";
    for (const auto& [k, v] : keys) {
        // The first character decides the element: "spark.png" and "fast" become <string>, while
        // "-1" and "1e30" become <real>. The cast is needed because isalpha is undefined for
        // negative char values. Nothing is escaped, so a value holding < or & would break the XML.
        bool text = !v.empty() && (std::isalpha(static_cast<unsigned char>(v[0])) != 0);
        s += "<key>" + k + "</key>" + (text ? "<string>" + v + "</string>" : "<real>" + v + "</real>") + "\n";
    }
    return s + "</dict></plist>\n";
}

// An endless emitter in gravity mode with no spread in angle, speed, lifespan or source position,
// so a particle's path follows from its age alone. Only the size varies, from 16 to 24. Returned
// by value, so a test edits its own copy.
std::map<std::string, std::string> sparks() {
    return {{"maxParticles", "50"},
            {"duration", "-1"},
            {"particleLifespan", "2"},
            {"particleLifespanVariance", "0"},
            {"angle", "90"},
            {"angleVariance", "0"},
            {"speed", "100"},
            {"speedVariance", "0"},
            {"gravityx", "0"},
            {"gravityy", "-100"},
            {"startColorRed", "1"},
            {"startColorGreen", "0.5"},
            {"startColorBlue", "0.25"},
            {"startColorAlpha", "1"},
            {"finishColorAlpha", "0"},
            {"startParticleSize", "20"},
            {"startParticleSizeVariance", "4"},
            {"finishParticleSize", "-1"},
            {"sourcePositionVariancex", "0"},
            {"sourcePositionVariancey", "0"},
            {"radialAcceleration", "0"},
            {"radialAccelVariance", "3"},
            {"tangentialAcceleration", "0"},
            {"blendFuncSource", "770"},
            {"blendFuncDestination", "1"},
            {"emitterType", "0"},
            {"textureFileName", "spark.png"}};
}

class Particles : public ::testing::Test {
protected:
    eng::testing::HeadlessEnv env;
    ScratchDir dir{"particles"};
    // Owned by the running scene and null until startScene() has run.
    eng::Layer* layer = nullptr;

    void startScene() {
        auto scene = eng::Scene::create();
        layer = scene->addChild(eng::Layer::create());
        env.runScene(std::move(scene));
    }
    // The layer owns the system; the pointer returned is good only while the system stays in it,
    // and a finished one takes itself out. A file that fails to load still yields a system, an
    // inactive one.
    ParticleSystem* add(const std::string& file, eng::Vec2 pos = {300, 300}) {
        auto ps = ParticleSystem::create(file);
        ps->setPosition(pos);
        return layer->addChild(std::move(ps));
    }
};

}  // namespace

TEST_F(Particles, PlistLoadsWithTheEmitterValues) {
    auto keys = sparks();
    keys["sourcePositionVariancex"] = "12";
    keys["rotationEnd"] = "180";
    dir.write("sparks.plist", plist(keys));
    eng::ParticleConfig c;
    ASSERT_TRUE(eng::loadParticleConfig("sparks.plist", c));
    EXPECT_EQ(c.maxParticles, 50);
    EXPECT_FLOAT_EQ(c.duration, -1.f);
    EXPECT_FLOAT_EQ(c.lifespan, 2.f);
    EXPECT_FLOAT_EQ(c.angle, 90.f);
    EXPECT_FLOAT_EQ(c.speed, 100.f);
    EXPECT_FLOAT_EQ(c.gravity.y, -100.f);
    EXPECT_FLOAT_EQ(c.startColor.g, 0.5f);
    EXPECT_FLOAT_EQ(c.startColor.b, 0.25f);
    EXPECT_FLOAT_EQ(c.finishColor.a, 0.f);
    EXPECT_FLOAT_EQ(c.startSize, 20.f);
    EXPECT_FLOAT_EQ(c.startSizeVariance, 4.f);
    EXPECT_FLOAT_EQ(c.finishSize, -1.f);
    EXPECT_FLOAT_EQ(c.radialAccelVariance, 3.f);
    EXPECT_FLOAT_EQ(c.sourcePositionVariance.x, 12.f);
    EXPECT_FLOAT_EQ(c.rotationEnd, 180.f);
    EXPECT_EQ(c.blend, eng::BlendMode::Additive);
    EXPECT_EQ(c.emitterType, 0);
    EXPECT_EQ(c.textureFileName, "spark.png");

    keys["blendFuncDestination"] = "771";
    keys["emitterType"] = "1";
    keys["maxRadius"] = "80";
    keys["minRadiusVariance"] = "5";
    keys["rotatePerSecond"] = "45";
    dir.write("ring.plist", plist(keys));
    // The same config is loaded into again, so blend and emitterType start out as Additive and 0
    // and this file has to overwrite them.
    ASSERT_TRUE(eng::loadParticleConfig("ring.plist", c));
    EXPECT_EQ(c.blend, eng::BlendMode::Normal);
    EXPECT_EQ(c.emitterType, 1);
    EXPECT_FLOAT_EQ(c.maxRadius, 80.f);
    EXPECT_FLOAT_EQ(c.minRadiusVariance, 5.f);
    EXPECT_FLOAT_EQ(c.rotatePerSecond, 45.f);
}

TEST_F(Particles, BrokenFilesGiveAnEmptySystemAndALogLine) {
    struct Case {
        const char* file;
        std::string content;  // "" = the file is not written
    };
    // Each file fails at a later stage: not there, no XML, XML cut off before the dictionary is
    // closed, a plist without a dictionary, and a dictionary without maxParticles.
    std::vector<Case> cases = {
        {"missing.plist", ""},
        {"not_xml.plist", "this is not xml <<<"},
        {"truncated.plist", plist(sparks()).substr(0, 200)},
        {"no_dict.plist", "<plist><array><real>1</real></array></plist>"},
        {"no_max.plist", "<plist><dict><key>duration</key><real>1</real></dict></plist>"},
    };
    startScene();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.content.empty()) dir.write(c.file, c.content);
        eng::logsink::clear();
        ParticleSystem* ps = add(c.file);
        EXPECT_FALSE(ps->isActive());
        bool named = false;
        for (const auto& l : eng::logsink::lines()) named |= l.find(c.file) != std::string::npos;
        EXPECT_TRUE(named);
        env.run(0.5f);
        // By now sparks() would have emitted about 12 particles (25 a second for half a second).
        // The pointer is still used here, so a refused system must stay in the layer and not
        // remove itself as a finished one does.
        EXPECT_EQ(ps->getParticleCount(), 0);
    }
}

TEST_F(Particles, ABadNumberIsLoggedAndTheRestLoads) {
    auto keys = sparks();
    // Written as a <string>, and no number either way: the speed reads as 0 and the load still
    // succeeds.
    keys["speed"] = "fast";
    dir.write("odd.plist", plist(keys));
    eng::logsink::clear();
    eng::ParticleConfig c;
    EXPECT_TRUE(eng::loadParticleConfig("odd.plist", c));
    EXPECT_FLOAT_EQ(c.speed, 0.f);
    EXPECT_EQ(c.maxParticles, 50);
    bool named = false;
    for (const auto& l : eng::logsink::lines()) named |= l.find("odd.plist") != std::string::npos;
    EXPECT_TRUE(named);
}

// Numbers no int or float can hold: a constant outside int range names no
// blend factor or emitter type, and a value beyond float range is a bad value.
TEST_F(Particles, NumbersBeyondIntAndFloatRangeAreNoConstantsAndBadValues) {
    auto keys = sparks();
    // Converting 1e30 to int is undefined in C++, so the range has to be checked before the
    // conversion. The speed of 1e39 lies above the largest float, about 3.4e38.
    keys["blendFuncDestination"] = "1e30";
    keys["emitterType"] = "-1e30";
    keys["speed"] = "1e39";
    dir.write("huge.plist", plist(keys));
    eng::logsink::clear();
    eng::ParticleConfig c;
    ASSERT_TRUE(eng::loadParticleConfig("huge.plist", c));
    EXPECT_EQ(c.blend, eng::BlendMode::Normal);
    EXPECT_EQ(c.emitterType, 0);
    EXPECT_FLOAT_EQ(c.speed, 0.f);
    EXPECT_EQ(eng::logsink::count("particles: \"huge.plist\": bad value \"1e39\" for speed"), 1);
}

TEST_F(Particles, EmitsMaxOverLifespanPerSecondUpToTheCapAndPausesWithItsNode) {
    dir.write("sparks.plist", plist(sparks()));
    startScene();
    ParticleSystem* ps = add("sparks.plist");
    // 50 particles over a lifespan of 2 seconds make 25 a second.
    EXPECT_FLOAT_EQ(ps->getEmissionRate(), 25.f);
    env.run(1.f);
    EXPECT_NEAR(ps->getParticleCount(), 25, 1);
    ps->pause();
    env.run(1.f);
    EXPECT_NEAR(ps->getParticleCount(), 25, 1);
    ps->resume();
    int most = 0;
    // Three seconds of frames: the count climbs from 25 to 50 in the first, then the oldest
    // particles die about as fast as new ones come.
    for (int i = 0; i < 180; ++i) {
        env.frame();
        most = std::max(most, ps->getParticleCount());
    }
    // Full at maxParticles, less the odd frame where one dies before the next is due.
    EXPECT_EQ(most, 50);
    EXPECT_GE(ps->getParticleCount(), 48);
}

TEST_F(Particles, GravityEmitterMovesParticlesAlongAngleAndGravity) {
    dir.write("sparks.plist", plist(sparks()));
    startScene();
    ParticleSystem* ps = add("sparks.plist");
    env.run(1.f);
    ASSERT_GT(ps->getParticleCount(), 0);
    // The oldest particle has flown about one second: up at 100 points/s,
    // pulled down at 100 points/s^2: y ~ 100 - 50.
    float highestAge = 0.f;
    const ParticleSystem::Particle* oldest = nullptr;
    for (const auto& p : ps->particles()) {
        // The lifespan is 2 without variance, so what is missing from 2 is the age.
        float age = 2.f - p.timeToLive;
        if (age > highestAge) {
            highestAge = age;
            oldest = &p;
        }
    }
    ASSERT_NE(oldest, nullptr);
    float t = highestAge;
    EXPECT_NEAR(oldest->pos.x, 0.f, 1e-3f);
    // The tolerance covers stepwise integration: at 60 steps a second, updating the velocity
    // before the position is off by about 0.8 after one second.
    EXPECT_NEAR(oldest->pos.y, 100.f * t - 50.f * t * t, 2.f);
    // A finish size of -1 keeps the start size. Taken as a real target it would have shrunk a
    // particle of 20 to about 9.5 by half its life.
    EXPECT_GE(oldest->size, 16.f);
    EXPECT_LE(oldest->size, 24.f);
}

TEST_F(Particles, RadiusEmitterCirclesInFromMaxToMinRadius) {
    auto keys = sparks();
    keys["emitterType"] = "1";
    keys["maxRadius"] = "100";
    keys["minRadius"] = "0";
    keys["rotatePerSecond"] = "90";
    // Particles start all around the circle, so only their distance from the centre can be
    // predicted: 100 shrinking to 0 in 2 seconds is 50 a second, which leaves 50 at age 1.
    keys["angleVariance"] = "180";
    dir.write("ring.plist", plist(keys));
    startScene();
    ParticleSystem* ps = add("ring.plist");
    env.run(1.f);
    ASSERT_GT(ps->getParticleCount(), 5);
    for (const auto& p : ps->particles()) {
        float age = 2.f - p.timeToLive;
        EXPECT_NEAR(p.pos.length(), 100.f - 50.f * age, 1.f);
    }
}

TEST_F(Particles, AFinishedSystemRemovesItselfAndAnEndlessOneStays) {
    auto keys = sparks();
    // Emission ends at 0.25 s and the last particle lives 0.5 s more, so the puff is done at about
    // 0.75 s: still in the layer at the first check (0.5 s), gone at the second (1 s). A duration
    // of -1 never ends.
    keys["duration"] = "0.25";
    keys["particleLifespan"] = "0.5";
    dir.write("puff.plist", plist(keys));
    dir.write("sparks.plist", plist(sparks()));
    startScene();
    add("puff.plist");
    add("sparks.plist");
    EXPECT_EQ(layer->getChildrenCount(), 2u);
    env.run(0.5f);
    EXPECT_EQ(layer->getChildrenCount(), 2u);
    env.run(0.5f);
    EXPECT_EQ(layer->getChildrenCount(), 1u);
    env.run(5.f);
    EXPECT_EQ(layer->getChildrenCount(), 1u);
}

TEST_F(Particles, DrawsTexturedAdditiveQuadsThatStayWhereTheyWereEmitted) {
    dir.png("spark.png", 8, 8);
    auto keys = sparks();
    // Without speed, gravity or size variance each quad must sit exactly on the emitter and be 20
    // wide, whatever the picture's 8 pixels.
    keys["speed"] = "0";
    keys["gravityy"] = "0";
    keys["startParticleSizeVariance"] = "0";
    dir.write("sparks.plist", plist(keys));
    startScene();
    ParticleSystem* ps = add("sparks.plist", {200, 200});
    ASSERT_NE(ps->getTexture(), nullptr);
    env.run(0.5f);
    RecordingRenderer r;
    eng::Director::getInstance()->getRunningScene()->visit(r, eng::Affine::identity());
    ASSERT_EQ(static_cast<int>(r.quads.size()), ps->getParticleCount());
    for (const auto& q : r.quads) {
        EXPECT_EQ(q.blend, eng::BlendMode::Additive);
        EXPECT_NEAR(q.centre().x, 200.f, 1e-3f);
        EXPECT_NEAR(q.centre().y, 200.f, 1e-3f);
        EXPECT_NEAR(q.br.x - q.bl.x, 20.f, 1e-3f);
    }
    // Moving the emitter leaves the particles already out where they are.
    size_t before = r.quads.size();
    // No frame runs between the two visits, so the count must match and no quad may show up at
    // 400.
    ps->setPosition(400, 200);
    r.clear();
    eng::Director::getInstance()->getRunningScene()->visit(r, eng::Affine::identity());
    ASSERT_EQ(r.quads.size(), before);
    for (const auto& q : r.quads) EXPECT_NEAR(q.centre().x, 200.f, 1e-3f);
}

// A particle file that is no regular file, or far too big, is named in one
// line without being waited on or read whole; a huge value or picture name
// inside a good one is quoted cut.
TEST_F(Particles, HostileFilesGiveAnEmptySystemAndOneShortLine) {
    // Opening a FIFO to read blocks until someone writes, and /dev/zero has no end, so both must
    // be recognised before reading. The third file is a valid plist followed by 5 MB of spaces:
    // only its size is wrong.
    ASSERT_EQ(::mkfifo(dir.path("fifo.plist").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("/dev/zero", dir.path("zero.plist").c_str()), 0);
    dir.write("big.plist", plist(sparks()) + std::string(5 << 20, ' '));
    struct Case {
        const char* file;
        const char* logged;
    };
    const Case cases[] = {
        {"fifo.plist", "cannot read file: \"fifo.plist\" (a FIFO)"},
        {"zero.plist", "cannot read file: \"zero.plist\" (a device)"},
        {"big.plist", "cannot read file: \"big.plist\" (more than 4 MB)"},
    };
    startScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        eng::logsink::clear();
        EXPECT_FALSE(add(c.file)->isActive());
        // Comparing the whole list demands this exact line and no other.
        EXPECT_EQ(eng::logsink::lines(), std::vector<std::string>{c.logged});
    }

    auto keys = sparks();
    // Both values take the file to about 200 KB, under the 4 MB limit, so it is read and parsed;
    // each of the two log lines must then stay short.
    keys["speed"] = "1e39" + std::string(100000, '9');
    keys["textureFileName"] = "spark" + std::string(100000, 'k') + ".png";
    dir.write("long.plist", plist(keys));
    eng::logsink::clear();
    add("long.plist");
    ASSERT_EQ(eng::logsink::lines().size(), 2u);
    for (const auto& l : eng::logsink::lines()) EXPECT_LT(l.size(), 400u) << l.substr(0, 100);
}

// Every particle is drawn each frame: a file that asks for thousands of huge
// particles (10,000 of size 2000 made 60 frames take 79 s) is refused with
// one line. Up to the limits, well beyond the game's own files, it loads.
TEST_F(Particles, FilesBeyondWhatAFrameCanDrawAreRefusedWithOneLine) {
    struct Case {
        const char* file;
        std::map<std::string, std::string> changes;
        const char* logged;  // "" when the file loads
    };
    // The size judged is the larger of start size plus variance and finish size: 2000 + 4 = 2004,
    // 380 + 30 = 410, and a finish size of 401 beats 24. 396 + 4 = 400 with 500 particles sits
    // exactly on both limits and loads. A count of 1e30 is held at 1000000000.
    const Case cases[] = {
        {"sun.plist",
         {{"maxParticles", "10000"}, {"startParticleSize", "2000"}},
         "particles: \"sun.plist\" asks for 10000 particles of size 2004, more than a frame can draw "
         "(at most 500 of size 400); not used"},
        {"many.plist", {{"maxParticles", "501"}}, "asks for 501 particles of size 24"},
        {"big.plist", {{"startParticleSize", "380"}, {"startParticleSizeVariance", "30"}},
         "asks for 50 particles of size 410"},
        {"big_end.plist", {{"finishParticleSize", "401"}}, "asks for 50 particles of size 401"},
        {"huge.plist", {{"maxParticles", "1e30"}}, "asks for 1000000000 particles"},
        {"at_the_limits.plist", {{"maxParticles", "500"}, {"startParticleSize", "396"}}, ""},
    };
    // The picture has to exist, or the file that loads would log a missing one and fail the check
    // for an empty log.
    dir.png("spark.png", 8, 8);
    startScene();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto keys = sparks();
        for (const auto& [k, v] : c.changes) keys[k] = v;
        dir.write(c.file, plist(keys));
        eng::logsink::clear();
        ParticleSystem* ps = add(c.file);
        if (*c.logged) {
            EXPECT_FALSE(ps->isActive());
            ASSERT_EQ(eng::logsink::lines().size(), 1u);
            EXPECT_NE(eng::logsink::lines()[0].find(c.logged), std::string::npos) << eng::logsink::lines()[0];
        } else {
            EXPECT_TRUE(ps->isActive());
            EXPECT_TRUE(eng::logsink::lines().empty());
        }
        env.run(0.5f);
        if (*c.logged) {
            EXPECT_EQ(ps->getParticleCount(), 0);
        }
    }
}
