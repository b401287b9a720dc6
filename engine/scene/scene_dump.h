// The scene as built, written as JSON (--dump-scene): what a bug report or a
// level author needs to see of every node and the body the physics really
// uses, in scene points.
//
//   {"nodes": [
//   {"depth":0,"image":null,"x":0.0,"y":0.0,"rotation":0.0,...,"body":null},
//   ...
//   {"depth":2,"image":"crate.png","x":350.0,"y":286.0,"rotation":0.0,
//    "scale_x":1.0,"scale_y":1.0,"z":0,"visible":true,"bbox":[319.0,252.0,62.0,68.0],
//    "body":{"dynamic":true,"mass":421.6,"category":4294967295,"collision":4294967295,
//    "contact_test":0,"shapes":[{"points":[[319.0,252.0],[381.0,252.0],...]}]}},
//   ...
//   ]}
//
// One node a line, the root first, then depth-first with children in drawing
// order. x, y: the node's position in scene space; rotation: the sum of its
// own and its ancestors' rotations (degrees, clockwise); scale_x, scale_y and
// z: the node's own; bbox: Node::getBoundingBox, in the parent's space; image:
// a sprite's file name (Sprite::getFileName), null for any other node. A
// polygon shape is its corners, a circle {"center":[x,y],"radius":r}, both
// read from Chipmunk with the body's transform applied. Numbers are
// rounded to 3 decimals; a value that is not finite is written as null.
#pragma once

#include <string>

namespace eng {

class Node;

// The tree under `root` (null: no nodes) as JSON text.
std::string dumpSceneJson(const Node* root);

// Writes dumpSceneJson(root) to `path`; false when the file cannot be written.
bool writeSceneDump(const Node* root, const std::string& path);

}  // namespace eng
