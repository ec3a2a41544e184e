#pragma once
// What the mail popups and the chat box show, read back from their widget trees by tests.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/RichText.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainUILayer.h"
#include "client/functions.h"
#include "client/maindef.h"
#include "client/popup/ChatBox.h"
#include "client/popup/MailContent.h"
#include "engine/Scene.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "protocol/Codec.h"
#include "protocol/MessageIds.h"

namespace mailchat {

// The values of a MSG_SC_MAILCONTENT: money, diamonds, honour, medals, boss challenges and the
// goods pairs given (the other places empty).
inline std::vector<protocol::Value> MailContentValues(
    const std::string& title, const std::string& body, const std::string& footer,
    std::array<std::int64_t, 5> amounts, const std::vector<std::pair<int, int>>& goods) {
    std::vector<protocol::Value> values{std::int64_t{9}, title, body, footer};
    std::vector<std::int64_t> numbers(amounts.begin(), amounts.end());
    numbers.push_back(0);  // reserved
    for (std::size_t i = 0; i < 10; ++i) {
        const auto pair = i < goods.size() ? goods[i] : std::pair<int, int>{0, 0};
        numbers.push_back(pair.first);
        numbers.push_back(pair.second);
    }
    values.insert(values.end(), numbers.begin(), numbers.end());
    return values;
}

inline std::shared_ptr<engine::Node> NewestPopup(const std::string& name) {
    std::shared_ptr<engine::Node> found;
    for (const auto& child : gameScene->children())
        if (child->name() == name) found = child;
    return found;
}

// The text of a rich text, its runs joined (line breaks as "\n").
inline std::string RichTextString(const RichText& text) {
    std::string joined;
    for (const RichTextElement& element : text.elements()) {
        if (const auto* run = std::get_if<RichTextRun>(&element))
            joined += run->text;
        else
            joined += "\n";
    }
    return joined;
}

inline std::optional<std::string> TextOf(const std::shared_ptr<engine::Node>& node) {
    if (const auto text = std::dynamic_pointer_cast<engine::ui::Text>(node)) return text->string();
    if (const auto rich = std::dynamic_pointer_cast<RichText>(node)) return RichTextString(*rich);
    return std::nullopt;
}

// The mail content popup's scroll content.
inline engine::Node* MailContentColumn() {
    const auto popup = NewestPopup("MailContent");
    if (!popup) return nullptr;
    const auto scroll = popup->getChildByTag<engine::ui::ScrollView>(MAILCONTENT_TAG_SCROLL);
    return scroll ? scroll->innerContainer() : nullptr;
}

// The text of an attachment line (MAILCONTENT_TAG_MONEY + 0..4).
inline std::optional<std::string> MailAttachmentText(int tag) {
    engine::Node* column = MailContentColumn();
    const auto line = column ? column->getChildByTag(tag) : nullptr;
    return line ? TextOf(line->getChildByName("amount")) : std::nullopt;
}

// The goods cells of the mail content popup, in the order shown.
inline std::vector<std::shared_ptr<engine::Node>> MailGoodsCells() {
    std::vector<std::shared_ptr<engine::Node>> cells;
    if (engine::Node* column = MailContentColumn())
        for (const auto& child : column->children())
            if (child->name() == "goods") cells.push_back(child);
    return cells;
}

inline engine::ui::ListView* ChatList(int channel) {
    const auto box = NewestPopup("ChatBox");
    if (!box) return nullptr;
    return box
        ->getChildByTag<engine::ui::ListView>(channel == CHAT_CHANNEL_WORLD ? CHATBOX_TAG_WORLDLIST
                                                                            : CHATBOX_TAG_CLANLIST)
        .get();
}

inline std::vector<engine::Node::Ptr> ChatLines(int channel) {
    engine::ui::ListView* list = ChatList(channel);
    return list ? list->items() : std::vector<engine::Node::Ptr>{};
}

// The main screen button that carries the badge of key (MSG_SC_NEWMAIL or MSG_SC_WORLDCHAT).
inline bool HasMainUIRedSign(int key) {
    const auto screen = gameScene->getChildByTag(GAMELAYER_MAINUI);
    if (!screen) return false;
    const auto center = screen->getChildByTag(MAINUI_TAG_CENTER);
    const auto button = key == MSG_SC_NEWMAIL ? center->getChildByTag(MAINUI_BTN_MAIL)
                                              : screen->getChildByTag(MAINUI_TAG_CHAT);
    return button && button->getChildByTag(REDSIGN_BASETAG + key) != nullptr;
}

}  // namespace mailchat
