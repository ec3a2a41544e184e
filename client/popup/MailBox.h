#pragma once
// The mail box popup: a title, a close button and the list of mails on a dimmed backdrop (a
// touch of the backdrop or the close button closes it). Opening it asks the server for the mail
// titles again; they arrive one message each and UpdateMailBox draws their lines, in the order
// the mails first arrived. A touch on a line asks the server for that mail.
//
// Node names and tags: root "MailBox"; title "title"; close button "close"; list "list" (tag 1);
// a mail's line "mail" (its tag is the mail ID) holds the envelope "icon" (tag 1), the title
// "title" (tag 2) and the time "time" (tag 3).

#include <memory>

namespace engine {
class Layer;
}

inline constexpr int MAILBOX_TAG_LIST = 1;
inline constexpr int MAILLINE_TAG_ICON = 1;
inline constexpr int MAILLINE_TAG_TITLE = 2;
inline constexpr int MAILLINE_TAG_TIME = 3;

// Opens the mail box (the caller adds it at popup level) and sends MSG_CS_RECVMAIL; while it is
// open, returns it and sends nothing.
std::shared_ptr<engine::Layer> CreateMailBoxLayer();

// Adds, redraws or removes the line of the mail after g_mailData changed. Does nothing while the
// mail box is closed.
void UpdateMailBox(int mailID);

// Forgets the open mail box.
void InitMailBoxUnit();
