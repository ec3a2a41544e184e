/*
 * Keeps one chat box that is shown and hidden instead of being rebuilt, with a tab and a list for
 * each channel. An incoming message is read field by field, built into a cell of widgets and
 * pushed to its channel's list; typed text goes the other way, into the request for the channel
 * shown. The node tree owns the widgets, ChatBoxLayer holds raw pointers to them, and s_chatBox is
 * a weak pointer to the layer, so incoming lines are ignored once the scene has let go of it.
 */
#include "client/popup/ChatBox.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "bridge/Net.h"
#include "bridge/RichText.h"
#include "bridge/UiHelpers.h"
#include "client/GameScene/MainUILayer.h"
#include "client/VisibleRect.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/requests.h"
#include "client/strings.h"
#include "engine/Layer.h"
#include "engine/TouchDispatcher.h"
#include "engine/UserDefault.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Panel.h"
#include "engine/ui/Text.h"
#include "protocol/MessageIds.h"

namespace {

constexpr engine::Size kPanelSize{600, 860};
constexpr engine::Size kListSize{560, 640};
constexpr engine::Size kInputSize{420, 60};
constexpr float kTabTopMargin = 50;
constexpr float kTabOffset = 110;  // from the panel's centre line
constexpr float kListTopMargin = 100;
constexpr float kInputBottomMargin = 55;
constexpr float kSendOffset = 220;
constexpr int kInputFontSize = 24;

// A line: the portrait on the left, name and level beside it, the text below them.
constexpr float kLineWidth = 560;
constexpr float kHeadScale = 0.625f;
constexpr float kHeadSide = 90 * kHeadScale;
constexpr float kHeadLeft = 8;
constexpr float kTextLeft = kHeadLeft + kHeadSide + 12;
// The portrait is 90 * 0.625 = 56.25 wide, so the text starts at 8 + 56.25 + 12 = 76.25 and has
// 560 - 76.25 - 10 = 473.75 to wrap in.
constexpr float kTextWidth = kLineWidth - kTextLeft - 10;
constexpr float kNameTop = 6;
constexpr float kTextTop = 38;     // from the line's top to its text
constexpr float kLineMargin = 14;  // below the text, the separator included
constexpr float kLevelGap = 12;    // between the name and the level
constexpr int kNameFontSize = 22;
constexpr int kTextFontSize = 20;
constexpr engine::Color3B kNameColor{255, 185, 0};
constexpr engine::Color3B kOwnTextColor{235, 235, 50};
constexpr engine::Color3B kOtherTextColor{245, 221, 159};

constexpr const char* kSenderIDSetting = "ExConfig1";

class ChatBoxLayer : public engine::Layer {
public:
    // Indexed like shown, which is the channel number less 1. The pointers refer to children of
    // this layer, which stay in place as long as the layer does.
    std::array<engine::ui::ListView*, 2> lists{};
    std::array<engine::ui::CheckBox*, 2> tabs{};
    engine::ui::EditBox* input = nullptr;
    std::size_t shown = 0;  // index of the channel shown: 0 world, 1 clan
    bool showSenderIDs = false;
};

std::weak_ptr<ChatBoxLayer> s_chatBox;

// "ExConfig1" is read as text; only a value that reads as the number 1 turns sender IDs on.
bool SenderIDsWanted() {
    const std::string value = engine::UserDefault::instance().getStringForKey(kSenderIDSetting);
    int number = 0;
    const char* end = value.data() + value.size();
    const auto [ptr, ec] = std::from_chars(value.data(), end, number);
    // The whole text must be used up by the number: "1" and "01" count, while "1a", " 1", "+1" and
    // an empty setting do not.
    return ec == std::errc() && ptr == end && number == 1;
}

// Makes the two check boxes act as a radio pair. The selected tab takes no touches, so a second
// tap cannot unselect it, and the hidden list takes none either, so it cannot scroll in place of
// the visible one.
void SelectChannel(ChatBoxLayer& box, std::size_t channel) {
    box.shown = channel;
    for (std::size_t i = 0; i < box.tabs.size(); ++i) {
        const bool selected = i == channel;
        box.tabs[i]->setSelected(selected);
        box.tabs[i]->setTouchEnabled(!selected);
        box.lists[i]->setVisible(selected);
        box.lists[i]->setTouchEnabled(selected);
    }
}

// The layer stays in the scene with its lines and goes on receiving new ones. Touches are switched
// off along with the visibility, so that the hidden box does not catch taps meant for the screen
// below.
void HideChatBox(ChatBoxLayer& box) {
    CloseIME();
    box.setVisible(false);
    box.setTouchEnabled(false);
}

// The channel is the one shown at the moment of the tap. An empty field sends nothing, but a field
// of blanks is not empty and is sent.
void SendTyped(ChatBoxLayer& box) {
    const std::string text = box.input->string();
    if (text.empty()) return;
    if (box.shown == 0)
        SendWorldChat(text);
    else
        SendFactionChat(text);
    box.input->setString("");
}

void AddTab(ChatBoxLayer& box, std::size_t channel, const char* name, const char* image, float x,
            float y) {
    auto tab = engine::ui::CheckBox::create(image, "chatBox/tabSelected.png");
    tab->setName(name);
    tab->setAnchorPoint({0.5f, 0.5f});
    tab->setPosition({x, y});
    tab->setTouchPriority(engine::kMenuTouchPriority);
    // A raw pointer is enough because the tab is a child of the box. A shared pointer captured
    // here would let the box own itself through its tab, and it would never be freed.
    ChatBoxLayer* boxPtr = &box;
    tab->addEventListener([boxPtr, channel](engine::ui::CheckBox&, engine::ui::CheckBoxEventType) {
        SelectChannel(*boxPtr, channel);
    });
    box.tabs[channel] = tab.get();
    box.addChild(tab, 1, channel == 0 ? CHATBOX_TAG_WORLDTAB : CHATBOX_TAG_CLANTAB);
}

void AddList(ChatBoxLayer& box, std::size_t channel, const char* name, float top) {
    auto list = engine::ui::ListView::create(kListSize);
    list->setName(name);
    list->setGravity(engine::ui::ListGravity::Start);
    list->setAnchorPoint({0.5f, 1.0f});
    list->setPosition({VisibleRect::center().x, top});
    list->setTouchPriority(engine::kMenuTouchPriority);
    box.lists[channel] = list.get();
    box.addChild(list, 1, channel == 0 ? CHATBOX_TAG_WORLDLIST : CHATBOX_TAG_CLANLIST);
}

void AddInput(ChatBoxLayer& box, float y) {
    const float centre = VisibleRect::center().x;
    auto input = engine::ui::EditBox::create(kInputSize, "chatBox/inputBase.png", kInputFontSize);
    input->setName("input");
    input->setAnchorPoint({0.5f, 0.5f});
    // Puts the field's left edge 20 inside the panel. Counted from the centre, its middle is at
    // -300 + 20 + 210 = -70 and its right edge at 140, left of the send button centred at 220.
    input->setPosition({centre - kPanelSize.width / 2 + 20 + kInputSize.width / 2, y});
    input->setOneLine(true);
    input->setMaxLength(CHATBOX_INPUT_CHARS);
    // Ahead of the popup's own touches, so that a tap on the box always reaches it.
    SetEditBoxTouchPriority(input.get(), engine::kMenuTouchPriority - 1);
    box.input = input.get();
    box.addChild(input, 1, CHATBOX_TAG_INPUT);

    ChatBoxLayer* boxPtr = &box;
    auto send = AddPopupButton(box, "send", "chatBox/sendBtn", {centre + kSendOffset, y},
                               [boxPtr] { SendTyped(*boxPtr); });
    send->setTag(CHATBOX_TAG_SEND);
}

std::shared_ptr<ChatBoxLayer> BuildChatBox() {
    auto box = engine::Node::make<ChatBoxLayer>();
    box->setName("ChatBox");
    box->showSenderIDs = SenderIDsWanted();
    ChatBoxLayer* boxPtr = box.get();
    AddPopupBackdrop(*box, [boxPtr] { HideChatBox(*boxPtr); });
    AddPopupPanel(*box, kPanelSize, "chatBox/base.png");

    const engine::Vec2 centre = VisibleRect::center();
    const float panelTop = centre.y + kPanelSize.height / 2;
    const float panelBottom = centre.y - kPanelSize.height / 2;
    AddTab(*box, 0, "worldTab", "chatBox/worldTab.png", centre.x - kTabOffset,
           panelTop - kTabTopMargin);
    AddTab(*box, 1, "clanTab", "chatBox/clanTab.png", centre.x + kTabOffset,
           panelTop - kTabTopMargin);
    AddList(*box, 0, "worldList", panelTop - kListTopMargin);
    AddList(*box, 1, "clanList", panelTop - kListTopMargin);
    AddInput(*box, panelBottom + kInputBottomMargin);
    // Needs both tabs and both lists to exist, as it goes through the pointers of each channel.
    SelectChannel(*box, 0);

    box->setVisible(false);
    box->setTouchEnabled(false);
    return box;
}

void ShowChatBox(ChatBoxLayer& box) {
    box.setVisible(true);
    box.setTouchEnabled(true);
    // One badge, under the world chat's message ID, stands for both channels, so showing the box
    // clears it whichever channel is selected.
    UpdateMainUIRedSign(MSG_SC_WORLDCHAT, false);
    box.input->setString("");
    for (engine::ui::ListView* list : box.lists)
        list->jumpToBottom();
}

// With sender IDs on, level 7 of actor 1234 gives strHeroLevel followed by "7  ID:1234".
std::string LevelText(const ChatBoxLayer& box, const ChatLineData& line) {
    std::string text = strHeroLevel + std::to_string(line.level);
    if (box.showSenderIDs) text += "  ID:" + std::to_string(line.actorID);
    return text;
}

std::shared_ptr<engine::ui::Text> LineLabel(const std::string& text, const char* name) {
    auto label = engine::ui::Text::create(text, kNameFontSize);
    label->setName(name);
    label->setTextColor(kNameColor);
    label->setAnchorPoint({0.0f, 1.0f});
    return label;
}

// One line of a list. The text is a single run: what a player wrote is never read as markup.
std::shared_ptr<engine::ui::Panel> BuildLine(const ChatBoxLayer& box, const ChatLineData& line) {
    auto text = CreateRichText();
    text->setName("text");
    // The width has to be set before measuring, since it decides where the text wraps; the height
    // is known only afterwards.
    SetRichTextSize(text, kTextWidth, 0);
    // While the player's own ID is missing, a line is coloured as somebody else's.
    const bool own = g_actorData.actorID && *g_actorData.actorID == line.actorID;
    RichTextAddText(text, 0, own ? kOwnTextColor : kOtherTextColor, 255, line.text, kTextFontSize);
    const float textHeight = RichTextGetRealHeight(text);
    SetRichTextSize(text, kTextWidth, textHeight);  // the box holds the text, so it is drawn
    // The taller of text and portrait decides. A text 24 high gives 38 + 24 + 14 = 76 against
    // 56.25 + 14 = 70.25, so the line is 76 high; the portrait decides only for a text lower than
    // 18.25.
    const float height = std::max(kTextTop + textHeight + kLineMargin, kHeadSide + kLineMargin);

    auto cell = engine::ui::Panel::create({kLineWidth, height});
    cell->setName("line");

    auto head = engine::ui::ImageView::create("head/" + std::to_string(line.headID) + ".png");
    head->setName("portrait");
    head->setScale(kHeadScale);
    head->setAnchorPoint({0.0f, 1.0f});
    // Heights count upwards from the cell's bottom, so offsets from the top are taken from height.
    // This is why the text is measured before anything is placed.
    head->setPosition({kHeadLeft, height - kNameTop});
    cell->addChild(head, 0, CHATLINE_TAG_HEAD);

    auto name = LineLabel(line.name, "name");
    name->setPosition({kTextLeft, height - kNameTop});
    cell->addChild(name, 0, CHATLINE_TAG_NAME);

    auto level = LineLabel(LevelText(box, line), "level");
    // The level follows the measured width of the name, so the name's label must be made first.
    level->setPosition({kTextLeft + name->contentSize().width + kLevelGap, height - kNameTop});
    cell->addChild(level, 0, CHATLINE_TAG_LEVEL);

    text->setAnchorPoint({0.0f, 1.0f});
    text->setPosition({kTextLeft, height - kTextTop});
    cell->addChild(text, 0, CHATLINE_TAG_TEXT);

    auto separator = engine::ui::ImageView::create("chatBox/separator.png");
    separator->setName("separator");
    separator->setAnchorPoint({0.5f, 0.0f});
    separator->setPosition({kLineWidth / 2, 0});
    cell->addChild(separator, 0, CHATLINE_TAG_SEPARATOR);
    return cell;
}

}  // namespace

std::shared_ptr<engine::Layer> CreateChatBoxLayer() {
    if (auto box = s_chatBox.lock()) {
        ShowChatBox(*box);
        return box;
    }
    auto box = BuildChatBox();
    // Only a weak pointer is kept: the caller has to hold the new box by adding it to the scene,
    // or the next call builds another.
    s_chatBox = box;
    return box;
}

void OnChatBoxChat(int channel) {
    if (s_chatBox.expired()) return;
    ChatLineData line;
    // The reads take the message's fields one after another, so their order must match the order
    // in which they were sent; swapping two of them would misread the rest.
    line.actorID = GetRecvLong();
    line.name = GetRecvString(32);
    line.headID = GetRecvLong();
    line.level = GetRecvLong();
    line.text = GetRecvString(512);
    AppendChatBoxLine(channel, line);
}

void AppendChatBoxLine(int channel, const ChatLineData& line) {
    const auto box = s_chatBox.lock();
    if (!box || (channel != CHAT_CHANNEL_WORLD && channel != CHAT_CHANNEL_CLAN)) return;
    // Channel 1 becomes index 0 and channel 2 index 1; the check above keeps the index inside the
    // array.
    engine::ui::ListView& list = *box->lists[static_cast<std::size_t>(channel - 1)];
    // One line goes before the new one comes, so a list at 100 lines stays at 100.
    if (list.items().size() >= static_cast<std::size_t>(CHATBOX_MAX_LINES)) list.removeItem(0);
    list.pushBackCustomItem(BuildLine(*box, line));
    // Also scrolls down when the player has gone back to older lines.
    list.jumpToBottom();
    // Depends on the box being hidden, not on the tab: a clan line that arrives while the world
    // list is shown raises no badge.
    if (!box->isVisible()) UpdateMainUIRedSign(MSG_SC_WORLDCHAT, true);
}

void ClearChatBox() {
    if (const auto box = s_chatBox.lock())
        for (engine::ui::ListView* list : box->lists)
            list->removeAllItems();
}

void InitChatBoxUnit() {
    s_chatBox.reset();
}
