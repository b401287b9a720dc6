// Loads body-shape files (JSON) and builds polygon physics bodies for sprites.
//
// A file lists named bodies, each a set of convex polygons whose points are in
// units of the sprite's width (both axes), measured from the sprite's
// bottom-left corner. One file is held at a time: every lookup searches the
// file loaded last.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "engine/base/types.h"

namespace eng {
class Node;
class PhysicsBody;
}  // namespace eng

class MyBodyParser {
public:
    static MyBodyParser* getInstance();

    // Reads the whole file through the resource search paths and parses it.
    bool parseJsonFile(const std::string& file);
    // Parses `length` bytes (need not be zero-terminated); the previously
    // loaded file is dropped first. False on a parse error (nothing loaded).
    bool parse(const unsigned char* buffer, long length);
    bool parse(const char* buffer, long length) {
        return parse(reinterpret_cast<const unsigned char*>(buffer), length);
    }
    void clearCache();

    // The body named `name` in the loaded file, fitted to `node` and the
    // screen; null when there is none (logged with the file's name unless no
    // file is loaded). Every shape has the default material.
    std::unique_ptr<eng::PhysicsBody> bodyFormJson(eng::Node* node, const std::string& name);

    // The polygons bodyFormJson would add, in the same order, each with its
    // vertices in body order (the file's order reversed). False when
    // bodyFormJson would return null.
    bool polygonsFor(const eng::Node* node, const std::string& name,
                     std::vector<std::vector<eng::Vec2>>& out);

    // Where point (px, py) of a body-shape polygon lands on `node`: px and py
    // in units of its width from its bottom-left corner, fitted to the node's
    // anchor and scaled by (sx, sy), in double precision. The level files'
    // outlines are fitted the same way (levels/level_builder.cpp).
    static eng::Vec2 fitPoint(const eng::Node& node, double px, double py, float sx, float sy);

    eng::Size getVisibleSize() const { return visible_size_; }
    float getScaleX() const { return scale_x_; }
    float getScaleY() const { return scale_y_; }

private:
    MyBodyParser() = default;
    void refreshScreen();

    rapidjson::Document doc_;
    std::string file_;  // name of the loaded file, for log lines
    rapidjson::ParseErrorCode parse_error_ = rapidjson::kParseErrorNone;  // of the last failed parse
    size_t parse_offset_ = 0;
    eng::Size visible_size_;
    float scale_x_ = 1.f;
    float scale_y_ = 1.f;
};
