#pragma once
// The game's state records (client/maindef.h) as one JSON object, and state paths into it.
//
// Each record appears under its own name. Absent values (an empty optional) are left out, lists
// are arrays, maps are objects keyed by the decimal key. A state path is the record name and then
// field names, map keys and list positions separated by dots; list positions count from 1, as
// the game counts them: "g_actorData.level", "g_packageData.901", "g_heroData.3.hasEquip.2".

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace scenario {

using Json = nlohmann::ordered_json;

// Every record, read now.
Json StateSnapshot();

// True when the path's first segment names a record.
bool IsStatePath(std::string_view path);

// The value at the path; nothing when some segment is absent (an absent optional included).
std::optional<Json> LookupState(std::string_view path);

// Looks the path up in a snapshot (the same rules).
std::optional<Json> LookupIn(const Json& root, std::string_view path);

}  // namespace scenario
