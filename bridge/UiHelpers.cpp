/*
 * Greys the image inside a widget, found by the node's run-time type, and wraps keyboard, edit box
 * and clipboard calls for the screens.
 */
#include "bridge/UiHelpers.h"

#include <SDL.h>

#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/TextInput.h"

namespace {

// The image that draws a widget: the sprite itself, or the one inside an image or a button.
engine::Sprite* DrawableImage(engine::Node* node) {
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) return sprite;
    if (auto* image = dynamic_cast<engine::ui::ImageView*>(node)) return image->virtualRenderer();
    if (auto* button = dynamic_cast<engine::ui::Button*>(node)) return button->virtualRenderer();
    return nullptr;
}

}  // namespace

void SetSpriteGray(engine::Node* node, int gray) {
    if (engine::Sprite* sprite = DrawableImage(node)) sprite->setGray(gray != 0);
}

void CloseIME() {
    engine::ui::TextInput::instance().closeKeyboard();
}

void SetEditBoxTouchPriority(engine::ui::EditBox* editBox, int priority) {
    if (editBox != nullptr) editBox->setTouchPriority(priority);
}

std::string GetParseString() {
    // SDL's clipboard needs its video subsystem, so without it the answer is empty.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return {};
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return {};
    std::string result(text);
    // SDL hands over a buffer the caller must release with SDL_free, hence the copy made first.
    SDL_free(text);
    return result;
}
