#pragma once
// The report of a scenario run, written as JSON: the outcome, every step with its result, every
// request the client sent (decoded through the catalogue and as hex), every debug line, the
// state records, the key-value storage, the widget tree and the screenshots taken.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client/scenario/StatePaths.h"

namespace scenario {

struct StepResult {
    int line = 0;
    std::string source;
    std::string status = "not run";  // "passed", "failed", "not run"
    std::string message;             // why it failed, or what it did
    std::optional<Json> detail;      // what dump printed
};

struct ReportData {
    std::string scenarioFile;
    std::string outcome;  // "passed", "failed", "malformed"
    std::optional<int> failedLine;
    std::string failure;
    std::optional<double> failedTime;  // engine time when the step failed
    std::vector<StepResult> steps;
    std::vector<std::vector<std::uint8_t>> requests;
    std::size_t matchedRequests = 0;
    // The account code of the store login: masked wherever a request carries it.
    std::string secret;
    std::vector<std::string> log;
    std::optional<Json> state;
    std::optional<Json> store;
    std::optional<Json> widgets;
    std::vector<std::string> screenshots;
};

std::string HexOf(std::span<const std::uint8_t> bytes);

// The bytes with every occurrence of secret (when not empty) overwritten by '*'.
std::vector<std::uint8_t> MaskSecret(std::span<const std::uint8_t> bytes,
                                     const std::string& secret);

// One request: name and named values (or the decoding error) and the payload in hex. Every
// occurrence of secret (when not empty) is masked: its bytes become '*' and a text value that
// holds it reads "<account code>".
Json DescribeRequest(std::span<const std::uint8_t> payload, const std::string& secret = {});

Json ReportJson(const ReportData& data);

// False (with the reason) when the file cannot be written.
bool WriteReport(const std::filesystem::path& path, const Json& report, std::string& error);

}  // namespace scenario
