#pragma once
// The clan log popup, one popup for both logs (the clan's and the clan battle's): its opener
// passes the title and the request that asks the server for the entries. A title, a scroll area
// 588 units high holding one rich text, and an OK button, on a dark backdrop that only blocks
// touches (OK closes it). At most one is shown.
//
// Entries arrive one message each (OnFactionLog) and stand one per line below an empty first
// line. The scroll content is fitted to the text 0.5 s after the last entry of a burst, so a
// burst causes one resize.
//
// Node names and tags: root "ClanLog"; its "panel", "title", "ok"; the scroll view "scroll"
// (tag CLANLOG_TAG_SCROLL) holds the rich text "richText" (tag CLANLOG_TAG_TEXT).

#include <memory>
#include <string>

namespace engine {
class Layer;
}
class RichText;

inline constexpr int CLANLOG_TAG_SCROLL = 1;
inline constexpr int CLANLOG_TAG_TEXT = 1;
// The scroll area's height, and the least height of its content.
inline constexpr float CLANLOG_SCROLL_HEIGHT = 588.0f;
// How long after the newest entry the content is fitted to the text.
inline constexpr double CLANLOG_RESIZE_DELAY = 0.5;

// Opens the log popup titled title and sends requestID with no values; while one is open,
// returns it and sends nothing. The caller adds it at popup level.
std::shared_ptr<engine::Layer> CreateClanLogLayer(const std::string& title, int requestID);

// Appends one entry to the open log popup: a line break, first in (232, 216, 150), " : " in
// white and second in (225, 156, 0), all at size 20, as plain text. Does nothing while no log
// popup is open.
void OnFactionLog(const std::string& first, const std::string& second);

// The rich text of the open log popup (null while none is open).
std::shared_ptr<RichText> GetClanLogRichText();

// Forgets the open popup. Creates no widget.
void InitClanLogUnit();
