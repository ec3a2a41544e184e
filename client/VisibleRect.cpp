/*
 * Serves the corners, edge midpoints and centre of the engine's visible area from one cached
 * rectangle. Each accessor goes through Cached, which asks the Director on first use and then
 * keeps the answer. A later change of the visible area is therefore not noticed until
 * InitVisibleRectUnit clears the cache.
 */
#include "client/VisibleRect.h"

#include "engine/Director.h"

namespace {

engine::Rect s_visibleRect;

// Reads the engine's visible area while the cached size is still 0 x 0.
const engine::Rect& Cached() {
    // A size of 0 x 0 doubles as "not read yet", so an empty answer from the Director is asked for
    // again on the next call.
    if (s_visibleRect.size.width == 0.0f && s_visibleRect.size.height == 0.0f) {
        s_visibleRect = engine::Director::instance().visibleRect();
    }
    return s_visibleRect;
}

}  // namespace

engine::Rect VisibleRect::getVisibleRect() {
    return Cached();
}
engine::Size VisibleRect::getSize() {
    return Cached().size;
}

engine::Vec2 VisibleRect::left() {
    const engine::Rect& r = Cached();
    return {r.minX(), r.midY()};
}
engine::Vec2 VisibleRect::right() {
    const engine::Rect& r = Cached();
    return {r.maxX(), r.midY()};
}
engine::Vec2 VisibleRect::top() {
    const engine::Rect& r = Cached();
    return {r.midX(), r.maxY()};
}
engine::Vec2 VisibleRect::bottom() {
    const engine::Rect& r = Cached();
    return {r.midX(), r.minY()};
}
engine::Vec2 VisibleRect::center() {
    const engine::Rect& r = Cached();
    return {r.midX(), r.midY()};
}
engine::Vec2 VisibleRect::leftTop() {
    const engine::Rect& r = Cached();
    return {r.minX(), r.maxY()};
}
engine::Vec2 VisibleRect::rightTop() {
    const engine::Rect& r = Cached();
    return {r.maxX(), r.maxY()};
}
engine::Vec2 VisibleRect::leftBottom() {
    return Cached().origin;
}
engine::Vec2 VisibleRect::rightBottom() {
    const engine::Rect& r = Cached();
    return {r.maxX(), r.minY()};
}

void InitVisibleRectUnit() {
    s_visibleRect = {};
}
