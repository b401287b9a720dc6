#include "engine/platform/damage.h"

#include <algorithm>

namespace eng {

PixelRect PixelRect::united(const PixelRect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PixelRect PixelRect::clipped(const PixelRect& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

DamageRegion::DamageRegion(PixelRect bounds, size_t maxRects)
    : bounds_(bounds), maxRects_(std::max<size_t>(1, maxRects)) {}

void DamageRegion::addAll() {
    whole_ = true;
    rects_.assign(1, bounds_);
    if (bounds_.empty()) rects_.clear();
}

void DamageRegion::add(PixelRect r) {
    if (whole_) return;
    r = r.clipped(bounds_);
    if (r.empty()) return;
    // A new rectangle swallows every one it overlaps, and what it then
    // overlaps in turn, so the list stays disjoint.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t k = 0; k < rects_.size(); ++k) {
            if (!rects_[k].overlaps(r)) continue;
            r = r.united(rects_[k]);
            rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(k));
            merged = true;
            break;
        }
    }
    rects_.push_back(r);
    if (rects_.size() > maxRects_) {
        PixelRect all;
        for (const PixelRect& k : rects_) all = all.united(k);
        rects_.assign(1, all);
    }
    long long covered = 0;
    for (const PixelRect& k : rects_) covered += k.area();
    if (covered * 10 >= bounds_.area() * 6) addAll();
}

}  // namespace eng
