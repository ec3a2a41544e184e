#pragma once
// The visible area of the design surface. The engine's visible origin and size are read on first
// use and kept until InitVisibleRectUnit; every call returns a fresh value that the caller may
// change.

#include "engine/Geometry.h"

class VisibleRect {
public:
    static engine::Rect getVisibleRect();
    static engine::Size getSize();
    static engine::Vec2 left();
    static engine::Vec2 right();
    static engine::Vec2 top();
    static engine::Vec2 bottom();
    static engine::Vec2 center();
    static engine::Vec2 leftTop();
    static engine::Vec2 rightTop();
    static engine::Vec2 leftBottom();
    static engine::Vec2 rightBottom();
};

// Forgets the cached area, so that the next use reads the engine's again.
void InitVisibleRectUnit();
