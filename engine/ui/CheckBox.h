#pragma once
// A check box (also the tab of a tab bar): a background image and a cross image shown when
// selected. A click toggles it and reports the new state; setSelected changes it quietly.
#include <functional>
#include <string>

#include "engine/render/Sprite.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

enum class CheckBoxEventType { Selected, Unselected };

class CheckBox : public Widget {
public:
    using Ptr = std::shared_ptr<CheckBox>;
    using EventCallback = std::function<void(CheckBox& sender, CheckBoxEventType type)>;

    CheckBox();
    static Ptr create(const std::string& background, const std::string& cross);

    void loadTextures(const std::string& background, const std::string& cross);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    void addEventListener(EventCallback callback) { eventCallback_ = std::move(callback); }
    void setEnabled(bool enabled) override;

protected:
    void onTouchEnded(const Touch& touch) override;

private:
    void refresh();
    Sprite::Ptr background_, cross_;
    bool selected_ = false;
    EventCallback eventCallback_;
};

}  // namespace engine::ui
