/*
 * Adds the still and drifting surroundings of a level to the play layer: backdrop, ground with its
 * physics body, a day or night sky, and the two top buttons. Everything but the ground has drawing
 * order 0, so the order of the calls decides what covers what there. Most motion is left to
 * endless actions; only the clouds need bringCloudsBack, which PlayLayer calls on each update.
 */
#include "scenes/play/scenery.h"

#include "app/rules.h"
#include "engine/engine.h"
#include "levels/level_builder.h"

namespace perch::play {
namespace {

// The sun and the moon swell a little and back, slowly, forever.
void runSlowPulse(eng::Node* node, DesignScale scale) {
    // ScaleTo aims at an absolute scale, so the screen's scale is part of both targets; without it
    // the node would shrink or grow to its raw image size.
    const float sx = scale.x, sy = scale.y;
    node->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::actions(
        eng::ScaleTo::create(1.f, sx, sy), eng::ScaleTo::create(1.f, 1.02f * sx, 1.02f * sy)))));
}

}  // namespace

void Scenery::addBackdropGroundAndSky(eng::Node& layer, const levels::LevelFrame& frame,
                                      DesignScale scale) {
    addScaledSprite(layer, frame.backdrop, scale, kBackdropAt, 0)->setBackdrop(true);
    addGround(layer, frame, scale);
    if (frame.sky == levels::Sky::Day) addDaySky(layer, scale);
    if (frame.sky == levels::Sky::Night) addNightSky(layer, scale);
}

void Scenery::addGround(eng::Node& layer, const levels::LevelFrame& frame, DesignScale scale) {
    const float sx = scale.x, sy = scale.y;
    // Order 1 keeps the ground over the sky, though the sky is added after it.
    ground_sprite_ = addScaledSprite(layer, "bgground.png", scale, {kGroundX, frame.ground_y}, 1);
    ground_sprite_->setBackdrop(true);

    const eng::Size image = ground_sprite_->getContentSize();
    // The narrowing is taken off after scaling, so it is the same number of scene points on every
    // screen, while the lowering below scales with sy.
    auto body =
        eng::PhysicsBody::createBox({sx * image.width - kGroundBoxNarrower, sy * image.height});
    body->setName("ground");
    body->setRotationEnable(false);
    body->setDynamic(false);
    levels::set_category(*body, rules::kGround);
    ground_sprite_->setPhysicsBody(std::move(body));
    ground_body_ = ground_sprite_->getPhysicsBody();
    ground_body_->setPositionOffset({0.f, -kGroundBoxLower * sy});
}

void Scenery::addDaySky(eng::Node& layer, DesignScale scale) {
    // The glow is scaled with the sun it surrounds, or on a large screen the
    // sun would cover it.
    auto particle = eng::ParticleSystem::create("sun.plist");
    particle->setPosition(scale.at(kSkyLightAt));
    particle->setScale(scale.x, scale.y);
    layer.addChild(std::move(particle), 0);
    runSlowPulse(addScaledSprite(layer, "bgsun.png", scale, kSkyLightAt, 0), scale);

    for (int i = 0; i < 3; ++i) {
        cloud_sprite_[i] =
            addScaledSprite(layer, "bgcloud.png", scale, {kClouds[i].x, kClouds[i].y}, 0);
        // MoveBy is relative, so each round starts from wherever the cloud is, even after
        // bringCloudsBack has moved it.
        cloud_sprite_[i]->runAction(eng::RepeatForever::create(
            eng::MoveBy::create(kClouds[i].interval, {kClouds[i].dx * scale.x, 0.f})));
    }
}

void Scenery::addNightSky(eng::Node& layer, DesignScale scale) {
    const float sx = scale.x, sy = scale.y;
    for (int i = 0; i < 6; ++i) {
        const NightStar& star = kNightStars[i];
        eng::Sprite* sprite = addScaledSprite(layer, "main_star.png", scale, {star.x, star.y}, 0);
        // A round takes one second plus the star's own pause, so stars with different pauses
        // twinkle out of step.
        sprite->runAction(eng::RepeatForever::create(eng::Sequence::create(
            eng::actions(eng::ScaleTo::create(0.5f, 1.2f * sx, 1.2f * sy),
                         eng::ScaleTo::create(0.5f, sx, sy), eng::DelayTime::create(star.pause)))));
    }
    runSlowPulse(addScaledSprite(layer, "moon.png", scale, kSkyLightAt, 0), scale);
}

void Scenery::addTopButtons(eng::Node& layer, DesignScale scale) {
    // These are plain sprites with no press handler: PlayLayer tests touches against their boxes
    // itself.
    levels_btn_ = addScaledSprite(layer, "lvlscreen_btn.png", scale, kLevelsButtonAt, 0);
    refresh_btn_ = addScaledSprite(layer, "refresh_btn.png", scale, kRestartButtonAt, 0);
}

void Scenery::bringCloudsBack(eng::Size visible) {
    // Its drift goes on from the new place.
    for (eng::Sprite* cloud : cloud_sprite_) {
        // Only a day sky makes clouds.
        if (!cloud) continue;
        // A cloud 200 wide goes once its centre passes -100; on a view 768 wide it returns at 868,
        // just beyond the right edge.
        const float half = cloud->getContentSize().width / 2.f;
        if (cloud->getPositionX() < -half)
            cloud->setPosition(visible.width + half, cloud->getPositionY());
    }
}

}  // namespace perch::play
