#pragma once
// The requests of logged-in players that a rule module's service answers, each with one of its
// methods: a method that reads the request, or one that needs nothing of it beyond its arrival.
// The dispatcher's rules hold the service, so it lives as long as the server does.

#include <cstdint>
#include <memory>
#include <utility>

#include "protocol/Codec.h"
#include "server/Dispatcher.h"
#include "server/Session.h"

namespace server {

template <class Service>
class ServiceRequests {
public:
    ServiceRequests(Dispatcher& dispatcher, std::shared_ptr<Service> service)
        : dispatcher_(dispatcher), service_(std::move(service)) {}

    void on(std::int32_t requestID, void (Service::*handler)(Session&, const protocol::Message&)) {
        dispatcher_.on(requestID, Access::LoggedIn,
                       [service = service_, handler](Session& s, const protocol::Message& m) {
                           (*service.*handler)(s, m);
                       });
    }

    void on(std::int32_t requestID, void (Service::*handler)(Session&)) {
        dispatcher_.on(requestID, Access::LoggedIn,
                       [service = service_, handler](Session& s, const protocol::Message&) {
                           (*service.*handler)(s);
                       });
    }

private:
    Dispatcher& dispatcher_;
    std::shared_ptr<Service> service_;
};

}  // namespace server
