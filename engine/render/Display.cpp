/*
 * Connects the renderer to the director in both directions. Going out, a draw hook installed by
 * the constructor wraps the scene's visit in beginFrame() and endFrame(). Coming in, pumpEvents()
 * drains SDL's queue into handleEvent(), which turns positions into design units and passes them
 * to the touch dispatcher, or sends keys and text to the keypad dispatcher and the text input. Two
 * flags filter the input: mouseDown_ ties moves and releases to an accepted press, and
 * inBackground_ keeps repeated background or foreground events from being reported twice.
 */
#include "engine/render/Display.h"

#include <SDL.h>

#include <cstdlib>

#include "engine/Director.h"
#include "engine/KeypadDispatcher.h"
#include "engine/Scene.h"
#include "engine/TouchDispatcher.h"
#include "engine/render/Texture.h"
#include "engine/ui/TextInput.h"

namespace engine {

std::unique_ptr<Display> Display::create(const RendererConfig& config) {
    // A headless back end must not look for a display: choose SDL's dummy video driver
    // unless the caller chose one.
    if (config.kind != BackendKind::Window) setenv("SDL_VIDEODRIVER", "dummy", 0);
    auto renderer = Renderer::create(config);
    if (!renderer) return nullptr;
    std::unique_ptr<Display> display(new Display(std::move(renderer)));
    return display;
}

// The hook captures this, so it must not outlive the object; the destructor removes it. The
// visible size is set first, before a frame can be drawn through the hook.
Display::Display(std::unique_ptr<Renderer> renderer) : renderer_(std::move(renderer)) {
    syncVisibleSize();
    Director::instance().setDrawHook([this](Scene& scene) {
        renderer_->beginFrame(clearColor_);
        scene.visit(*renderer_, AffineTransform::identity());
        renderer_->endFrame();
    });
}

Display::~Display() {
    // Runs before renderer_ is destroyed, so the director cannot draw through a dead renderer.
    Director::instance().setDrawHook(nullptr);
}

void Display::syncVisibleSize() {
    Director::instance().setVisibleSize(renderer_->visibleSize());
    Director::instance().setVisibleOrigin({0, 0});
}

Vec2 Display::windowPointToDesign(float x, float y) const {
    // Window coordinates are in points; the renderer works in output pixels (they differ on
    // high-density screens).
    float sx = 1, sy = 1;
    // With a 640-point-wide window and 1280 output pixels, sx is 2 and a click at x = 100 becomes
    // pixel 200. Without a window, or with a zero size that cannot be divided by, the factors stay
    // 1.
    if (SDL_Window* w = renderer_->window()) {
        int ww = 0, wh = 0;
        SDL_GetWindowSize(w, &ww, &wh);
        if (ww > 0 && wh > 0) {
            sx = static_cast<float>(renderer_->pixelWidth()) / static_cast<float>(ww);
            sy = static_cast<float>(renderer_->pixelHeight()) / static_cast<float>(wh);
        }
    }
    return renderer_->windowToDesign({x * sx, y * sy});
}

void Display::enterBackground() {
    if (inBackground_) return;
    inBackground_ = true;
    // The release of a touch held now may never arrive, so touches are cancelled. Clearing
    // mouseDown_ as well keeps a later mouse move or release from acting on the cancelled touch 0.
    Director::instance().touchDispatcher().cancelAllTouches();
    mouseDown_ = false;
    if (onEnterBackground) onEnterBackground();
}

void Display::enterForeground() {
    // A window is also "restored" after being maximised; without a preceding background that is
    // not a return and nothing is reported.
    if (!inBackground_) return;
    inBackground_ = false;
    if (onEnterForeground) onEnterForeground();
}

bool Display::pumpEvents() {
    SDL_Event event;
    // The check is repeated before each poll, so without SDL's event subsystem the loop ends at
    // once. A quit event only sets quit_; the events queued behind it are still handled.
    while (SDL_WasInit(SDL_INIT_EVENTS) && SDL_PollEvent(&event))
        handleEvent(event);
    return !quit_;
}

void Display::handleEvent(const SDL_Event& event) {
    auto& touches = Director::instance().touchDispatcher();
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            // The size is asked of the renderer, in output pixels, because the event carries
            // window points. The back end without an SDL renderer has nothing to resize.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && renderer_->sdlRenderer()) {
                int w = 0, h = 0;
                SDL_GetRendererOutputSize(renderer_->sdlRenderer(), &w, &h);
                renderer_->resize(w, h);
                syncVisibleSize();
            } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                enterBackground();
            } else if (event.window.event == SDL_WINDOWEVENT_RESTORED ||
                       event.window.event == SDL_WINDOWEVENT_MAXIMIZED) {
                enterForeground();
            }
            // The window lost what was presented (resized, uncovered): draw it again.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_EXPOSED)
                Director::instance().requestRedraw();
            break;
        case SDL_RENDER_DEVICE_RESET:
            // The GPU lost every texture (phones, some desktop drivers): upload them again
            // when next drawn.
            Texture::releaseUploadsFor(renderer_->sdlRenderer());
            Director::instance().requestRedraw();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
            enterBackground();
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            enterForeground();
            break;
        case SDL_MOUSEBUTTONDOWN:
            // Touch screens also send mouse events; fingers are handled on their own.
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT)
                break;
            // Marks a press that was accepted; without it, hovering would send moves for a touch
            // that never began.
            mouseDown_ = true;
            touches.touchBegan(0, windowPointToDesign(static_cast<float>(event.button.x),
                                                      static_cast<float>(event.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            touches.touchMoved(0, windowPointToDesign(static_cast<float>(event.motion.x),
                                                      static_cast<float>(event.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which == SDL_TOUCH_MOUSEID || event.button.button != SDL_BUTTON_LEFT ||
                !mouseDown_)
                break;
            mouseDown_ = false;
            touches.touchEnded(0, windowPointToDesign(static_cast<float>(event.button.x),
                                                      static_cast<float>(event.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            // Finger positions are fractions of the window.
            Vec2 pixel{event.tfinger.x * static_cast<float>(renderer_->pixelWidth()),
                       event.tfinger.y * static_cast<float>(renderer_->pixelHeight())};
            // Already in output pixels, so this skips windowPointToDesign(), which would apply the
            // point-to-pixel factor a second time.
            Vec2 at = renderer_->windowToDesign(pixel);
            // Finger 0 becomes touch 1 and finger 1000005 becomes touch 6: the remainder fits an
            // int, and adding 1 keeps the first finger off the mouse's touch 0.
            int id = static_cast<int>(event.tfinger.fingerId % 1000000) + 1;
            if (event.type == SDL_FINGERDOWN) touches.touchBegan(id, at);
            if (event.type == SDL_FINGERMOTION) touches.touchMoved(id, at);
            if (event.type == SDL_FINGERUP) touches.touchEnded(id, at);
            break;
        }
        case SDL_TEXTINPUT:
            ui::TextInput::instance().insertText(event.text.text);
            break;
        // Backspace and Return do not arrive as SDL_TEXTINPUT, so they are taken from the key
        // events. Repeats of a held key count as presses, so holding Backspace keeps deleting.
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
                case SDLK_BACKSPACE:
                    ui::TextInput::instance().deleteBackward();
                    break;
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    ui::TextInput::instance().submit();
                    break;
                case SDLK_ESCAPE:
                case SDLK_AC_BACK:
                    Director::instance().keypadDispatcher().dispatch(KeypadKey::Back);
                    break;
                case SDLK_MENU:
                    Director::instance().keypadDispatcher().dispatch(KeypadKey::Menu);
                    break;
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

}  // namespace engine
