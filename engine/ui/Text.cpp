/*
 * Wraps a label as a widget whose size follows the label's. Each setter changes the label first
 * and then calls fit(), which copies the resulting size.
 */
#include "engine/ui/Text.h"

namespace engine::ui {

Text::Text() : label_(Label::create()) {
    addChild(label_, -1);
}

Text::Ptr Text::create(const std::string& text, int fontSize) {
    auto t = make<Text>();
    // Set directly on the label, since setString below does the fitting for both.
    t->label_->setFontSize(fontSize);
    t->setString(text);
    return t;
}

void Text::setString(const std::string& text) {
    label_->setString(text);
    fit();
}

void Text::setFontSize(int size) {
    label_->setFontSize(size);
    fit();
}

void Text::setTextAreaSize(Size size) {
    label_->setDimensions(size);
    fit();
}

void Text::setTextHorizontalAlignment(TextHAlign align) {
    label_->setHorizontalAlignment(align);
    fit();
}

void Text::setTextVerticalAlignment(TextVAlign align) {
    label_->setVerticalAlignment(align);
    fit();
}

void Text::fit() {
    Widget::setContentSize(label_->contentSize());
}

}  // namespace engine::ui
