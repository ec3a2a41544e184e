#pragma once
// From request ID to the rule that handles it. Every payload is decoded through the catalogue
// first; an unknown ID, a server message, a packet of the wrong size, a request without a rule
// or a request before login is logged and dropped, never trusted.

#include <cstdint>
#include <functional>
#include <map>
#include <span>

#include "protocol/Codec.h"
#include "server/Session.h"

namespace server {

enum class Access { BeforeLogin, LoggedIn };

// Dropped requests logged per session; later ones are only counted.
inline constexpr int kLoggedDropsPerSession = 20;

using RequestHandler = std::function<void(Session&, const protocol::Message&)>;

class Dispatcher {
public:
    void on(std::int32_t requestID, Access access, RequestHandler handler);
    bool handles(std::int32_t requestID) const { return rules_.count(requestID) > 0; }

    void dispatch(Session& session, std::span<const std::uint8_t> payload) const;

private:
    struct Rule {
        Access access;
        RequestHandler handler;
    };
    std::map<std::int32_t, Rule> rules_;
};

// Field access by position in a decoded request (the catalogue fixes the positions).
std::int64_t IntField(const protocol::Message& message, std::size_t index);
const std::string& TextField(const protocol::Message& message, std::size_t index);

}  // namespace server
