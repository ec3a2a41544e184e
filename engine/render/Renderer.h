#pragma once
// The drawing back end of the engine.
//
// One Renderer is made at start for one of three back ends:
//  - Window: a real, resizable SDL window, first sized to fit the display's usable area. The
//    visible height is chosen once, from the first window's shape; after a resize the whole
//    design surface is scaled to fit the window and letter-boxed, so no screen is laid out
//    again, cut off or banded.
//  - Offscreen: a software renderer drawing into a memory surface whose frames can be read
//    back or saved as PNG (screenshots, CI, benchmarks). Needs no display.
//  - None: nothing is rasterised; frames are still batched into vertices and counted, so the
//    engine's own cost of a frame shows (the fastest tests, benchmarks).
//
// Coordinates handed to the renderer are design units with y up (the node tree's world
// space); the renderer maps them to pixels. Quads are batched: quads of the same texture go to
// the GPU (or software rasteriser) in one geometry submission, so the cost of a frame follows
// the number of texture changes rather than the number of draw calls. A quad also joins an
// earlier batch of its texture (up to a few batches back) when nothing drawn since overlaps it,
// which changes no pixel and saves the switches of interleaved screens (a portrait, its name,
// its bar, the next portrait...). A clip change sends everything pending.
#include <SDL.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/Geometry.h"

namespace engine {

class Texture;

enum class BackendKind { Window, Offscreen, None };

struct RendererConfig {
    BackendKind kind = BackendKind::Offscreen;
    int pixelWidth = 640;  // window or surface size in pixels
    int pixelHeight = 1136;
    std::string title = "Moonstar";
};

// The largest size of the shape w x h that fits into an area of areaW x areaH (w x h itself when
// it fits already), for the first window on a small display.
Size FitIntoArea(int w, int h, int areaW, int areaH);

// The back end named by the environment variable MOONSTAR_RENDER ("window", "offscreen",
// "none"); `fallback` when unset or unknown.
BackendKind BackendFromEnvironment(BackendKind fallback);

struct RenderStats {
    int quads = 0;        // quads drawn this frame
    int submissions = 0;  // geometry submissions this frame
};

class Renderer {
public:
    static constexpr float kDesignWidth = 640.0f;
    // Portrait shapes between these visible heights fill the window; others are letter-boxed.
    static constexpr float kMinVisibleHeight = 960.0f;
    static constexpr float kMaxVisibleHeight = 1600.0f;  // 640 x 1600: a 1:2.5 screen

    // Null (and a log line) when the back end cannot be started.
    static std::unique_ptr<Renderer> create(const RendererConfig& config);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    BackendKind kind() const { return kind_; }
    SDL_Renderer* sdlRenderer() const { return renderer_; }
    SDL_Window* window() const { return window_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }

    // The visible design surface: 640 wide, the height following the window's shape.
    Size visibleSize() const { return visibleSize_; }
    float pixelsPerUnit() const { return scale_; }
    // Window pixels (y down) to design units (y up) and back.
    Vec2 windowToDesign(Vec2 pixel) const;
    Vec2 designToWindow(Vec2 design) const;
    // Recomputes the design mapping for a new window size (the window back end calls it on
    // resize events). The first call chooses the visible height; on the window back end later
    // calls keep it and only scale and centre the surface.
    void resize(int pixelWidth, int pixelHeight);

    // --- a frame ---
    void beginFrame(Color4B clearColor = {0, 0, 0, 255});
    // The rectangle `texRect` of `texture` (pixels, y down) drawn over the local rectangle
    // (0, 0)-(size) placed by `world`, modulated by `color`.
    void drawTexture(Texture& texture, const Rect& texRect, const AffineTransform& world, Size size,
                     Color4B color, bool flipX = false, bool flipY = false);
    // A filled local rectangle (0, 0)-(size) placed by `world`.
    void drawSolid(const AffineTransform& world, Size size, Color4B color);
    // Restricts drawing to a world rectangle, intersected with the current clip.
    void pushClip(const Rect& worldRect);
    void popClip();
    // Whether a world rectangle lies wholly outside the current clip (false without a clip).
    bool isClippedAway(const Rect& worldRect) const;
    // Sends the pending batch.
    void flush();
    // Flushes and shows the frame (window) or keeps it for reading (offscreen).
    void endFrame();
    const RenderStats& stats() const { return stats_; }

    // The last frame as an RGBA32 surface the caller frees; null for None. A window's frame is
    // gone once shown, so on the window back end turn keepFrames on before drawing the frame
    // to read (each shown frame is then copied first, which costs a read-back per frame).
    SDL_Surface* readPixels() const;
    void setKeepFrames(bool keep) { keepFrames_ = keep; }
    bool saveFrame(const std::string& pngPath) const;

private:
    Renderer() = default;
    // Quads waiting to be sent, one batch per run of a texture.
    struct Batch {
        Texture* texture = nullptr;  // null: solid colour
        // Keeps the texture alive until it is sent, whatever its owners do meanwhile.
        std::shared_ptr<Texture> hold;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
        std::vector<SDL_FRect> boxes;  // each quad's bounds, pixels
        SDL_FRect bounds{};
        bool overlaps(const SDL_FRect& box) const;
    };
    // How many batches back a quad may join one of its texture; how many quads of a batch are
    // compared one by one.
    static constexpr int kLookBack = 8;
    static constexpr std::size_t kFineBoxes = 16;

    SDL_Vertex vertex(Vec2 design, float u, float v, SDL_Color color) const;
    void addQuad(Texture* texture, const std::array<SDL_Vertex, 4>& corners);
    Batch& batchFor(Texture* texture, const SDL_FRect& box);
    void flushWithoutDrawing();
    SDL_Rect clipToPixels(const Rect& worldRect) const;
    void applyClip();
    SDL_Surface* readBack() const;

    BackendKind kind_ = BackendKind::None;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* target_ = nullptr;  // the offscreen surface
    SDL_Surface* kept_ = nullptr;    // the last shown window frame, when keepFrames is on
    bool keepFrames_ = false;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    Size visibleSize_{kDesignWidth, 1136.0f};
    float scale_ = 1.0f;
    Vec2 offset_;
    bool visibleHeightChosen_ = false;

    std::vector<Batch> batches_;  // the first open_ are pending, in drawing order
    std::size_t open_ = 0;
    std::vector<Rect> clips_;
    RenderStats stats_;
};

}  // namespace engine
