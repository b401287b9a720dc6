// Which parts of a picture must be drawn again. A renderer whose target
// keeps its pixels from one frame to the next (the page's canvas) compares
// the quads it is given with the last frame's and draws again only where
// they differ: a resting pile under a drifting cloud costs the cloud's
// rectangle, not the whole screen.
#pragma once

#include <cstddef>
#include <vector>

namespace eng {

// Pixels x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
    long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
    bool overlaps(const PixelRect& o) const {
        return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
    }
    PixelRect united(const PixelRect& o) const;
    PixelRect clipped(const PixelRect& o) const;
    bool operator==(const PixelRect& o) const {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
};

// A few rectangles that together cover every rectangle added to them, inside
// `bounds`. Overlapping ones are merged; past `maxRects` the two nearest
// (whose rectangle around both adds the least area) are merged, and once
// they cover most of the bounds they become the whole of it (a few areas
// draw faster than many small ones, and the whole fastest of all when
// little would be left out).
class DamageRegion {
public:
    explicit DamageRegion(PixelRect bounds, size_t maxRects = 8);

    void add(PixelRect r);
    void addAll();
    bool empty() const { return rects_.empty(); }
    bool whole() const { return whole_; }
    const std::vector<PixelRect>& rects() const { return rects_; }

private:
    void insert(PixelRect r);

    PixelRect bounds_;
    size_t maxRects_;
    bool whole_ = false;
    std::vector<PixelRect> rects_;
};

// Adds to `region` the boxes of the quads that differ between two frames:
// quads are compared in drawing order, and after a quad that was added or
// taken away (a new particle, a piece removed) the two lists are matched up
// again within `window` quads, so that everything drawn after it does not
// count as changed. A Quad has operator== (same look, same place) and
// box() (the pixels it may touch).
template <class Quad>
void addChanges(const std::vector<Quad>& before, const std::vector<Quad>& now,
                DamageRegion& region, size_t window = 32) {
    size_t i = 0, j = 0;
    while (i < before.size() && j < now.size()) {
        if (before[i] == now[j]) {
            ++i;
            ++j;
            continue;
        }
        size_t added = 0, removed = 0;
        for (size_t k = 1; k <= window && !added && !removed; ++k) {
            if (j + k < now.size() && before[i] == now[j + k]) added = k;
            else if (i + k < before.size() && before[i + k] == now[j]) removed = k;
        }
        if (added) {
            for (size_t k = 0; k < added; ++k) region.add(now[j + k].box());
            j += added;
        } else if (removed) {
            for (size_t k = 0; k < removed; ++k) region.add(before[i + k].box());
            i += removed;
        } else {
            region.add(before[i++].box());
            region.add(now[j++].box());
        }
    }
    for (; i < before.size(); ++i) region.add(before[i].box());
    for (; j < now.size(); ++j) region.add(now[j].box());
}

}  // namespace eng
