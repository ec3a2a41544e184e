/*
 * Puts each payload through a chain of checks before a handler sees it: decoding, direction, exact
 * size, a registered rule, then login state. on() fills the rule map and dispatch() looks rules up
 * by the decoded ID; a failed check ends in the drop lambda, which counts on the session. IntField
 * and TextField throw on a wrong index or type, and inside a handler dispatch() turns that into a
 * failure reply.
 */
#include "server/Dispatcher.h"

#include <stdexcept>

#include "protocol/Catalogue.h"
#include "server/Messages.h"
#include "server/ServerLog.h"

namespace server {

// An ID that the catalogue does not list as a request throws here, so a mistaken registration
// shows up at once. Registering an ID twice keeps the later rule.
void Dispatcher::on(std::int32_t requestID, Access access, RequestHandler handler) {
    const protocol::MessageSpec* spec = protocol::FindMessage(requestID);
    if (!spec || spec->direction != protocol::Direction::ToServer) {
        throw std::logic_error("no request with ID " + std::to_string(requestID));
    }
    rules_[requestID] = Rule{access, std::move(handler)};
}

void Dispatcher::dispatch(Session& session, std::span<const std::uint8_t> payload) const {
    auto drop = [&](const std::string& why) {
        // A client that keeps sending garbage must not flood the log either.
        int dropped = ++session.droppedRequests;
        // With the limit at 20, drops 1 to 20 are logged in full, the 21st writes one closing
        // notice, and later ones just raise the counter.
        if (dropped <= kLoggedDropsPerSession) {
            session.log("dropped a request from " + session.peer() + ": " + why);
        } else if (dropped == kLoggedDropsPerSession + 1) {
            ServerLog("dropped more requests from " + session.peer() + "; no longer logged");
        }
    };
    auto decoded = protocol::DecodePayload(payload);
    if (!decoded) return drop(decoded.error);
    const protocol::Message& message = *decoded.value;
    const protocol::MessageSpec* spec = protocol::FindMessage(message.id);
    if (!spec || spec->direction != protocol::Direction::ToServer) {
        return drop(message.name + " is not a request");
    }
    if (message.truncated || message.trailingBytes != 0) {
        return drop(message.name + " of the wrong size (" + std::to_string(payload.size()) +
                    " bytes)");
    }
    auto rule = rules_.find(message.id);
    if (rule == rules_.end()) return drop(message.name + " has no rule on this server");
    if (rule->second.access == Access::LoggedIn && !session.player) {
        return drop(message.name + " before login");
    }
    try {
        rule->second.handler(session, message);
    } catch (const std::exception& error) {
        // The transaction rolled back and the player's state was not replaced: nothing of the
        // request was kept.
        session.log(message.name + " from " + session.peer() + " failed: " + error.what());
        session.send(FloatMessage("服务器繁忙，请稍后再试"));
    }
}

std::int64_t IntField(const protocol::Message& message, std::size_t index) {
    return std::get<std::int64_t>(message.values.at(index));
}

const std::string& TextField(const protocol::Message& message, std::size_t index) {
    return std::get<std::string>(message.values.at(index));
}

}  // namespace server
