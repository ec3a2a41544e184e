#pragma once
// A one-line input box on a background image, typed into with the on-screen keyboard.
// Its touch priority can be raised above popups (setTouchPriority), so that a box in a
// popup's chat bar gets its touches first.
#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/TextField.h"

namespace engine::ui {

class EditBox : public TextField {
public:
    using Ptr = std::shared_ptr<EditBox>;
    static constexpr float kPadding = 8.0f;

    EditBox();
    static Ptr create(Size size, const std::string& backgroundImage = "", int fontSize = 24);

    void setBackgroundImage(const std::string& imageName);
    void setContentSize(Size size) override;

private:
    void layoutBackground();
    Sprite::Ptr background_;
};

}  // namespace engine::ui
