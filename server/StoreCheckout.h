#pragma once
// The store stand-in's checkout, as the HTTP route hands it to the payment rules: a paid order
// for a player of the device account that the route has already checked.

#include <cstdint>
#include <functional>
#include <string>

namespace server {

struct StorePayRequest {
    std::string device;  // from a verified account code
    std::int64_t actorID = 0;
    int offer = 0;
    int amount = 0;  // hundredths of the money unit
    std::string note;
};

struct StorePayAnswer {
    int status = 500;  // HTTP status
    std::string body;  // the order ID on success, else the reason
};

using StoreCheckout = std::function<StorePayAnswer(const StorePayRequest&)>;

}  // namespace server
