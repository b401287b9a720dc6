/*
 * Turns a node tree into JSON text and, on request, writes that text to a file. A recursive walk
 * visits a node before its children and appends one object per node to a single string, while
 * small helpers write numbers, points and physics bodies through that object's writer. The whole
 * text is built before the file is opened.
 */
#include "engine/scene/scene_dump.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdio>

#include "engine/physics/physics.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"

namespace eng {
namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Three decimals are plenty for points and degrees, and keep the file readable.
void number(JsonWriter& w, double v) {
    // JSON has no NaN or infinity; null still fills the slot, so a point keeps two entries and a
    // bbox four.
    if (!std::isfinite(v)) {
        w.Null();
        return;
    }
    if (std::fabs(v) < 1e12) v = std::round(v * 1000.0) / 1000.0;
    // -0.0004 rounds to -0.0, which compares equal to 0.0 and is replaced by positive zero.
    if (v == 0.0) v = 0.0;  // no "-0.0"
    w.Double(v);
}

void point(JsonWriter& w, Vec2 p) {
    w.StartArray();
    number(w, p.x);
    number(w, p.y);
    w.EndArray();
}

void body(JsonWriter& w, const PhysicsBody* b) {
    if (!b) {
        w.Null();
        return;
    }
    w.StartObject();
    w.Key("dynamic");
    w.Bool(b->isDynamic());
    w.Key("mass");
    number(w, b->getMass());
    w.Key("category");
    w.Uint(b->getCategoryBitmask());
    w.Key("collision");
    w.Uint(b->getCollisionBitmask());
    w.Key("contact_test");
    w.Uint(b->getContactTestBitmask());
    w.Key("shapes");
    w.StartArray();
    for (const auto& s : b->getShapes()) {
        w.StartObject();
        if (s->isCircle()) {
            w.Key("center");
            point(w, s->getWorldCenter());
            w.Key("radius");
            number(w, s->getRadius());
        } else {
            w.Key("points");
            w.StartArray();
            for (Vec2 p : s->getWorldPoints()) point(w, p);
            w.EndArray();
        }
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

std::string nodeJson(const Node& n, int depth) {
    rapidjson::StringBuffer sb;
    JsonWriter w(sb);
    w.StartObject();
    w.Key("depth");
    w.Int(depth);
    w.Key("image");
    if (auto* sprite = dynamic_cast<const Sprite*>(&n))
        w.String(sprite->getFileName().c_str(),
                 static_cast<rapidjson::SizeType>(sprite->getFileName().size()));
    else
        w.Null();
    const Node* parent = n.getParent();
    // A position is held in the parent's space, so the parent converts it; the root's is used as
    // it stands.
    Vec2 at = parent ? parent->convertToWorldSpace(n.getPosition()) : n.getPosition();
    double rotation = 0.0;
    // Climbs from the node itself to the root. The sum is not wrapped: 350 under a parent at 20
    // gives 370.
    for (const Node* p = &n; p; p = p->getParent()) rotation += p->getRotation();
    w.Key("x");
    number(w, at.x);
    w.Key("y");
    number(w, at.y);
    w.Key("rotation");
    number(w, rotation);
    w.Key("scale_x");
    number(w, n.getScaleX());
    w.Key("scale_y");
    number(w, n.getScaleY());
    w.Key("z");
    w.Int(n.getLocalZOrder());
    w.Key("visible");
    w.Bool(n.isVisible());
    Rect box = n.getBoundingBox();
    w.Key("bbox");
    w.StartArray();
    number(w, box.origin.x);
    number(w, box.origin.y);
    number(w, box.size.width);
    number(w, box.size.height);
    w.EndArray();
    w.Key("body");
    body(w, n.getPhysicsBody());
    w.EndObject();
    return std::string(sb.GetString(), sb.GetSize());
}

void walk(const Node& n, int depth, std::string& out) {
    // `out` is empty only before the first node, so separators fall between objects and none
    // trails the last.
    if (!out.empty()) out += ",\n";
    out += nodeJson(n, depth);
    for (const auto& child : n.getChildren()) walk(*child, depth + 1, out);
}

}  // namespace

std::string dumpSceneJson(const Node* root) {
    std::string nodes;
    if (root) walk(*root, 0, nodes);
    return "{\"nodes\": [\n" + nodes + (nodes.empty() ? "" : "\n") + "]}\n";
}

bool writeSceneDump(const Node* root, const std::string& path) {
    const std::string text = dumpSceneJson(root);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so the file is closed even after a short write; it also flushes, so a
    // full disk may show up only here.
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

}  // namespace eng
