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

// Puts r into the list, where it swallows every rectangle it overlaps and
// what it then overlaps in turn, so the list stays disjoint.
void DamageRegion::insert(PixelRect r) {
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
}

void DamageRegion::add(PixelRect r) {
    if (whole_) return;
    r = r.clipped(bounds_);
    if (r.empty()) return;
    insert(r);
    // Too many: the two whose rectangle around both adds the least area
    // become that rectangle (scattered debris stays a few small areas).
    while (rects_.size() > maxRects_) {
        size_t a = 0, b = 1;
        long long best = -1;
        for (size_t i = 0; i < rects_.size(); ++i)
            for (size_t j = i + 1; j < rects_.size(); ++j) {
                const long long grown =
                    rects_[i].united(rects_[j]).area() - rects_[i].area() - rects_[j].area();
                if (best < 0 || grown < best) {
                    best = grown;
                    a = i;
                    b = j;
                }
            }
        const PixelRect both = rects_[a].united(rects_[b]);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(b));
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(a));
        insert(both);
    }
    long long covered = 0;
    for (const PixelRect& k : rects_) covered += k.area();
    if (covered * 10 >= bounds_.area() * 6) addAll();
}

}  // namespace eng
