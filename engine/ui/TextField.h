#pragma once
// A text field: shows its text, or a placeholder while empty; a tap gives it the keyboard.
// The length limit counts characters (code points), not bytes; typed text beyond the limit is
// cut at a character boundary. One-line fields drop line breaks.
#include <functional>
#include <string>

#include "engine/text/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

enum class TextFieldEventType { Attach, Detach, Insert, Delete };

class TextField : public Widget {
public:
    using Ptr = std::shared_ptr<TextField>;
    using EventCallback = std::function<void(TextField& sender, TextFieldEventType type)>;

    TextField();
    ~TextField() override;
    static Ptr create(const std::string& placeholder = "", int fontSize = 20, Size size = {});

    const std::string& string() const { return text_; }
    // Sets the text (cut to the limit).
    void setString(const std::string& text);
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(const std::string& text);
    void setPlaceholderColor(Color3B color);
    void setTextColor(Color3B color);
    void setFontSize(int size);
    // 0: no limit.
    void setMaxLength(std::size_t characters);
    std::size_t maxLength() const { return maxLength_; }
    void setMaxLengthEnabled(bool enabled) { limitEnabled_ = enabled; }
    void setOneLine(bool oneLine) { oneLine_ = oneLine; }
    void setPasswordEnabled(bool enabled);
    void setContentSize(Size size) override;
    void setTextHorizontalAlignment(TextHAlign align);
    // Space between a one-line field's edge and its text.
    void setTextPadding(float padding);

    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }
    bool isAttached() const;
    void attachWithIME();
    void detachWithIME();

    // Keyboard input (through TextInput).
    void insertText(std::string_view utf8);
    void deleteBackward();
    virtual void onAttached();
    virtual void onDetached();

    void onExit() override;

protected:
    void onTouchEnded(const Touch& touch) override;
    void refresh();
    Label& label() { return *label_; }

private:
    std::string limited(std::string text) const;
    void notify(TextFieldEventType type);

    Label::Ptr label_;
    std::string text_;
    std::string placeholder_;
    Color3B textColor_ = Color3B::white();
    Color3B placeholderColor_{160, 160, 160};
    std::size_t maxLength_ = 0;
    bool limitEnabled_ = true;
    bool oneLine_ = false;
    bool password_ = false;
    bool fixedSize_ = false;
    float padding_ = 0;
    EventCallback eventCallback_;
};

}  // namespace engine::ui
