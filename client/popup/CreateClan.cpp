/*
 * Builds the popup in which a player names a clan and picks its emblem, and the emblem chooser
 * that popup opens. A touch on a chooser cell loads the picture into the preview and hands the
 * number to a callback, which here stores it in s_emblem. The create button reads the field and
 * s_emblem and passes both to the confirmation box, whose OK sends them and closes the popup. The
 * slot and the emblem are file-level state, so the emblem is set back whenever a new popup is
 * built.
 */
#include "client/popup/CreateClan.h"

#include <algorithm>
#include <string>
#include <vector>

#include "bridge/UiHelpers.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/SelClanLayer.h"
#include "client/functions.h"
#include "client/popup/ConfirmBox.h"
#include "client/popup/PopupSlot.h"
#include "client/requests.h"
#include "client/scripts.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/text/LabelAtlas.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/TextField.h"
#include "game/Clan.h"

namespace {

constexpr engine::Size kPanelSize{460.0f, 420.0f};
constexpr engine::Size kFieldSize{320.0f, 50.0f};
constexpr engine::Color3B kFieldColor{0, 252, 255};
constexpr int kFontSize = 24;
constexpr engine::Vec2 kFieldPos{230.0f, 350.0f};
constexpr engine::Vec2 kPreviewPos{140.0f, 225.0f};
constexpr engine::Vec2 kChangeIconPos{320.0f, 250.0f};
constexpr engine::Vec2 kPriceSignPos{280.0f, 190.0f};
constexpr engine::Vec2 kPricePos{305.0f, 190.0f};
constexpr engine::Vec2 kCreatePos{230.0f, 70.0f};
constexpr const char* kIconFrame = "clan/clanIconBorder.png";
constexpr const char* kDiamondDigits = "mainlayer/BlueNumber.png";
constexpr int kDigitWidth = 13;
constexpr int kDigitHeight = 16;
constexpr int kFirstEmblem = 1;

constexpr engine::Size kChooserPanelSize{540.0f, 560.0f};
constexpr engine::Size kChooserViewSize{500.0f, 500.0f};
constexpr float kCellStep = 100.0f;
constexpr float kFrameSide = 90.0f;

PopupSlot<> s_popup;
// The emblem that will be sent. The preview only shows a picture, so whatever changes one must
// change the other.
int s_emblem = kFirstEmblem;

void Close() {
    CloseIME();
    s_popup.close();
}

std::shared_ptr<engine::ui::TextField> NameField() {
    return s_popup.panelChild<engine::ui::TextField>(CREATECLAN_TAG_NAME);
}

// Refuses an empty name before asking for confirmation; a field that cannot be found counts as an
// empty name.
void OnCreate() {
    const auto field = NameField();
    const std::string name = field ? field->string() : std::string();
    // Only a name of no bytes at all is empty: a blank character is the server's to judge.
    if (name.empty()) return FlowGameText(strNameCannotEmpty);
    // The confirm action gets copies of the name and emblem, so OK sends the values that stood
    // when the create button was pressed.
    const int emblem = s_emblem;
    AddPopupAboveScreens(CreateConfirmBoxLayer(
        [name, emblem] {
            SendCreateFaction(name, emblem);
            Close();
        },
        strCreateClanConfirm));
}

// Closing from one of its own touches: the chooser lives until the touch is handled.
void RemoveChooser(engine::Layer& chooser) {
    const std::shared_ptr<engine::Node> keep = chooser.shared_from_this();
    chooser.removeFromParent();
}

void AddEmblemCells(engine::ui::ScrollView& view, engine::Layer& chooser,
                    const std::weak_ptr<engine::ui::ImageView>& preview,
                    const std::function<void(int)>& onChosen) {
    const std::vector<int> emblems = game::ClanEmblems(g_skillInfo);
    const auto count = static_cast<int>(emblems.size());
    // Rounds up to whole rows: with 5 columns, 11 emblems give (11 + 4) / 5 = 3 rows, and none
    // give 0.
    const int rows = (count + CLANICONCHOOSER_COLUMNS - 1) / CLANICONCHOOSER_COLUMNS;
    // The container is never lower than the view. Three rows need 300 but get 500, so cells placed
    // downwards from height still begin at the view's top edge; six rows get 600 and scroll.
    const float height = std::max(kCellStep * static_cast<float>(rows), kChooserViewSize.height);
    view.setInnerContainerSize({kChooserViewSize.width, height});
    engine::Layer* chooserPtr = &chooser;
    for (int i = 0; i < count; ++i) {
        const int emblem = emblems[static_cast<std::size_t>(i)];
        auto cell = CreateFramedClanEmblem(emblem);
        cell->setName("icon" + std::to_string(emblem));
        cell->setTag(emblem);
        cell->setTouchEnabled(true);
        cell->setTouchPriority(engine::kMenuTouchPriority);
        // The position is the cell's centre, counted from the top: entry 7 is column 2, row 1, so
        // it lies at x 250 and y height - 150.
        cell->setPosition(
            {kCellStep * (static_cast<float>(i % CLANICONCHOOSER_COLUMNS) + 0.5f),
             height - kCellStep * (static_cast<float>(i / CLANICONCHOOSER_COLUMNS) + 0.5f)});
        // The preview is held weakly, so an open chooser does not keep it alive. The chooser is a
        // plain pointer because it owns the cell that owns this handler; a shared one would make
        // it own itself. Removing the chooser comes last, after the picture and the callback are
        // done.
        cell->addClickEventListener([emblem, preview, onChosen, chooserPtr](engine::ui::Widget&) {
            if (const auto shown = preview.lock()) shown->loadTexture(ClanEmblemImage(emblem));
            if (onChosen) onChosen(emblem);
            RemoveChooser(*chooserPtr);
        });
        view.innerContainer()->addChild(cell);
    }
    // The first row lies at the upper end of the container, so the view has to start there.
    view.jumpToTop();
}

}  // namespace

std::shared_ptr<engine::ui::ImageView> CreateFramedClanEmblem(int emblem) {
    auto frame = engine::ui::ImageView::create(kIconFrame);
    frame->setAnchorPoint({0.5f, 0.5f});
    auto icon = engine::ui::ImageView::create(ClanEmblemImage(emblem));
    icon->setName("emblem");
    icon->setAnchorPoint({0.5f, 0.5f});
    // Half of kFrameSide, 45 by 45, is the frame's middle only while the frame picture is 90 a
    // side; change both together.
    icon->setPosition({kFrameSide / 2.0f, kFrameSide / 2.0f});
    frame->addChild(icon);
    return frame;
}

std::shared_ptr<engine::Layer> CreateClanIconChooser(
    const std::shared_ptr<engine::ui::ImageView>& preview, std::function<void(int)> onChosen) {
    auto root = engine::Layer::create();
    root->setName("ClanIconChooser");
    // A plain pointer, because the backdrop's handler belongs to the layer it closes.
    engine::Layer* rootPtr = root.get();
    AddPopupBackdrop(*root, [rootPtr] { RemoveChooser(*rootPtr); });
    auto panel = AddPopupPanel(*root, kChooserPanelSize, "createClan/chooserBase.png");
    auto view = engine::ui::ScrollView::create(kChooserViewSize);
    view->setName("icons");
    view->setPosition({(kChooserPanelSize.width - kChooserViewSize.width) / 2.0f,
                       (kChooserPanelSize.height - kChooserViewSize.height) / 2.0f});
    view->setTouchPriority(engine::kMenuTouchPriority);
    panel->addChild(view);
    AddEmblemCells(*view, *root, preview, onChosen);
    return root;
}

std::shared_ptr<engine::Layer> CreateCreateClanLayer() {
    if (auto shown = s_popup.shown()) return shown;
    auto root = s_popup.open("CreateClan");
    // s_emblem outlives the popup, so it is reset before the preview below is built from it.
    s_emblem = kFirstEmblem;
    AddPopupBackdrop(*root, Close);
    auto panel = AddPopupPanel(*root, kPanelSize, "createClan/base.png");

    AddPopupTextField(*panel, CREATECLAN_TAG_NAME, strSetClanName, kFontSize, kFieldSize,
                      CREATECLAN_NAME_MAX_CHARS, kFieldColor, kFieldPos);

    auto framed = CreateFramedClanEmblem(s_emblem);
    framed->setName("previewFrame");
    framed->setPosition(kPreviewPos);
    panel->addChild(framed);
    // The image is looked up under the name the helper gave it, so this must come before it is
    // renamed.
    const auto preview = framed->getChildByName<engine::ui::ImageView>("emblem");
    preview->setName("preview");

    // The chooser knows nothing of s_emblem: it gets the preview to repaint and a callback that
    // stores the number. Closing it by its backdrop calls neither, so picture and number stay in
    // step.
    AddPopupImageButton(
        *panel, "changeIcon", "createClan/changeIconBtn.png", kChangeIconPos, [preview] {
            AddPopupAboveScreens(
                CreateClanIconChooser(preview, [](int emblem) { s_emblem = emblem; }));
        });

    auto sign = engine::ui::ImageView::create("sign/diamondSign.png");
    sign->setName("priceSign");
    sign->setAnchorPoint({0.5f, 0.5f});
    sign->setPosition(kPriceSignPos);
    panel->addChild(sign);
    auto price = engine::LabelAtlas::create(std::to_string(CREATECLAN_PRICE), kDiamondDigits,
                                            kDigitWidth, kDigitHeight);
    price->setName("price");
    price->setAnchorPoint({0.0f, 0.5f});
    price->setPosition(kPricePos);
    panel->addChild(price);

    AddPopupButton(*panel, "create", "createClan/createBtn", kCreatePos, OnCreate);
    return root;
}

void InitCreateClanUnit() {
    s_popup.forget();
    s_emblem = kFirstEmblem;
}
