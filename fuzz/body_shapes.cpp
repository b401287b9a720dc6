// Body-shape files: parsed, every body in them built for a sprite, and the
// bodies stepped in a physics world with a ground under them.
#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/rules.h"
#include "engine/engine.h"
#include "engine/testing/headless.h"
#include "physics/my_body_parser.h"

namespace {

// The names of the first bodies the file lists (the loader looks bodies up by name).
std::vector<std::string> bodyNames(const std::string& text) {
    std::vector<std::string> names;
    rapidjson::Document doc;
    // The iterative flag makes RapidJSON parse without recursion, so deeply nested input cannot
    // exhaust the call stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str());
    if (doc.HasParseError() || !doc.IsObject()) return names;
    auto it = doc.FindMember("rigidBodies");
    if (it == doc.MemberEnd() || !it->value.IsArray()) return names;
    for (const auto& entry : it->value.GetArray()) {
        // The limit counts names kept, not entries read, so entries without a usable name do not
        // use it up.
        if (names.size() == 8) break;
        const rapidjson::Value* name = &entry;
        if (entry.IsObject()) {
            auto n = entry.FindMember("name");
            // An entry may be the name string itself or an object holding it; an object without
            // "name" gives null, which the test below skips.
            name = n == entry.MemberEnd() ? nullptr : &n->value;
        }
        // The explicit length keeps a name with an embedded NUL whole.
        if (name && name->IsString()) names.emplace_back(name->GetString(), name->GetStringLength());
    }
    return names;
}

}  // namespace

// Nothing here checks how the bodies move: the run returns 0 whether the parser refuses the input
// or not, so only a crash or a sanitizer report counts as a failure.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    eng::testing::HeadlessEnv env;
    MyBodyParser* parser = MyBodyParser::getInstance();
    if (!parser->parse(data, static_cast<long>(size))) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);

    auto scene = eng::Scene::createWithPhysics();
    scene->getPhysicsWorld()->setGravity(perch::rules::kGravity);
    auto ground = eng::Node::create();
    ground->setPosition(384.f, 50.f);
    ground->setPhysicsBody(eng::PhysicsBody::createBox({768.f, 100.f}));
    // A non-dynamic body is not moved by gravity, so the ground stays put while the others fall.
    ground->getPhysicsBody()->setDynamic(false);
    scene->addChild(std::move(ground));
    float x = 100.f;
    for (const std::string& name : bodyNames(text)) {
        auto sprite = eng::Sprite::create();
        sprite->setContentSize({100.f, 50.f});
        sprite->setPosition(x, 400.f);
        // Stepped before the null check, so a name that yields no body still uses up its place;
        // the eighth name lands at 100 + 7 * 80 = 660, within the ground's 768 width.
        x += 80.f;
        auto body = parser->bodyFormJson(sprite.get(), name);
        if (!body) continue;
        body->setMass(10.f);
        sprite->setPhysicsBody(std::move(body));
        scene->addChild(std::move(sprite));
    }
    env.runScene(std::move(scene));
    env.frames(20);
    return 0;
}
