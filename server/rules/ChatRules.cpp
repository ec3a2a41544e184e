// Chat: a line of world chat goes to every player online, one of clan chat to the clan's members
// online. A line must be valid UTF-8 of 1 to kMaxChatChars characters without control
// characters; a player sends at most kChatBurst lines in any kChatWindow, and a line beyond that
// is dropped with a floating text.

#include <utf8proc.h>

#include <chrono>
#include <deque>
#include <memory>
#include <unordered_map>

#include "protocol/MessageIds.h"
#include "server/OnlineClans.h"
#include "server/rules/Rules.h"
#include "server/rules/ServiceRequests.h"

namespace server {
namespace {

// The client's input box holds 150 characters.
constexpr std::size_t kMaxChatChars = 150;
constexpr std::size_t kChatBurst = 5;
constexpr std::chrono::seconds kChatWindow{10};

const std::string kChatEmpty = "不能发送空消息";
const std::string kChatTooLong = "消息太长了";
const std::string kChatBadCharacter = "消息含有不能使用的字符";
const std::string kChatTooFast = "发言太频繁，请稍后再说";
const std::string kNoClan = "你还没有加入公会";

enum class ChatProblem { None, Empty, TooLong, BadCharacter };

ChatProblem CheckChatText(std::string_view text) {
    auto* bytes = reinterpret_cast<const utf8proc_uint8_t*>(text.data());
    const auto size = static_cast<utf8proc_ssize_t>(text.size());
    std::size_t chars = 0;
    bool visible = false;
    for (utf8proc_ssize_t at = 0; at < size;) {
        utf8proc_int32_t point = 0;
        const utf8proc_ssize_t used = utf8proc_iterate(bytes + at, size - at, &point);
        if (used <= 0) return ChatProblem::BadCharacter;
        if (utf8proc_category(point) == UTF8PROC_CATEGORY_CC) return ChatProblem::BadCharacter;
        const auto category = utf8proc_category(point);
        if (category != UTF8PROC_CATEGORY_ZS) visible = true;
        ++chars;
        at += used;
    }
    if (!visible) return ChatProblem::Empty;
    if (chars > kMaxChatChars) return ChatProblem::TooLong;
    return ChatProblem::None;
}

const std::string* RefusalOf(ChatProblem problem) {
    switch (problem) {
        case ChatProblem::None:
            return nullptr;
        case ChatProblem::Empty:
            return &kChatEmpty;
        case ChatProblem::TooLong:
            return &kChatTooLong;
        case ChatProblem::BadCharacter:
            break;
    }
    return &kChatBadCharacter;
}

class ChatService {
public:
    using Clock = std::chrono::steady_clock;

    ChatService(GameServer& server, std::shared_ptr<const OnlineClans> clans)
        : server_(server), clans_(std::move(clans)) {}

    static void Register(GameServer& server, std::shared_ptr<const OnlineClans> clans) {
        auto service = std::make_shared<ChatService>(server, std::move(clans));
        ServiceRequests requests(server.dispatcher(), service);
        requests.on(MSG_CS_WORLDCHAT, &ChatService::world);
        requests.on(MSG_CS_FACTIONCHAT, &ChatService::clan);
        server.onSessionClosed([service](Session& s) { service->recent_.erase(s.id()); });
    }

private:
    // The checks every line passes; true when the line may go out (counted against the burst).
    bool admit(Session& session, const std::string& text) {
        if (const std::string* refusal = RefusalOf(CheckChatText(text))) {
            SendFloat(session, *refusal);
            return false;
        }
        std::deque<Clock::time_point>& sent = recent_[session.id()];
        const Clock::time_point now = Clock::now();
        while (!sent.empty() && now - sent.front() >= kChatWindow)
            sent.pop_front();
        if (sent.size() >= kChatBurst) {
            SendFloat(session, kChatTooFast);
            return false;
        }
        sent.push_back(now);
        return true;
    }

    static ChatLine LineOf(const Session& session, const std::string& text) {
        const Actor& actor = session.player->actor;
        return {actor.actorID, actor.name, actor.headID, actor.level, text};
    }

    // The line of the request to every listener, once it passes the checks.
    void say(Session& session, const protocol::Message& request, ChatChannel channel,
             const std::vector<std::shared_ptr<Session>>& listeners) {
        const std::string& text = TextField(request, 0);
        if (!admit(session, text)) return;
        const ChatLine line = LineOf(session, text);
        for (const std::shared_ptr<Session>& listener : listeners)
            listener->send(ChatMessage(channel, line));
    }

    void world(Session& session, const protocol::Message& request) {
        say(session, request, ChatChannel::World, server_.playerSessions());
    }

    void clan(Session& session, const protocol::Message& request) {
        const std::int64_t clanID = clans_->clanOf(session);
        if (clanID <= 0) return SendFloat(session, kNoClan);
        say(session, request, ChatChannel::Clan, clans_->members(clanID, server_.playerSessions()));
    }

    GameServer& server_;
    std::shared_ptr<const OnlineClans> clans_;
    std::unordered_map<std::uint64_t, std::deque<Clock::time_point>> recent_;
};

}  // namespace

void RegisterChatRules(GameServer& server, std::shared_ptr<const OnlineClans> clans) {
    ChatService::Register(server, std::move(clans));
}

}  // namespace server
