/*
 * Builds a modal sheet from engine nodes, hangs it on the running scene and remembers it by a weak
 * pointer. The scene's node tree keeps the sheet alive, and it counts as shown only while it has a
 * parent. An option button closes the sheet first and then runs its action, which may therefore
 * show another sheet at once. Options and the cancel button come from the same row builder, and
 * the panel's height grows with their number.
 */
#include "bridge/TarvoSheet.h"

#include <algorithm>
#include <memory>

#include "engine/Director.h"
#include "engine/Layer.h"
#include "engine/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"

namespace {

// Ahead of the game's popups, which take touches at the menu priority.
constexpr int kSheetTouchPriority = engine::kMenuTouchPriority - 64;
constexpr float kPanelWidth = 600.0f;
constexpr float kRowWidth = 560.0f;
constexpr float kRowHeight = 76.0f;
constexpr float kRowGap = 14.0f;
constexpr float kTitleHeight = 80.0f;
constexpr float kMargin = 20.0f;
constexpr int kTitleFontSize = 28;
constexpr int kOptionFontSize = 24;
constexpr engine::Color4B kPanelColour{246, 244, 240, 255};
constexpr engine::Color3B kTitleColour{40, 40, 48};
constexpr engine::Color3B kOptionFill{255, 255, 255};
constexpr engine::Color3B kOptionText{20, 90, 200};
constexpr engine::Color3B kCancelFill{226, 224, 220};
constexpr engine::Color3B kCancelText{60, 60, 68};

// Weak, so that this static does not keep a sheet alive once its scene has let go of it.
std::weak_ptr<engine::Layer> s_sheet;

std::shared_ptr<engine::Layer> Shown() {
    auto sheet = s_sheet.lock();
    // A live pointer is not enough: a click callback holds a removed sheet until it returns, and
    // that sheet has no parent any more.
    return sheet && sheet->parent() ? sheet : nullptr;
}

std::shared_ptr<engine::ui::Button> MakeRow(const std::string& name, const std::string& text,
                                            engine::Color3B fill, engine::Color3B textColour) {
    auto row = engine::ui::Button::create("empty.png");
    row->setName(name);
    row->setContentSize({kRowWidth, kRowHeight});
    row->setColor(fill);
    row->setPressedActionEnabled(false);
    row->setTitleText(text);
    row->setTitleFontSize(kOptionFontSize);
    row->setTitleColor(textColour);
    row->setTouchPriority(kSheetTouchPriority);
    row->setAnchorPoint({0.5f, 0.0f});
    return row;
}

}  // namespace

bool ShowTarvoSheet(const std::string& title, std::vector<TarvoSheetOption> options,
                    const std::string& cancelText) {
    engine::Director& director = engine::Director::instance();
    engine::Scene* scene = director.runningScene();
    // Refusing a second sheet keeps s_sheet valid for the one on screen; overwriting it would
    // leave the first with no way to be closed from here.
    if (!scene || Shown()) return false;

    auto sheet = engine::Layer::create();
    sheet->setName("TarvoSheet");
    const engine::Vec2 origin = director.visibleOrigin();
    const engine::Size visible = director.visibleSize();

    auto backdrop = engine::ui::ImageView::create("empty.png");
    backdrop->setName("backdrop");
    backdrop->setAnchorPoint({0.0f, 0.0f});
    backdrop->setPosition(origin);
    backdrop->setContentSize(visible);
    backdrop->setColor(engine::Color3B::black());
    backdrop->setOpacity(150);
    backdrop->setTouchEnabled(true);
    backdrop->setTouchPriority(kSheetTouchPriority);
    sheet->addChild(backdrop);

    const float rows = static_cast<float>(options.size() + 1);
    // One option and the cancel button make two rows: 80 + 2 * (76 + 14) + 20 = 280. The option
    // then starts at y = 280 - 80 - 76 = 124, above the cancel button, which reaches from 20 to
    // 96.
    const float height = kTitleHeight + rows * (kRowHeight + kRowGap) + kMargin;
    auto panel = engine::ui::Panel::create({kPanelWidth, height});
    panel->setName("panel");
    panel->setBackGroundColor(kPanelColour);
    panel->setAnchorPoint({0.5f, 0.0f});
    panel->setPosition({origin.x + visible.width / 2.0f, origin.y + kMargin});
    sheet->addChild(panel);

    auto heading = engine::ui::Text::create(title, kTitleFontSize);
    heading->setName("title");
    heading->setTextColor(kTitleColour);
    heading->setAnchorPoint({0.5f, 0.5f});
    heading->setPosition({kPanelWidth / 2.0f, height - kTitleHeight / 2.0f});
    panel->addChild(heading);

    // Options from the top down, the cancel button at the bottom.
    float y = height - kTitleHeight - kRowHeight;
    // The listeners hold the sheet weakly. A shared pointer would close a ring from sheet to panel
    // to row to listener and back, and the sheet would never be freed.
    std::weak_ptr<engine::Layer> weak = sheet;
    for (std::size_t i = 0; i < options.size(); ++i) {
        auto row =
            MakeRow("option" + std::to_string(i + 1), options[i].text, kOptionFill, kOptionText);
        row->setPosition({kPanelWidth / 2.0f, y});
        // The options were taken by value, so the action can be moved into the listener; it may be
        // empty, which is tested before the call.
        row->addClickEventListener(
            [weak, action = std::move(options[i].action)](engine::ui::Widget&) {
                // The sheet, and with it this callback, lives to the end of the call.
                const auto keep = weak.lock();
                CloseTarvoSheet();
                if (action) action();
            });
        panel->addChild(row);
        y -= kRowHeight + kRowGap;
    }
    auto cancel = MakeRow("cancel", cancelText, kCancelFill, kCancelText);
    cancel->setPosition({kPanelWidth / 2.0f, kMargin});
    cancel->addClickEventListener([weak](engine::ui::Widget&) {
        const auto keep = weak.lock();
        CloseTarvoSheet();
    });
    panel->addChild(cancel);

    scene->addChild(sheet, TARVO_SHEET_DEPTH);
    s_sheet = sheet;
    return true;
}

bool IsTarvoSheetShown() {
    return Shown() != nullptr;
}

void CloseTarvoSheet() {
    // Without a shown sheet this only clears the pointer, so calling it twice does no harm.
    if (auto sheet = Shown()) sheet->removeFromParent();
    s_sheet.reset();
}
