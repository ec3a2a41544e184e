#pragma once
// How the game tells the platform layer that it is ending. The client calls OnLuaEnd once, just
// before it ends the main loop; the platform layer observes it through a hook (to close the
// store session, flush its logs, or finish the activity).

#include <functional>

// Called by the client before the main loop ends; runs the hook, if one is set.
void OnLuaEnd();

// Sets the hook that OnLuaEnd runs (an empty function removes it).
void SetLuaEndHook(std::function<void()> hook);
