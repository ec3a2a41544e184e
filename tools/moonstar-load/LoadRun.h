#pragma once
// A load on the reference server over its real ports: players get their account codes from the
// store route, log in and read their idle battle streams, while hostile clients do their worst
// (flood valid team changes, stop reading, or connect and say nothing). During a measuring
// window newcomers log in one after another; the run reports how long their logins took and the
// longest silence any streaming player met.

#include <functional>
#include <string>
#include <vector>

namespace load {

enum class Hostile { None, Flood, Stall, Silent };

struct LoadOptions {
    std::string host = "127.0.0.1";
    unsigned short gamePort = 0;
    unsigned short httpPort = 0;
    int players = 100;   // streaming players logged in before the window
    int newcomers = 20;  // logins measured during the window
    double windowSeconds = 10;
    Hostile hostile = Hostile::None;
    int hostiles = 1;                   // hostile clients of that kind
    int loginsInFlight = 64;            // the ramp's logins at once
    std::string devicePrefix = "10ad";  // distinct runs on one database use distinct prefixes
};

struct LoadFigures {
    int streaming = 0;                     // players whose stream was read through the window
    int failedLogins = 0;                  // logins refused or never answered
    std::vector<double> newcomerLoginMs;   // until the idle state came (the screen is ready)
    std::vector<double> newcomerAnswerMs;  // until the login was accepted
    double maxStreamGapSeconds = 0;
    double windowSeconds = 0;  // as measured
};

// Runs the load; throws std::runtime_error when the server cannot be reached at all.
// windowStarts runs when the measuring window opens (after the ramp).
LoadFigures RunLoad(const LoadOptions& options, const std::function<void()>& windowStarts = {});

// The value below which the given share of the values lie (0 for none).
double Percentile(std::vector<double> values, double share);

}  // namespace load
