// Handlers of mail and chat: the new-mail count (230) and its badge, the mail list's lines (231),
// a mail's content (232, read by its popup), and the lines of world (240) and clan (242) chat.

#include "bridge/Net.h"
#include "client/GameScene/GameLoop.h"
#include "client/GameScene/GameScene.h"
#include "client/GameScene/MainUILayer.h"
#include "client/maindef.h"
#include "client/popup/ChatBox.h"
#include "client/popup/MailBox.h"
#include "client/popup/MailContent.h"
#include "engine/Layer.h"
#include "protocol/MessageIds.h"

namespace {

void OnRecvNewMail() {
    UpdateMainUIRedSign(MSG_SC_NEWMAIL, GetRecvLong() > 0);
}

void OnRecvMailTitle() {
    const int mailID = GetRecvLong();
    std::string title = GetRecvString(64);
    std::string time = GetRecvString(32);
    const int isOpened = GetRecvLong();
    const int hasPack = GetRecvLong();
    // An empty title means the mail is gone.
    if (title.empty())
        g_mailData.erase(mailID);
    else
        g_mailData[mailID] = MailData{std::move(title), std::move(time), isOpened, hasPack};
    UpdateMailBox(mailID);
}

void OnRecvMailContent() {
    AddPopupAboveScreens(CreateMailContentLayer());
}

void OnRecvWorldChat() {
    OnChatBoxChat(CHAT_CHANNEL_WORLD);
}

void OnRecvFactionChat() {
    OnChatBoxChat(CHAT_CHANNEL_CLAN);
}

}  // namespace

void RegisterMailMsgHandlers(MsgHandlerTable& table) {
    table[MSG_SC_NEWMAIL] = OnRecvNewMail;
    table[MSG_SC_MAILTITLE] = OnRecvMailTitle;
    table[MSG_SC_MAILCONTENT] = OnRecvMailContent;
    table[MSG_SC_WORLDCHAT] = OnRecvWorldChat;
    table[MSG_SC_FACTIONCHAT] = OnRecvFactionChat;
}
