#pragma once
// A button with normal, pressed and disabled images and an optional title. A click is a
// release over the button of a press that never left it. A disabled button takes no touches
// and is drawn dimmed to colour (80, 80, 80) (its disabled image if it has one, else its
// normal image). With the pressed action enabled, the button grows slightly while pressed.
#include <string>

#include "engine/render/Sprite.h"
#include "engine/text/Label.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

class Button : public Widget {
public:
    using Ptr = std::shared_ptr<Button>;
    static constexpr Color3B kDisabledColor{80, 80, 80};
    static constexpr float kPressedZoom = 1.1f;

    Button();
    // Empty pressed or disabled names: the normal image stands in.
    static Ptr create(const std::string& normal, const std::string& pressed = "",
                      const std::string& disabled = "");

    void loadTextures(const std::string& normal, const std::string& pressed = "",
                      const std::string& disabled = "");
    void loadTextureNormal(const std::string& name);
    void loadTexturePressed(const std::string& name);
    void loadTextureDisabled(const std::string& name);

    void setEnabled(bool enabled) override;
    void setPressedActionEnabled(bool enabled) { zoomOnPress_ = enabled; }
    bool isPressedActionEnabled() const { return zoomOnPress_; }

    void setTitleText(const std::string& text);
    std::string titleText() const { return title_ ? title_->string() : std::string(); }
    void setTitleFontSize(int size);
    void setTitleColor(Color3B color);

    void setContentSize(Size size) override;
    // The image shown now.
    Sprite* virtualRenderer() const;
    Sprite* normalRenderer() const { return normal_.get(); }

protected:
    void onPressStateChanged() override;

private:
    void refreshLook();
    void layout();
    Label& title();

    Sprite::Ptr normal_, pressed_, disabled_;
    bool hasPressed_ = false, hasDisabled_ = false;
    bool zoomOnPress_ = false;
    bool sizeFromImage_ = true;
    Label::Ptr title_;
};

}  // namespace engine::ui
