/*
 * Sends typed text and backspace to the field that has the focus, and starts and stops SDL's text
 * input along with it. The focus is a plain pointer that owns nothing, so a field must call
 * forget() before it dies.
 */
#include "engine/ui/TextInput.h"

#include <SDL.h>

#include "engine/ui/TextField.h"

namespace engine::ui {

TextInput& TextInput::instance() {
    static TextInput input;
    return input;
}

void TextInput::attach(TextField* field) {
    if (focused_ == field) return;
    // The old field hears onDetached() before the new one hears onAttached().
    if (focused_) closeKeyboard();
    focused_ = field;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StartTextInput();
    field->onAttached();
}

void TextInput::detach(TextField* field) {
    if (focused_ == field && field) closeKeyboard();
}

void TextInput::closeKeyboard() {
    TextField* field = focused_;
    // Cleared before the callback, so onDetached() already finds the field unfocused.
    focused_ = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
    if (field) field->onDetached();
}

void TextInput::forget(TextField* field) {
    if (focused_ != field || !field) return;
    focused_ = nullptr;
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_StopTextInput();
}

void TextInput::insertText(std::string_view utf8) {
    if (focused_) focused_->insertText(utf8);
}

void TextInput::deleteBackward() {
    if (focused_) focused_->deleteBackward();
}

}  // namespace engine::ui
