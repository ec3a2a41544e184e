/*
 * Turns the data gathered during a run into one JSON object and writes it to a file. ReportJson
 * walks the steps and requests; each request goes through DescribeRequest, which decodes it and
 * hides the secret in its text values and, through MaskSecret, in its hex. WriteReport is the only
 * function here that touches the disk.
 */
#include "client/scenario/ScenarioReport.h"

#include <algorithm>
#include <fstream>

#include "protocol/Codec.h"

namespace scenario {

// Two lower-case digits per byte, the high half first: 31 becomes "1f".
std::string HexOf(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (std::uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

std::vector<std::uint8_t> MaskSecret(std::span<const std::uint8_t> bytes,
                                     const std::string& secret) {
    std::vector<std::uint8_t> out(bytes.begin(), bytes.end());
    // An empty pattern is found at once at every position, so the loop below would never move on.
    if (secret.empty()) return out;
    auto it = out.begin();
    while ((it = std::search(it, out.end(), secret.begin(), secret.end())) != out.end()) {
        std::fill_n(it, secret.size(), static_cast<std::uint8_t>('*'));
        // Goes on behind the masked stretch. The length does not change, so the other bytes keep
        // their places in the hex.
        it += static_cast<std::ptrdiff_t>(secret.size());
    }
    return out;
}

Json DescribeRequest(std::span<const std::uint8_t> payload, const std::string& secret) {
    Json out = Json::object();
    auto decoded = protocol::DecodePayload(payload);
    if (decoded) {
        const protocol::Message& message = *decoded.value;
        out["name"] = message.name;
        Json values = Json::object();
        const std::vector<std::string> names = protocol::ValueNames(message);
        for (std::size_t i = 0; i < message.values.size() && i < names.size(); ++i) {
            const auto* text = std::get_if<std::string>(&message.values[i]);
            // The whole value is replaced, even when the secret is only a part of it.
            if (text && !secret.empty() && text->find(secret) != std::string::npos) {
                values[names[i]] = "<account code>";
            } else {
                std::visit([&](const auto& v) { values[names[i]] = v; }, message.values[i]);
            }
        }
        out["values"] = std::move(values);
        if (message.truncated) out["truncated"] = true;
        if (message.trailingBytes > 0) out["trailingBytes"] = message.trailingBytes;
    } else {
        out["error"] = decoded.error;
    }
    // Added whether or not the payload decodes, so an unknown request can still be examined.
    out["hex"] = HexOf(MaskSecret(payload, secret));
    return out;
}

Json ReportJson(const ReportData& data) {
    Json report = Json::object();
    report["scenario"] = data.scenarioFile;
    report["outcome"] = data.outcome;
    // A malformed scenario has a line but no engine time, so the time is added separately.
    if (data.failedLine) {
        report["failure"] = Json{{"line", *data.failedLine}, {"message", data.failure}};
        if (data.failedTime) report["failure"]["time"] = *data.failedTime;
    }
    Json steps = Json::array();
    for (const StepResult& step : data.steps) {
        Json s{{"line", step.line}, {"step", step.source}, {"result", step.status}};
        if (!step.message.empty()) s["message"] = step.message;
        if (step.detail) s["detail"] = *step.detail;
        steps.push_back(std::move(s));
    }
    report["steps"] = std::move(steps);
    Json requests = Json::array();
    for (std::size_t i = 0; i < data.requests.size(); ++i) {
        Json r = DescribeRequest(data.requests[i], data.secret);
        // Requests are matched strictly in order, so a count is enough: with 2 matched, indexes 0
        // and 1 are true and the rest false.
        r["matched"] = i < data.matchedRequests;
        requests.push_back(std::move(r));
    }
    report["requests"] = std::move(requests);
    report["log"] = data.log;
    // These keys are present in every report, with null when the run did not get far enough to
    // fill them.
    report["state"] = data.state.value_or(Json(nullptr));
    report["store"] = data.store.value_or(Json(nullptr));
    report["widgets"] = data.widgets.value_or(Json(nullptr));
    report["screenshots"] = data.screenshots;
    return report;
}

bool WriteReport(const std::filesystem::path& path, const Json& report, std::string& error) {
    // An earlier report at this path is replaced. A missing directory is not created and counts as
    // a failure to open.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot open " + path.string();
        return false;
    }
    // Texts from the game or the scenario may hold bytes that are not UTF-8; keep the report
    // readable instead of failing on them.
    out << report.dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    if (!out) {
        error = "cannot write " + path.string();
        return false;
    }
    return true;
}

}  // namespace scenario
