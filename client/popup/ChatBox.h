#pragma once
// The chat box: two channels (world and clan) of at most CHATBOX_MAX_LINES lines each, a one-line
// input box and a send button, on a dimmed backdrop. It is built hidden when the game scene first
// enters the stage and lives as long as the scene; the main screen's chat button shows it, a
// touch of the backdrop hides it again. Lines arrive from the server only (a sent line is not
// added here); chat texts and names are drawn as the plain text they are.
//
// Node names and tags: root "ChatBox"; panel "panel"; tabs "worldTab" (tag 1) and "clanTab"
// (tag 2); lists "worldList" (tag 11) and "clanList" (tag 12); input box "input" (tag 20); send
// button "send" (tag 21). A line of a list: "portrait" (tag 1), "name" (tag 2), "level" (tag 3),
// the text "text" (tag 4, a rich text), "separator" (tag 5).

#include <memory>
#include <string>

namespace engine {
class Layer;
}

inline constexpr int CHATBOX_MAX_LINES = 100;
inline constexpr int CHAT_CHANNEL_WORLD = 1;
inline constexpr int CHAT_CHANNEL_CLAN = 2;
inline constexpr int CHATBOX_TAG_WORLDTAB = 1;
inline constexpr int CHATBOX_TAG_CLANTAB = 2;
inline constexpr int CHATBOX_TAG_WORLDLIST = 11;
inline constexpr int CHATBOX_TAG_CLANLIST = 12;
inline constexpr int CHATBOX_TAG_INPUT = 20;
inline constexpr int CHATBOX_TAG_SEND = 21;
inline constexpr int CHATLINE_TAG_HEAD = 1;
inline constexpr int CHATLINE_TAG_NAME = 2;
inline constexpr int CHATLINE_TAG_LEVEL = 3;
inline constexpr int CHATLINE_TAG_TEXT = 4;
inline constexpr int CHATLINE_TAG_SEPARATOR = 5;
// Characters the input box takes.
inline constexpr int CHATBOX_INPUT_CHARS = 150;

// The first call builds the chat box hidden (reading the "ExConfig1" setting once: "1" shows
// sender IDs); every later call shows it, removes the chat badge from the main screen, empties
// the input box and scrolls both lists to their last line. Returns the chat box.
std::shared_ptr<engine::Layer> CreateChatBoxLayer();

// Reads one chat line from the message being handled and appends it to the channel's list
// (CHAT_CHANNEL_WORLD or CHAT_CHANNEL_CLAN), dropping the oldest line of a full list. While the
// chat box is hidden, puts the chat badge on the main screen. Reads nothing while the chat box
// does not exist.
void OnChatBoxChat(int channel);

// Appends a line already read (what OnChatBoxChat does after reading).
struct ChatLineData {
    int actorID = 0;
    std::string name;
    int headID = 0;
    int level = 0;
    std::string text;
};
void AppendChatBoxLine(int channel, const ChatLineData& line);

// Removes every line of both channels.
void ClearChatBox();

// Forgets the chat box (it is not removed from its scene).
void InitChatBoxUnit();
