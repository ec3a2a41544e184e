/*
 * Keeps the entered text in text_ and draws it, or the placeholder, through one child label.
 * Setters that change the label's look store their value and end in refresh(), which rebuilds the
 * label from the stored state. Typed input arrives from TextInput, passes through limited() and is
 * reported to the listener only if the text changed. The focus itself is held by TextInput; the
 * field asks for it on a click and gives it up on leaving the stage.
 */
#include "engine/ui/TextField.h"

#include "engine/text/TextLayout.h"
#include "engine/ui/TextInput.h"

namespace engine::ui {

TextField::TextField() : label_(Label::create()) {
    Node::setTouchEnabled(true);
    addChild(label_, -1);
}

TextField::~TextField() {
    // forget() rather than detach(), because detach() would call onDetached() and so run the
    // listener on a field already being destroyed.
    TextInput::instance().forget(this);
}

TextField::Ptr TextField::create(const std::string& placeholder, int fontSize, Size size) {
    auto field = make<TextField>();
    field->label_->setFontSize(fontSize);
    // Without a full size the field keeps growing and shrinking with its label, as
    // setContentSize() would fix its box.
    if (size.width > 0 && size.height > 0) field->setContentSize(size);
    field->setPlaceholder(placeholder);
    return field;
}

std::string TextField::limited(std::string text) const {
    // Line breaks go before the cut, so they use up none of the limit: a one-line field limited to
    // 3 turns "a\nbcd" into "abc".
    if (oneLine_) std::erase_if(text, [](char c) { return c == '\n' || c == '\r'; });
    if (limitEnabled_ && maxLength_ > 0) return std::string(Utf8Prefix(text, maxLength_));
    return text;
}

void TextField::setString(const std::string& text) {
    text_ = limited(text);
    refresh();
}

void TextField::setPlaceholder(const std::string& text) {
    placeholder_ = text;
    refresh();
}

void TextField::setPlaceholderColor(Color3B color) {
    placeholderColor_ = color;
    refresh();
}

void TextField::setTextColor(Color3B color) {
    textColor_ = color;
    refresh();
}

void TextField::setFontSize(int size) {
    label_->setFontSize(size);
    refresh();
}

void TextField::setMaxLength(std::size_t characters) {
    maxLength_ = characters;
    text_ = limited(text_);
    refresh();
}

void TextField::setPasswordEnabled(bool enabled) {
    password_ = enabled;
    refresh();
}

void TextField::setContentSize(Size size) {
    fixedSize_ = true;
    Widget::setContentSize(size);
    refresh();
}

void TextField::setTextHorizontalAlignment(TextHAlign align) {
    label_->setHorizontalAlignment(align);
    refresh();
}

void TextField::refresh() {
    bool empty = text_.empty();
    std::string shown = empty ? placeholder_ : text_;
    // One star per character, not per byte; the placeholder is never masked.
    if (!empty && password_) shown = std::string(Utf8Length(text_), '*');
    label_->setColor(empty ? placeholderColor_ : textColor_);
    if (fixedSize_) {
        Size own = contentSize();
        // A zero size lets one line keep its natural width, which the alignment below subtracts
        // from the box.
        label_->setDimensions(oneLine_ ? Size(0, 0) : own);
        label_->setString(shown);
        // One line: centred vertically, at the left (or as aligned) of the box.
        if (oneLine_) {
            Size text = label_->contentSize();
            // With a box 200 wide, text 80 wide and padding 10, x is 10 at the left, 60 centred
            // and 110 at the right.
            float x = padding_;
            if (label_->horizontalAlignment() == TextHAlign::Center)
                x = (own.width - text.width) / 2;
            if (label_->horizontalAlignment() == TextHAlign::Right)
                x = own.width - text.width - padding_;
            label_->setPosition(x, (own.height - text.height) / 2);
        } else {
            label_->setPosition(0, 0);
        }
    } else {
        label_->setString(shown);
        label_->setPosition(0, 0);
        // The base version is called because this class's override would set fixedSize_ and enter
        // refresh() again.
        Widget::setContentSize(label_->contentSize());
    }
}

void TextField::setTextPadding(float padding) {
    padding_ = padding;
    refresh();
}

bool TextField::isAttached() const {
    return TextInput::instance().focused() == this;
}
void TextField::attachWithIME() {
    TextInput::instance().attach(this);
}
void TextField::detachWithIME() {
    TextInput::instance().detach(this);
}

void TextField::onAttached() {
    notify(TextFieldEventType::Attach);
}
void TextField::onDetached() {
    notify(TextFieldEventType::Detach);
}

void TextField::notify(TextFieldEventType type) {
    if (eventCallback_) eventCallback_(*this, type);
}

void TextField::insertText(std::string_view utf8) {
    std::string before = text_;
    text_ = limited(text_ + std::string(utf8));
    // Input that the limit or the line break filter swallows whole raises no Insert event.
    if (text_ == before) return;
    refresh();
    notify(TextFieldEventType::Insert);
}

void TextField::deleteBackward() {
    if (text_.empty()) return;
    auto chars = SplitUtf8(text_);
    // Drops all the bytes of the last character, so a multi-byte one is never left half deleted.
    text_.resize(text_.size() - chars.back().size());
    refresh();
    notify(TextFieldEventType::Delete);
}

void TextField::onTouchEnded(const Touch& touch) {
    // Read before the base handler runs, since that clears the highlight; self then keeps the
    // field alive for attachWithIME() if a callback releases it.
    bool click = isHighlighted() && isEnabled() && hitTest(touch.location);
    auto self = shared_from_this();
    Widget::onTouchEnded(touch);
    if (click) attachWithIME();
}

void TextField::onExit() {
    detachWithIME();
    Widget::onExit();
}

}  // namespace engine::ui
