#pragma once
// Taps the client tests make through the director's touch dispatcher.

#include "engine/Director.h"
#include "engine/Geometry.h"
#include "engine/Node.h"
#include "engine/TouchDispatcher.h"

// A touch pressed and released at a point of the screen.
inline void TapAt(engine::Vec2 world) {
    auto& touches = engine::Director::instance().touchDispatcher();
    touches.touchBegan(1, world);
    touches.touchEnded(1, world);
}

// A touch pressed and released at the middle of node.
inline void TapCentre(const engine::Node& node) {
    const engine::Size size = node.contentSize();
    TapAt(node.convertToWorldSpace({size.width / 2, size.height / 2}));
}
