/*
 * Draws a colour and then an image behind a widget's children, and can wrap the whole visit in a
 * clip rectangle. The colour and the image are independent, so either may be absent.
 */
#include "engine/ui/Panel.h"

#include "engine/Log.h"
#include "engine/render/Renderer.h"

namespace engine::ui {

Panel::Ptr Panel::create(Size size) {
    auto panel = make<Panel>();
    panel->setContentSize(size);
    return panel;
}

void Panel::setBackGroundImage(const std::string& imageName) {
    backgroundName_ = imageName;
    // The old frame is dropped before the lookup, so an unknown name leaves no image, though
    // backGroundImage() still returns that name.
    background_ = {};
    changedLook();
    if (imageName.empty()) return;
    if (auto frame = SpriteFrameCache::instance().spriteFrame(imageName))
        background_ = *frame;
    else
        Log("Panel, image not found, " + imageName);
}

// Edges count as inside, and the answer does not depend on whether clipping is enabled.
bool Panel::clipsPointIn(Vec2 worldPoint) const {
    Vec2 local = convertToNodeSpace(worldPoint);
    Size s = contentSize();
    return local.x >= 0 && local.y >= 0 && local.x <= s.width && local.y <= s.height;
}

void Panel::draw(Renderer& renderer, const AffineTransform& world) {
    Color3B c = displayedColor();
    std::uint8_t opacity = displayedOpacity();
    if (backgroundColor_) {
        Color4B bg = *backgroundColor_;
        // The colour's own alpha is scaled by the displayed opacity: 200 at opacity 128 gives 100.
        bg.a = static_cast<std::uint8_t>(bg.a * opacity / 255);
        renderer.drawSolid(world, contentSize(), bg);
    }
    if (background_.texture)
        renderer.drawTexture(*background_.texture, background_.rect, world, contentSize(),
                             Color4B(c, opacity));
}

void Panel::visit(Renderer& renderer, const AffineTransform& parentWorld) {
    if (!clipping_ || !isVisible()) {
        Widget::visit(renderer, parentWorld);
        return;
    }
    // Clipping follows the panel's axis-aligned world rectangle.
    AffineTransform world = parentWorld * nodeToParentTransform();
    // Each push needs its pop after the visit, or the clip would stay on for whatever is drawn
    // next.
    renderer.pushClip(world.apply(Rect(Vec2{}, contentSize())));
    Widget::visit(renderer, parentWorld);
    renderer.popClip();
}

}  // namespace engine::ui
