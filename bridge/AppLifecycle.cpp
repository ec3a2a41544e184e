/*
 * Keeps one process-wide hook, empty until SetLuaEndHook fills it, and runs it when OnLuaEnd is
 * called.
 */
#include "bridge/AppLifecycle.h"

#include <utility>

#include "engine/Log.h"

namespace {
std::function<void()>& Hook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

void OnLuaEnd() {
    engine::Log("OnLuaEnd");
    if (Hook()) Hook()();
}

void SetLuaEndHook(std::function<void()> hook) {
    Hook() = std::move(hook);
}
