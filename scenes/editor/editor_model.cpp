/*
 * Holds the level being made and carries out each change to it, with picking, snapping and undo. A
 * piece is known by its index in level_.pieces, and its size, shape and kind are looked up in the
 * palette by its picture. Undo keeps whole copies of the level: methods that make one complete
 * change record a copy themselves, while moveTo() and turnTo() record none and need beginChange()
 * once before a drag.
 */
#include "scenes/editor/editor_model.h"

#include <algorithm>
#include <cmath>

#include "app/rules.h"

namespace perch::editor {
namespace {

constexpr float kPi = 3.14159265358979f;

float wrapTurn(float d) {
    // fmod keeps the sign, so both ends are folded, into the range above -180 and up to 180: 270
    // becomes -90, -190 becomes 170 and -180 becomes 180.
    d = std::fmod(d, 360.f);
    if (d > 180.f) d -= 360.f;
    if (d <= -180.f) d += 360.f;
    return levels::to_tenth(d);
}

// Whether two spans overlap by more than a sliver.
bool overlap(float a0, float a1, float b0, float b1) { return std::min(a1, b1) - std::max(a0, b0) > 2.f; }

}  // namespace

EditorModel::EditorModel(const levels::Palette& palette, levels::MadeLevel start)
    : palette_(&palette), level_(std::move(start)) {}

const levels::PaletteItem* EditorModel::item(int piece) const {
    if (piece < 0 || piece >= static_cast<int>(level_.pieces.size())) return nullptr;
    return palette_->find(level_.pieces[static_cast<size_t>(piece)].image);
}

eng::Vec2 EditorModel::halfExtent(int piece) const {
    if (piece == kChick) return {kChickHalfWidth, kChickFeet};
    const levels::PaletteItem* it = item(piece);
    if (!it) return {};
    // Half the upright box round the turned picture: 100 by 40 at 90 degrees gives 20 by 50. A
    // circle is the same at each turn.
    const float a = level_.pieces[static_cast<size_t>(piece)].turn * kPi / 180.f;
    const float c = std::fabs(std::cos(a)), s = std::fabs(std::sin(a));
    const float w = it->size.width / 2.f, h = it->size.height / 2.f;
    if (it->body == levels::BodyKind::Circle) return {w, w};
    return {w * c + h * s, w * s + h * c};
}

int EditorModel::pieceAt(eng::Vec2 p) const {
    // From last to first, because later pieces are drawn over earlier ones.
    for (int i = static_cast<int>(level_.pieces.size()) - 1; i >= 0; --i) {
        const levels::MadePiece& m = level_.pieces[static_cast<size_t>(i)];
        const levels::PaletteItem* it = item(i);
        if (!it) continue;
        // In the piece's own frame: turned back by its turn (clockwise).
        const float a = m.turn * kPi / 180.f;
        const float dx = p.x - m.at.x, dy = p.y - m.at.y;
        // For a piece 100 by 20 turned 90 degrees, a point 40 below its centre becomes lx = 40, ly
        // = 0, which is inside.
        const float lx = dx * std::cos(a) - dy * std::sin(a);
        const float ly = dx * std::sin(a) + dy * std::cos(a);
        if (std::fabs(lx) <= it->size.width / 2.f && std::fabs(ly) <= it->size.height / 2.f) return i;
    }
    const eng::Vec2 c = level_.chick;
    // The chick is drawn above its centre, its body down to its toes.
    if (std::fabs(p.x - c.x) <= kChickHalfWidth && p.y >= c.y - kChickFeet && p.y <= c.y + 78.f) return kChick;
    return kNone;
}

eng::Vec2 EditorModel::snapped(int piece, eng::Vec2 at) const {
    const eng::Vec2 half = halfExtent(piece);
    // The bottom edge sits on the ground or on another piece's top; a side
    // on another piece's side. Of all that are near, the nearest.
    float bestY = kSnap + 1.f, dy = 0.f;
    // Both bests start beyond kSnap, so with nothing near the place is kept. The strict comparison
    // lets the first of two equals win.
    float bestX = kSnap + 1.f, dx = 0.f;
    auto tryY = [&](float target) {
        const float d = target - (at.y - half.y);
        if (std::fabs(d) < bestY) bestY = std::fabs(d), dy = d;
    };
    auto tryX = [&](float d) {
        if (std::fabs(d) < bestX) bestX = std::fabs(d), dx = d;
    };
    tryY(kGroundTop);
    // Distances are measured from the unsnapped place, so the order of x and y does not matter.
    for (int j = 0; j < static_cast<int>(level_.pieces.size()); ++j) {
        if (j == piece) continue;
        const eng::Vec2 o = level_.pieces[static_cast<size_t>(j)].at;
        const eng::Vec2 oh = halfExtent(j);
        if (overlap(at.x - half.x, at.x + half.x, o.x - oh.x, o.x + oh.x)) tryY(o.y + oh.y);
        if (overlap(at.y - half.y, at.y + half.y, o.y - oh.y, o.y + oh.y)) {
            tryX((o.x - oh.x) - (at.x + half.x));  // against its left side
            tryX((o.x + oh.x) - (at.x - half.x));  // against its right side
        }
        // on top of it: centred on it
        if (std::fabs((at.y - half.y) - (o.y + oh.y)) <= kSnap) tryX(o.x - at.x);
    }
    eng::Vec2 out = at;
    if (bestY <= kSnap) out.y += dy;
    if (bestX <= kSnap) out.x += dx;
    // The loader takes a centre on the screen only.
    out.x = std::clamp(out.x, 0.f, rules::kDesignWidth);
    out.y = std::clamp(out.y, 0.f, rules::kDesignHeight);
    return {levels::to_tenth(out.x), levels::to_tenth(out.y)};
}

// Must run before the level is changed. Past kMostUndo the oldest copy goes, and redo is cleared
// because its copies no longer follow from this level.
void EditorModel::remember() {
    undo_.push_back(level_);
    if (undo_.size() > kMostUndo) undo_.erase(undo_.begin());
    redo_.clear();
}

void EditorModel::beginChange() { remember(); }

int EditorModel::add(const std::string& kind, eng::Vec2 at) {
    if (static_cast<int>(level_.pieces.size()) >= levels::made_limits::kMostPieces) return kNone;
    const int sizes = palette_->sizes(kind);
    const levels::PaletteItem* it = palette_->item(kind, (sizes - 1) / 2, false);
    if (!it) return kNone;
    remember();
    // The piece goes in before its place is known, since snapped() reads its size through the
    // index and skips that index as a neighbour.
    level_.pieces.push_back({it->image, {}, 0.f});
    const int n = static_cast<int>(level_.pieces.size()) - 1;
    level_.pieces.back().at = snapped(n, at);
    selected_ = n;
    return n;
}

void EditorModel::moveTo(int piece, eng::Vec2 at) {
    if (piece == kChick) {
        level_.chick = snapped(kChick, at);
        return;
    }
    if (!item(piece)) return;
    level_.pieces[static_cast<size_t>(piece)].at = snapped(piece, at);
}

void EditorModel::turnTo(int piece, float degrees) {
    if (!item(piece)) return;
    level_.pieces[static_cast<size_t>(piece)].turn = wrapTurn(degrees);
}

bool EditorModel::turnBy(int piece, float degrees) {
    if (!item(piece)) return false;
    remember();
    turnTo(piece, level_.pieces[static_cast<size_t>(piece)].turn + degrees);
    return true;
}

bool EditorModel::resize(int piece, int step) {
    const levels::PaletteItem* it = item(piece);
    if (!it) return false;
    const levels::PaletteItem* to = palette_->item(it->kind, palette_->sizeIndex(*it) + step, it->fixed);
    if (!to) return false;
    remember();
    levels::MadePiece& m = level_.pieces[static_cast<size_t>(piece)];
    // It grows or shrinks about its bottom, so that it stays on what holds it.
    const float bottom = m.at.y - halfExtent(piece).y;
    // The new picture changes halfExtent(), so the bottom was taken first: a half height of 20 at
    // y = 156 has its bottom at 136, and growing to 30 moves the centre to 166.
    m.image = to->image;
    m.at.y = bottom + halfExtent(piece).y;
    m.at = {levels::to_tenth(m.at.x), levels::to_tenth(std::min(m.at.y, rules::kDesignHeight))};
    return true;
}

bool EditorModel::isFixed(int piece) const {
    const levels::PaletteItem* it = item(piece);
    return it && it->fixed;
}

bool EditorModel::setFixed(int piece, bool fixed) {
    const levels::PaletteItem* it = item(piece);
    if (!it || it->fixed == fixed) return false;
    const levels::PaletteItem* twin = palette_->item(it->kind, palette_->sizeIndex(*it), fixed);
    if (!twin) return false;
    remember();
    level_.pieces[static_cast<size_t>(piece)].image = twin->image;
    return true;
}

bool EditorModel::remove(int piece) {
    if (!item(piece)) return false;
    remember();
    level_.pieces.erase(level_.pieces.begin() + piece);
    // Later pieces have moved down by one index, so the old selection would name another piece.
    selected_ = kNone;
    return true;
}

void EditorModel::nextBackdrop() {
    remember();
    level_.backdrop = (level_.backdrop + 1) % static_cast<int>(palette_->backdrops.size());
}

bool EditorModel::undo() {
    if (undo_.empty()) return false;
    redo_.push_back(level_);
    level_ = undo_.back();
    undo_.pop_back();
    // The selection is not part of the copies; only an index past the restored list is dropped.
    if (selected_ >= static_cast<int>(level_.pieces.size())) selected_ = kNone;
    return true;
}

bool EditorModel::redo() {
    if (redo_.empty()) return false;
    // Pushed directly, as remember() would clear the redo copies still to come.
    undo_.push_back(level_);
    level_ = redo_.back();
    redo_.pop_back();
    if (selected_ >= static_cast<int>(level_.pieces.size())) selected_ = kNone;
    return true;
}

}  // namespace perch::editor
