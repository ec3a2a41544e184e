#pragma once
// Which kind of device the game runs on. Phones report going to the background and coming back
// themselves; a desktop build adapts a few phone behaviours to a window (minimise and restore,
// a tap on the reconnection popup).

#if defined(__ANDROID__) || (defined(__APPLE__) && defined(TARGET_OS_IPHONE) && TARGET_OS_IPHONE)
inline constexpr bool kDesktopPlatform = false;
#else
inline constexpr bool kDesktopPlatform = true;
#endif
