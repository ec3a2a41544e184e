/*
 * Supplies the pieces a challenge screen is put together from, each added to the parent passed in
 * under a name. The title, texts and buttons also get a tag by which later code can find them. No
 * state is kept here between calls.
 */
#include "client/GameScene/ModeScreen.h"

#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

void AddModeScreenFrame(engine::Node& screen, const std::string& folder, int titleTag) {
    auto back = engine::Sprite::create(folder + "/back.png");
    back->setName("back");
    back->setAnchorPoint({0.5f, 0.0f});
    back->setPosition(VisibleRect::bottom() + engine::Vec2{0.0f, BOTTOMMENU_HEIGHT});
    // Order -1 keeps the backdrop behind the children added at order 0, whichever is added first.
    screen.addChild(back, -1);
    auto title = engine::Sprite::create(folder + "/titleBar.png");
    title->setName("title");
    title->setAnchorPoint({0.5f, 1.0f});
    title->setPosition(VisibleRect::top());
    screen.addChild(title, 0, titleTag);
}

std::shared_ptr<engine::ui::Text> AddModeText(engine::Node& parent, int tag, const char* name,
                                              engine::Vec2 position, int fontSize,
                                              engine::Vec2 anchor) {
    auto text = CreateNamedText("", name, fontSize, anchor, position);
    parent.addChild(text, 0, tag);
    return text;
}

std::shared_ptr<engine::ui::Button> AddModeButton(engine::Node& parent, int tag, const char* name,
                                                  const std::string& image, engine::Vec2 position,
                                                  std::function<void()> onClick) {
    auto button = engine::ui::Button::create(image);
    button->setName(name);
    button->setAnchorPoint({0.5f, 0.5f});
    button->setPosition(position);
    // The listener owns the callback, so what onClick captures must stay valid as long as the
    // button can be clicked. onClick must hold a callable, since it is called without a test.
    button->addClickEventListener(
        [onClick = std::move(onClick)](engine::ui::Widget&) { onClick(); });
    parent.addChild(button, 0, tag);
    return button;
}
