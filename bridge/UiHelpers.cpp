#include "bridge/UiHelpers.h"

#include <SDL.h>

#include "engine/render/Sprite.h"

void SetSpriteGray(engine::Node* node, int gray) {
    if (auto* sprite = dynamic_cast<engine::Sprite*>(node)) sprite->setGray(gray != 0);
}

void CloseIME() {
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_IsTextInputActive()) SDL_StopTextInput();
}

std::string GetParseString() {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || !SDL_HasClipboardText()) return {};
    char* text = SDL_GetClipboardText();
    if (text == nullptr) return {};
    std::string result(text);
    SDL_free(text);
    return result;
}
