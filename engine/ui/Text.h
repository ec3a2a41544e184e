#pragma once
// A text widget: a Label with the widget behaviour (tags, touches when enabled).
#include <string>

#include "engine/text/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Text : public Widget {
public:
    using Ptr = std::shared_ptr<Text>;

    Text();
    static Ptr create(const std::string& text = "", int fontSize = 20);

    const std::string& string() const { return label_->string(); }
    void setString(const std::string& text);
    int fontSize() const { return label_->fontSize(); }
    void setFontSize(int size);
    // A box to wrap and align in; a zero size means the text's own size.
    void setTextAreaSize(Size size);
    void setTextHorizontalAlignment(TextHAlign align);
    void setTextVerticalAlignment(TextVAlign align);
    void setTextColor(Color3B color) { label_->setColor(color); }
    Color3B textColor() const { return label_->color(); }
    Label* virtualRenderer() const { return label_.get(); }

private:
    void fit();
    Label::Ptr label_;
};

}  // namespace engine::ui
