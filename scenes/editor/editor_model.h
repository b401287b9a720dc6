// What the editor edits, apart from how it is shown: a made level and the
// piece in hand, each change one step that undo takes back and redo gives
// again, and where a piece settles when it comes near the ground or another
// piece's edge (the snap). Places are design units.
#pragma once

#include <string>
#include <vector>

#include "engine/base/types.h"
#include "levels/made_level.h"
#include "levels/palette.h"

namespace perch::editor {

// The chick in hand instead of a piece.
inline constexpr int kChick = -2;
inline constexpr int kNone = -1;

// How close an edge must come to the ground or to another edge to settle on
// it (design units: about a finger's width on a phone is 80).
inline constexpr float kSnap = 12.f;
// The ground's top, where its body ends, and where the chick's body ends
// below its centre.
inline constexpr float kGroundTop = 222.f;
inline constexpr float kChickFeet = 22.f;
inline constexpr float kChickHalfWidth = 36.f;
// A turn by a button or a key.
inline constexpr float kTurnStep = 15.f;
// Undo steps kept.
inline constexpr size_t kMostUndo = 200;

class EditorModel {
public:
    explicit EditorModel(const levels::Palette& palette, levels::MadeLevel start = {});

    const levels::MadeLevel& level() const { return level_; }
    const levels::Palette& palette() const { return *palette_; }
    // The level's text, as it is tried, proven and shared.
    std::string text() const { return levels::made_level_text(level_, *palette_); }

    int selected() const { return selected_; }
    void select(int piece) { selected_ = piece; }

    // The topmost piece whose drawn rectangle holds `p`, or kNone; kChick for
    // the chick.
    int pieceAt(eng::Vec2 p) const;

    // Each of these is one step (but moves and free turns, whose step is
    // begun by beginChange). False when nothing changed.
    // A piece of `kind` in its middle size at `at`; its number, or kNone
    // when the level holds as many as a made level may.
    int add(const std::string& kind, eng::Vec2 at);
    void beginChange();
    // Moves a piece (or the chick) to `at`, settled by the snap, kept on the screen.
    void moveTo(int piece, eng::Vec2 at);
    // Turns to `degrees` (clockwise), kept within -180..180.
    void turnTo(int piece, float degrees);
    bool turnBy(int piece, float degrees);
    // The next size up (+1) or down (-1) of its kind.
    bool resize(int piece, int step);
    // Fixed (stone, bolted) or touchable; a bomb is never fixed.
    bool setFixed(int piece, bool fixed);
    bool isFixed(int piece) const;
    bool remove(int piece);
    void nextBackdrop();

    bool undo();
    bool redo();
    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }

    // Half the size of a piece's box as turned (its axis-aligned extent).
    eng::Vec2 halfExtent(int piece) const;
    // Where a piece (or the chick) put at `at` settles.
    eng::Vec2 snapped(int piece, eng::Vec2 at) const;

private:
    void remember();
    const levels::PaletteItem* item(int piece) const;

    const levels::Palette* palette_;
    levels::MadeLevel level_;
    int selected_ = kNone;
    std::vector<levels::MadeLevel> undo_, redo_;
};

}  // namespace perch::editor
