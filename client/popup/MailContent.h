#pragma once
// The mail content popup: the title of one mail, its body as rich text, the line under the
// body, its attachments (currencies, boss challenges, goods cells four to a row) in a scroll
// view, and one bottom button (the take image when there is anything attached, OK otherwise)
// that sends MSG_CS_CLOSEMAIL, which acknowledges the mail and takes its attachments, and
// closes the popup. The close button and the backdrop close it without sending anything.
//
// Node names and tags: root "MailContent"; title "title"; close button "close"; scroll view
// "scroll" (tag 1) holding the body "body" (tag 1, a rich text), the line under it "footer"
// (tag 2), one "attachment" line per currency and for boss challenges (tags 10 to 14: money,
// diamonds, honour, medals, boss challenges; each an image "sign" and a text "amount"), and the
// goods cells "goods" (tagged with their goods ID, as goods cells are) in the order received;
// the bottom button (tag 2), "take" with the take image or "ok" with the OK image.

#include <memory>

namespace engine {
class Layer;
}

inline constexpr int MAILCONTENT_TAG_SCROLL = 1;
inline constexpr int MAILCONTENT_TAG_BUTTON = 2;
inline constexpr int MAILCONTENT_TAG_BODY = 1;
inline constexpr int MAILCONTENT_TAG_FOOTER = 2;
inline constexpr int MAILCONTENT_TAG_MONEY = 10;
inline constexpr int MAILCONTENT_TAG_BOSS = 14;
inline constexpr int MAILCONTENT_GOODS_PER_ROW = 4;

// Reads the mail content from the message being handled (MSG_SC_MAILCONTENT) and returns the
// new popup; while a mail content popup is open, reads nothing and returns that one.
std::shared_ptr<engine::Layer> CreateMailContentLayer();

// Forgets the open popup.
void InitMailContentUnit();
