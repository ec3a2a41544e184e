#pragma once
// The on-screen keyboard and the text field it types into. At most one field has the focus;
// the window back end feeds SDL's text input (UTF-8), backspace and return here, and tests
// call the same functions.
#include <string_view>

namespace engine::ui {

class TextField;

class TextInput {
public:
    static TextInput& instance();

    // Gives the field the focus and shows the keyboard (SDL text input).
    void attach(TextField* field);
    // Takes the focus from the field if it has it, hiding the keyboard.
    void detach(TextField* field);
    // Hides the keyboard, whichever field had the focus.
    void closeKeyboard();
    // A field that is being destroyed: drops the focus without calling the field back.
    void forget(TextField* field);
    TextField* focused() const { return focused_; }
    bool isKeyboardShown() const { return focused_ != nullptr; }

    void insertText(std::string_view utf8);
    void deleteBackward();
    // The return key: ends the input.
    void submit() { closeKeyboard(); }

private:
    TextInput() = default;
    TextField* focused_ = nullptr;
};

}  // namespace engine::ui
