#pragma once
// Puts a renderer behind the director: every frame draws the running scene, the director's
// visible size follows the renderer's design mapping, and (window back end) SDL events
// become touches in design units, the back and menu keys, and keyboard text.
//
//   auto display = engine::Display::create({engine::BackendKind::Window, 640, 1136});
//   engine::Director::instance().mainLoop([&] { return display->pumpEvents(); });
//
// Mouse button 1 is touch 0; fingers are touches 1 and up. Escape and the Android back key
// (AC_BACK) are the back key; the menu key is the menu key.
//
// Background and foreground: phones report them as SDL's app events. A desktop has none, so
// minimising the window is going to the background and restoring it is the return; each change
// is reported once, whichever events announce it.
#include <functional>
#include <memory>

#include "engine/render/Renderer.h"

union SDL_Event;

namespace engine {

class Display {
public:
    // Null when the back end cannot start (the reason is logged).
    static std::unique_ptr<Display> create(const RendererConfig& config);
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    Renderer& renderer() { return *renderer_; }
    void setClearColor(Color4B color) { clearColor_ = color; }

    // Handles every pending SDL event; false once the window was closed.
    bool pumpEvents();
    // One SDL event (public for tests, which build events by hand).
    void handleEvent(const SDL_Event& event);

    // Called when the platform sends the app to the background or back to the foreground.
    std::function<void()> onEnterBackground;
    std::function<void()> onEnterForeground;

private:
    explicit Display(std::unique_ptr<Renderer> renderer);
    Vec2 windowPointToDesign(float x, float y) const;
    void syncVisibleSize();
    void enterBackground();
    void enterForeground();

    std::unique_ptr<Renderer> renderer_;
    Color4B clearColor_{0, 0, 0, 255};
    bool quit_ = false;
    bool mouseDown_ = false;
    bool inBackground_ = false;
};

}  // namespace engine
