/*
 * Builds the title scene and answers its two buttons. init lays out the sprites in design units,
 * gives some of them physics bodies and lets the world move them; nothing here steps them by hand.
 * The play button schedules start, which fades to the level select, while the sound button flips
 * MUSIC, a global that outlives the scene. The sprite and body members are plain pointers to
 * objects that the node tree owns.
 */
#include "scenes/menu/hello_world.h"

#include "app/design.h"
#include "app/progress.h"
#include "app/rules.h"
#include "engine/engine.h"
#include "levels/level_builder.h"
#include "physics/my_body_parser.h"
#include "scenes/buttons.h"
#include "scenes/select/level_screen.h"

std::unique_ptr<eng::Scene> HelloWorld::createScene() {
    auto scene = eng::Scene::createWithPhysics();
    // If create fails, the scene is still returned, but with no layer in it.
    if (auto layer = create()) scene->addChild(std::move(layer));
    return scene;
}

std::unique_ptr<HelloWorld> HelloWorld::create() {
    auto layer = std::make_unique<HelloWorld>();
    if (!layer->init()) return nullptr;
    return layer;
}

eng::Sprite* HelloWorld::addProp(const char* image, float x, float y, int z) {
    return perch::addScaledSprite(*this, image, {designScaleX, designScaleY}, {x, y}, z);
}

// The pointer is read before the move, which leaves body empty; from then on the sprite owns the
// body. A null body comes back as null, which init relies on for the ice.
eng::PhysicsBody* HelloWorld::attach(eng::Sprite* sprite, std::unique_ptr<eng::PhysicsBody> body) {
    eng::PhysicsBody* raw = body.get();
    sprite->setPhysicsBody(std::move(body));
    return raw;
}

bool HelloWorld::init() {
    if (!eng::Layer::init()) return false;

    eng::ads::banner(1);

    visible_size = eng::Director::getInstance()->getVisibleSize();
    const perch::DesignScale scale = perch::DesignScale::of(visible_size);
    // These must be set before the first addProp, which reads them; they start at 0 and would give
    // sprites of no size.
    designScaleX = scale.x;
    designScaleY = scale.y;
    const float sx = designScaleX;
    const float sy = designScaleY;

    auto listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    listener->onTouchMoved = [this](eng::Touch* t, eng::Event* e) { onTouchMoved(t, e); };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event* e) { onTouchEnded(t, e); };
    addEventListener(std::move(listener));

    const eng::PhysicsMaterial material = eng::PHYSICSBODY_MATERIAL_DEFAULT;
    // The content size is the image's own, so it is scaled here. dw and dh are added after
    // scaling, in screen points: an image 100 high at sy 0.5 with dh -20 gives a box 30 high.
    auto boxFor = [&](eng::Sprite* s, float dw, float dh) {
        const eng::Size c = s->getContentSize();
        return eng::PhysicsBody::createBox(eng::Size(c.width * sx + dw, c.height * sy + dh),
                                           material, eng::Vec2{});
    };

    bg_sprite = addProp("bg.png", 384, 512);
    bg_sprite->setBackdrop(true);

    bomb_box_sprite = addProp("main_bomb_box.png", 542, 288);
    bomb_box_body = attach(bomb_box_sprite, boxFor(bomb_box_sprite, 0, 0));
    bomb_box_body->setDynamic(false);

    box_sprite = addProp("main_box.png", 385, 427);
    box_body = attach(box_sprite, boxFor(box_sprite, 0, 0));

    copy_sprite = addProp("main_copy.png", 384, 530);
    play_sprite = addProp("main_Play.png", 390, 525);

    ground1_sprite = addProp("main_ground1.png", 382, 134, 1);
    ground2_sprite = addProp("main_ground2.png", -30, 477, 1);
    ground1_body = attach(ground1_sprite, boxFor(ground1_sprite, 0, -45));
    ground1_body->setDynamic(false);
    ground2_body = attach(ground2_sprite, boxFor(ground2_sprite, -30, -20));
    ground2_body->setDynamic(false);
    // Only the body is turned and lowered against its picture. Unlike the box margins above, the
    // shift is in design units and so takes the screen scale.
    ground2_body->setRotationOffset(1.f);
    ground2_body->setPositionOffset(eng::Vec2{0.f, -5.f * sy});
    // The two grounds stand still: the margins carry the ledge on past the edge.
    ground1_sprite->setBackdrop(true);
    ground2_sprite->setBackdrop(true);

    MyBodyParser* parser = MyBodyParser::getInstance();
    plus_sprite = addProp("main_plus.png", 386, 337);
    // The parser is one shared instance, so each file is parsed just before a body is looked up in
    // it by name.
    parser->parseJsonFile("scene17.json");
    plus_body = attach(plus_sprite, parser->bodyFormJson(plus_sprite, "plus17"));

    stone_sprite = addProp("main_round_ston.png", 0, 565);
    // The radius comes from the width and sx alone: an image 60 wide at sx 0.5 gives 15. The body
    // stays round even where sx and sy differ.
    stone_body = attach(stone_sprite,
                        eng::PhysicsBody::createCircle(stone_sprite->getContentSize().width * sx / 2.f,
                                                       material, eng::Vec2{}));
    // The stone rolls in as the chick would, the ice stands as the ground.
    perch::levels::set_category(*stone_body, perch::rules::kChick);

    sound_sprite = addProp("main_sound.png", 718, 42);

    ice_sprite = addProp("main_tringle_ice_2.png", 239, 299);
    parser->parseJsonFile("scene15.json");
    ice_body = attach(ice_sprite, parser->bodyFormJson(ice_sprite, "tringle_ice_15"));
    // The body may be null, and set_category takes a reference, so it is checked first.
    if (ice_body) {
        perch::levels::set_category(*ice_body, perch::rules::kGround);
    }

    // The play button shakes and swells once every 2.8 s. The swell is taken
    // relative to the screen scale, so the button keeps its size on screens
    // other than 768 x 1024 instead of snapping to the image's own size.
    play_sprite->runAction(eng::RepeatForever::create(eng::Sequence::create(eng::actions(
        eng::DelayTime::create(1.f), eng::RotateTo::create(0.1f, 5.f),
        eng::RotateTo::create(0.1f, 0.f), eng::RotateTo::create(0.1f, -5.f),
        eng::RotateTo::create(0.1f, 0.f), eng::ScaleTo::create(0.2f, 1.1f * sx, 1.1f * sy),
        eng::ScaleTo::create(0.2f, sx, sy), eng::DelayTime::create(1.f)))));

    word3_sprite = addProp("Tazzo_txt.png", 186, 804);
    word1_sprite = addProp("Plorm_txt.png", 567, 798);
    word2_sprite = addProp("Vesk_txt.png", 384, 690);
    word2_body = attach(word2_sprite, boxFor(word2_sprite, -30, -20));
    word2_body->setDynamic(false);
    word2_body->setPositionOffset(eng::Vec2{0.f, -25.f * sy});

    // The design screen is 1024 high, so at 1224 it starts 200 units above the top edge, out of
    // sight, and falls onto the fixed second word.
    drop_sprite = addProp("tazzo.png", 362, 1224);
    drop_body = attach(drop_sprite, boxFor(drop_sprite, 0, -30));

    // MUSIC is 0 while sound is on. The picture is chosen from it here because the player may come
    // back to the title with sound already off.
    sound_sprite->setTexture(MUSIC == 0 ? "main_sound.png" : "main_mute.png");
    return true;
}

bool HelloWorld::onTouchBegan(eng::Touch* touch, eng::Event*) {
    // The sprites' bounding boxes are in this layer's space, so the touch is brought into it
    // before the tests.
    touch_point = convertToNodeSpace(touch->getLocation());

    if (play_sprite->getBoundingBox().containsPoint(touch_point)) {
        perch::clickSound();
        perch::pressPulse(play_sprite, designScaleX, designScaleY);
        // The delay leaves time for the click and the button's pulse before the scene fades.
        scheduleOnce([this](float dt) { start(dt); }, 0.7f, "start");
    }
    if (sound_sprite->getBoundingBox().containsPoint(touch_point)) {
        perch::pressPulse(sound_sprite, designScaleX, designScaleY);
        if (MUSIC == 0) {
            // Only the volume changes, the track is not stopped; sound effects are silenced
            // separately, by code that reads MUSIC.
            eng::AudioEngine::getInstance()->setBackgroundMusicVolume(0.f);
            sound_sprite->setTexture("main_mute.png");
            MUSIC = 1;
        } else {
            eng::AudioEngine::getInstance()->setBackgroundMusicVolume(1.f);
            sound_sprite->setTexture("main_sound.png");
            MUSIC = 0;
        }
    }
    // Claims the touch even when it hits no button, so that its moves and its end are delivered
    // too.
    return true;
}

void HelloWorld::onTouchMoved(eng::Touch* touch, eng::Event*) {
    touch_point = convertToNodeSpace(touch->getLocation());
    eng::debug("%f %f", touch_point.x, touch_point.y);
}

void HelloWorld::onTouchEnded(eng::Touch*, eng::Event*) {}

void HelloWorld::start(float) {
    eng::Director::getInstance()->replaceScene(
        eng::TransitionFade::create(1.f, Level_screen::createScene()));
}
