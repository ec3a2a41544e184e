/*
 * Builds the update addresses from a base and a fixed file name, and holds the login texts as
 * globals. Both are filled during static initialisation, so they are usable before main, and
 * InitLoginstringsUnit assigns them all again.
 */
#include "client/loginstrings.h"

#include <cstdlib>

#ifndef MOONSTAR_UPDATE_BASE_URL
#define MOONSTAR_UPDATE_BASE_URL "http://127.0.0.1:28080/"
#endif
#ifndef MOONSTAR_UPDATE_ALT_BASE_URL
#define MOONSTAR_UPDATE_ALT_BASE_URL "http://127.0.0.1:28081/"
#endif

namespace {

constexpr const char* kVersionFile = "ver.txt";
constexpr const char* kPackageFile = "update.zip";
constexpr const char* kServerListFile = "server.txt";

// The default update host: the environment's MOONSTAR_UPDATE_BASE_URL (a run against a local
// server), else the build setting; always ends with '/'.
std::string DefaultUpdateBase() {
    const char* env = std::getenv("MOONSTAR_UPDATE_BASE_URL");
    // A variable that is set but empty counts as unset.
    std::string base = (env && *env) ? env : MOONSTAR_UPDATE_BASE_URL;
    if (base.empty() || base.back() != '/') base += '/';
    return base;
}

void SetEndpoints(const std::string& base) {
    update_verUrl = base + kVersionFile;
    update_packUrl = base + kPackageFile;
    update_ServerlistUrl = base + kServerListFile;
}

}  // namespace

// The list is expanded here as definitions and in InitLoginstringsUnit as assignments, so a text
// added to it is also reset.
#define TEXT_ENTRY(name, text) std::string name = text;
#include "client/loginstrings_texts.inc"
#undef TEXT_ENTRY

std::string update_verUrl = DefaultUpdateBase() + kVersionFile;
std::string update_packUrl = DefaultUpdateBase() + kPackageFile;
std::string update_ServerlistUrl = DefaultUpdateBase() + kServerListFile;

void UseAlternateUpdateEndpoints() {
    // No slash is added on this path, so the build setting must end with one.
    SetEndpoints(MOONSTAR_UPDATE_ALT_BASE_URL);
}

void InitLoginstringsUnit() {
#define TEXT_ENTRY(name, text) name = text;
#include "client/loginstrings_texts.inc"
#undef TEXT_ENTRY
    SetEndpoints(DefaultUpdateBase());
}
