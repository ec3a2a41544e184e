/*
 * Collects quads into batches per texture and hands them to SDL with few draw calls. A frame runs
 * from beginFrame(), which clears, through drawTexture() and drawSolid(), which convert corners to
 * output pixels and queue them with addQuad(), to endFrame(), which flushes and presents. Queued
 * quads are drawn with the clip in force at flush time, so pushClip() and popClip() flush before
 * they change it. scale_ and offset_, set by resize(), define the mapping between design units and
 * pixels in both directions. Without an SDL renderer the same path runs and counts its statistics
 * but draws nothing.
 */
#include "engine/render/Renderer.h"

#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/Log.h"
#include "engine/render/Texture.h"

namespace engine {

// The match is exact and case-sensitive: "Window" or an unknown word gives the fallback, just as
// an unset variable does.
BackendKind BackendFromEnvironment(BackendKind fallback) {
    const char* value = std::getenv("MOONSTAR_RENDER");
    if (!value) return fallback;
    std::string_view v(value);
    if (v == "window") return BackendKind::Window;
    if (v == "offscreen") return BackendKind::Offscreen;
    if (v == "none") return BackendKind::None;
    return fallback;
}

// Shrinks but never enlarges, as the factor is capped at 1: 640 x 1136 in an area of 1920 x 568
// gives min(1, 3, 0.5) = 0.5, so 320 x 568. Rounding down keeps the result inside the area; an
// empty area leaves the size alone.
Size FitIntoArea(int w, int h, int areaW, int areaH) {
    const float width = static_cast<float>(std::max(1, w));
    const float height = static_cast<float>(std::max(1, h));
    if (areaW <= 0 || areaH <= 0) return {width, height};
    const float f =
        std::min({1.0f, static_cast<float>(areaW) / width, static_cast<float>(areaH) / height});
    return {std::floor(width * f), std::floor(height * f)};
}

// Builds into a unique_ptr, so on a failed step the early return runs the destructor, which frees
// what had been created until then.
std::unique_ptr<Renderer> Renderer::create(const RendererConfig& config) {
    std::unique_ptr<Renderer> r(new Renderer());
    r->kind_ = config.kind;
    int w = std::max(1, config.pixelWidth), h = std::max(1, config.pixelHeight);
    switch (config.kind) {
        case BackendKind::Window: {
            if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
                Log(std::string("Renderer, cannot start video: ") + SDL_GetError());
                return nullptr;
            }
            // SDL reads this hint when a texture is created, so it has to be set before the first
            // upload. "1" selects linear filtering.
            SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
            // A display lower than the surface (1080 pixels for 1136 units, less the task bar)
            // gets a smaller window of the same shape, so the whole surface shows.
            if (SDL_Rect usable; SDL_GetDisplayUsableBounds(0, &usable) == 0) {
                const Size fitted = FitIntoArea(w, h, usable.w, usable.h);
                w = static_cast<int>(fitted.width);
                h = static_cast<int>(fitted.height);
            }
            r->window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, w, h,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
            if (!r->window_) {
                Log(std::string("Renderer, cannot open a window: ") + SDL_GetError());
                return nullptr;
            }
            r->renderer_ = SDL_CreateRenderer(r->window_, -1, SDL_RENDERER_PRESENTVSYNC);
            // Not every driver offers vsync; the second attempt accepts whatever renderer SDL can
            // give.
            if (!r->renderer_) r->renderer_ = SDL_CreateRenderer(r->window_, -1, 0);
            if (!r->renderer_) {
                Log(std::string("Renderer, cannot create a renderer: ") + SDL_GetError());
                return nullptr;
            }
            // From here w and h are output pixels rather than window points, which is what
            // resize() below expects.
            SDL_GetRendererOutputSize(r->renderer_, &w, &h);
            // The shape asked for, not the fitted window's rounded one, sets the visible height.
            r->visibleSize_ = {kDesignWidth,
                               std::clamp(kDesignWidth * static_cast<float>(config.pixelHeight) /
                                              static_cast<float>(config.pixelWidth),
                                          kMinVisibleHeight, kMaxVisibleHeight)};
            // Tells resize() to keep this height instead of deriving one from the window's actual
            // pixels.
            r->visibleHeightChosen_ = true;
            break;
        }
        case BackendKind::Offscreen:
            // ARGB8888: SDL's software renderer has its fast blending fills for this layout
            // only (a popup's backdrop fills the screen); frames are read back as RGBA32.
            r->target_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (r->target_) r->renderer_ = SDL_CreateSoftwareRenderer(r->target_);
            // One check covers both failures, since without a surface renderer_ was never set.
            if (!r->renderer_) {
                Log(std::string("Renderer, cannot create the offscreen surface: ") +
                    SDL_GetError());
                return nullptr;
            }
            break;
        case BackendKind::None:
            break;
    }
    // Applies to fills and to geometry without a texture; without it, translucent solids would
    // overwrite what lies below them.
    if (r->renderer_) SDL_SetRenderDrawBlendMode(r->renderer_, SDL_BLENDMODE_BLEND);
    r->resize(w, h);
    return r;
}

// Order matters: uploaded textures belong to the SDL renderer and go before it, and the renderer
// goes before the surface or window it draws into.
Renderer::~Renderer() {
    if (renderer_) {
        Texture::releaseUploadsFor(renderer_);
        SDL_DestroyRenderer(renderer_);
    }
    if (target_) SDL_FreeSurface(target_);
    if (kept_) SDL_FreeSurface(kept_);
    if (window_) SDL_DestroyWindow(window_);
}

void Renderer::resize(int pixelWidth, int pixelHeight) {
    pixelWidth_ = std::max(1, pixelWidth);
    pixelHeight_ = std::max(1, pixelHeight);
    float pw = static_cast<float>(pixelWidth_), ph = static_cast<float>(pixelHeight_);
    // The screens are laid out once for the visible height: a resized window scales them.
    if (kind_ != BackendKind::Window || !visibleHeightChosen_) {
        visibleSize_ = {kDesignWidth,
                        std::clamp(kDesignWidth * ph / pw, kMinVisibleHeight, kMaxVisibleHeight)};
        visibleHeightChosen_ = true;
    }
    const float visibleHeight = visibleSize_.height;
    // The smaller ratio lets the whole design area fit; offset_ then splits the leftover pixels
    // evenly between the two sides. The sizes are at least 1, so scale_ cannot become 0 and
    // windowToDesign() can divide by it.
    scale_ = std::min(pw / kDesignWidth, ph / visibleHeight);
    offset_ = {(pw - kDesignWidth * scale_) / 2.0f, (ph - visibleHeight * scale_) / 2.0f};
}

// Pixels count y downwards from the top, design units upwards from the bottom. With scale_ 2,
// offset_ (0, 10) and a visible height of 1136, pixel (200, 110) is design point (100, 1136 - 50)
// = (100, 1086). designToWindow() is the exact inverse.
Vec2 Renderer::windowToDesign(Vec2 pixel) const {
    return {(pixel.x - offset_.x) / scale_, visibleSize_.height - (pixel.y - offset_.y) / scale_};
}

Vec2 Renderer::designToWindow(Vec2 design) const {
    return {offset_.x + design.x * scale_, offset_.y + (visibleSize_.height - design.y) * scale_};
}

void Renderer::beginFrame(Color4B clearColor) {
    stats_ = {};
    // Drops quads queued outside a frame, which would otherwise appear in this one.
    flushWithoutDrawing();
    clips_.clear();
    if (!renderer_) return;
    // A clip left from the previous frame would also cut the fill of the design area below.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_Rect surface{static_cast<int>(std::lround(offset_.x)),
                     static_cast<int>(std::lround(offset_.y)),
                     static_cast<int>(std::lround(kDesignWidth * scale_)),
                     static_cast<int>(std::lround(visibleSize_.height * scale_))};
    const bool noBars =
        surface.x <= 0 && surface.y <= 0 && surface.w >= pixelWidth_ && surface.h >= pixelHeight_;
    if (noBars && clearColor.a == 255) {
        // One clear does: there are no letter-box bars and the colour hides what lay below.
        SDL_SetRenderDrawColor(renderer_, clearColor.r, clearColor.g, clearColor.b, 255);
        SDL_RenderClear(renderer_);
        return;
    }
    // Black goes first over everything, so a translucent clear colour blends with black and not
    // with the previous frame.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);  // the letter-box bars
    SDL_SetRenderDrawColor(renderer_, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    SDL_RenderFillRect(renderer_, &surface);
}

void Renderer::flushWithoutDrawing() {
    // With renderer_ set to null for the moment, flush() empties the batches without drawing. It
    // still counts submissions, hence the second reset of stats_.
    SDL_Renderer* keep = renderer_;
    renderer_ = nullptr;
    flush();
    renderer_ = keep;
    stats_ = {};
}

Renderer::Batch& Renderer::batchFor(Texture* texture, const SDL_FRect& box) {
    // A quad may join an earlier batch of its texture when nothing drawn since overlaps it:
    // drawing it earlier then changes no pixel.
    int looked = 0;
    // Goes back from the newest batch. For quads A, B, A the third joins the first batch if it
    // does not overlap B, giving two draw calls instead of three; if it does overlap, it must be
    // drawn after B and opens a new batch. The texture is compared before the overlap because
    // order inside a batch is kept anyway.
    for (std::size_t i = open_; i-- > 0 && looked < kLookBack; ++looked) {
        Batch& batch = batches_[i];
        if (batch.texture == texture) return batch;
        if (batch.overlaps(box)) break;
    }
    if (open_ == batches_.size()) batches_.emplace_back();
    Batch& batch = batches_[open_++];
    batch.texture = texture;
    // Keeps the texture alive until flush(). A texture not owned by a shared_ptr gives null here,
    // and its owner must then keep it until the flush.
    batch.hold = texture ? texture->weak_from_this().lock() : nullptr;
    return batch;
}

bool Renderer::Batch::overlaps(const SDL_FRect& box) const {
    // Boxes that merely touch count as apart: 0 to 10 and 10 to 20 share no pixel area.
    auto apart = [&box](const SDL_FRect& r) {
        return r.x + r.w <= box.x || box.x + box.w <= r.x || r.y + r.h <= box.y ||
               box.y + box.h <= r.y;
    };
    if (apart(bounds)) return false;
    // Past a few quads only the bounds are compared, so a look-back stays cheap.
    if (boxes.size() > kFineBoxes) return true;
    // The bounds of scattered quads also cover the gaps between them, so each box is tested before
    // an overlap is reported.
    for (const SDL_FRect& r : boxes)
        if (!apart(r)) return true;
    return false;
}

void Renderer::addQuad(Texture* texture, const std::array<SDL_Vertex, 4>& corners) {
    float x0 = corners[0].position.x, x1 = x0, y0 = corners[0].position.y, y1 = y0;
    for (const SDL_Vertex& v : corners) {
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    // The upright box around the corners. For a rotated quad it is larger than the quad, which can
    // only prevent a merge, never allow a wrong one.
    const SDL_FRect box{x0, y0, x1 - x0, y1 - y0};
    Batch& batch = batchFor(texture, box);
    // Indices count from the batch's first vertex: the second quad has base 4 and adds 4, 5, 6 and
    // 4, 6, 7, two triangles sharing a diagonal.
    const int base = static_cast<int>(batch.vertices.size());
    batch.vertices.insert(batch.vertices.end(), corners.begin(), corners.end());
    for (int i : {0, 1, 2, 0, 2, 3})
        batch.indices.push_back(base + i);
    // flush() empties boxes but leaves bounds as it was, so the first quad must replace the old
    // bounds, not extend them.
    if (batch.boxes.empty()) {
        batch.bounds = box;
    } else {
        // The far edges are computed before x and y move, because w and h are relative to the old
        // corner.
        const float bx1 = std::max(batch.bounds.x + batch.bounds.w, x1);
        const float by1 = std::max(batch.bounds.y + batch.bounds.h, y1);
        batch.bounds.x = std::min(batch.bounds.x, x0);
        batch.bounds.y = std::min(batch.bounds.y, y0);
        batch.bounds.w = bx1 - batch.bounds.x;
        batch.bounds.h = by1 - batch.bounds.y;
    }
    batch.boxes.push_back(box);
}

SDL_Vertex Renderer::vertex(Vec2 design, float u, float v, SDL_Color color) const {
    Vec2 p = designToWindow(design);
    return SDL_Vertex{SDL_FPoint{p.x, p.y}, color, SDL_FPoint{u, v}};
}

void Renderer::drawTexture(Texture& texture, const Rect& texRect, const AffineTransform& world,
                           Size size, Color4B color, bool flipX, bool flipY) {
    // A single-colour image looks the same as a fill of its colour, however stretched, and a
    // fill is far cheaper to blend than a stretched image.
    if (const std::optional<Color4B> only = texture.uniformColor()) {
        // Multiplies two channels as fractions of 255, rounded: 255 leaves the other value
        // unchanged, and 128 times 128 gives 64.
        auto times = [](Uint8 a, Uint8 b) { return static_cast<Uint8>((a * b + 127) / 255); };
        drawSolid(world, size,
                  {times(color.r, only->r), times(color.g, only->g), times(color.b, only->b),
                   times(color.a, only->a)});
        return;
    }
    // Stands after the single-colour branch because drawSolid() counts its own quad. Fully
    // transparent quads are counted but not queued.
    ++stats_.quads;
    if (color.a == 0) return;
    // Skips the quad if the texture cannot be uploaded. Without a renderer the test is passed
    // over, so batches are still formed and counted.
    if (renderer_ && !texture.sdlTexture(renderer_)) return;
    float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
    // Texture coordinates are fractions of the image: columns 32 to 64 of a 128-pixel-wide texture
    // give 0.25 to 0.5. A flip swaps these fractions and leaves the corners where they are.
    float u0 = texRect.minX() / tw, u1 = texRect.maxX() / tw;
    // Texture rows run downwards, design y upwards: the top edge of the quad takes v0.
    float v0 = texRect.minY() / th, v1 = texRect.maxY() / th;
    if (flipX) std::swap(u0, u1);
    if (flipY) std::swap(v0, v1);
    SDL_Color c{color.r, color.g, color.b, color.a};
    addQuad(&texture, {vertex(world.apply(Vec2{0, size.height}), u0, v0, c),           // top-left
                       vertex(world.apply(Vec2{size.width, size.height}), u1, v0, c),  // top-right
                       vertex(world.apply(Vec2{size.width, 0}), u1, v1, c),  // bottom-right
                       vertex(world.apply(Vec2{0, 0}), u0, v1, c)});         // bottom-left
}

void Renderer::drawSolid(const AffineTransform& world, Size size, Color4B color) {
    ++stats_.quads;
    if (color.a == 0) return;
    SDL_Color c{color.r, color.g, color.b, color.a};
    addQuad(nullptr, {vertex(world.apply(Vec2{0, size.height}), 0, 0, c),
                      vertex(world.apply(Vec2{size.width, size.height}), 0, 0, c),
                      vertex(world.apply(Vec2{size.width, 0}), 0, 0, c),
                      vertex(world.apply(Vec2{0, 0}), 0, 0, c)});
}

// Draws the batches in the order they were opened, which the merging in batchFor() relies on, then
// empties them.
void Renderer::flush() {
    for (std::size_t i = 0; i < open_; ++i) {
        Batch& batch = batches_[i];
        if (renderer_ && !batch.indices.empty()) {
            SDL_Texture* sdl = batch.texture ? batch.texture->sdlTexture(renderer_) : nullptr;
            SDL_RenderGeometry(renderer_, sdl, batch.vertices.data(),
                               static_cast<int>(batch.vertices.size()), batch.indices.data(),
                               static_cast<int>(batch.indices.size()));
        }
        ++stats_.submissions;
        // Kept for the next frame: their storage is reused.
        batch.vertices.clear();
        batch.indices.clear();
        batch.boxes.clear();
        batch.hold.reset();
        batch.texture = nullptr;
    }
    open_ = 0;
}

SDL_Rect Renderer::clipToPixels(const Rect& worldRect) const {
    // The top edge is maxY in design units but the smaller y in pixels. Rounding goes outwards so
    // partly covered pixels stay visible: 10.4 to 20.2 becomes 10 to 21, a width of 11.
    Vec2 topLeft = designToWindow(Vec2{worldRect.minX(), worldRect.maxY()});
    Vec2 bottomRight = designToWindow(Vec2{worldRect.maxX(), worldRect.minY()});
    int x0 = static_cast<int>(std::floor(topLeft.x)), y0 = static_cast<int>(std::floor(topLeft.y));
    int x1 = static_cast<int>(std::ceil(bottomRight.x));
    int y1 = static_cast<int>(std::ceil(bottomRight.y));
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void Renderer::applyClip() {
    if (!renderer_) return;
    if (clips_.empty()) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    SDL_Rect r = clipToPixels(clips_.back());
    if (r.w == 0 || r.h == 0) r = {-1, -1, 0, 0};  // an empty clip must hide everything
    SDL_RenderSetClipRect(renderer_, &r);
}

void Renderer::pushClip(const Rect& worldRect) {
    flush();
    Rect clip = worldRect;
    // Stores the intersection with the enclosing clip, so the top of the stack is the whole
    // effective clip: 80 to 150 inside 0 to 100 becomes 80 to 100, and rectangles that do not meet
    // get size 0. Each push needs its popClip() to bring the outer clip back.
    if (!clips_.empty()) {
        const Rect& outer = clips_.back();
        float x0 = std::max(outer.minX(), clip.minX()), y0 = std::max(outer.minY(), clip.minY());
        float x1 = std::min(outer.maxX(), clip.maxX()), y1 = std::min(outer.maxY(), clip.maxY());
        clip = Rect(x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0));
    }
    clips_.push_back(clip);
    applyClip();
}

// Lets a caller skip content wholly outside the current clip; touching an edge counts as outside.
bool Renderer::isClippedAway(const Rect& worldRect) const {
    if (clips_.empty()) return false;
    const Rect& clip = clips_.back();
    return worldRect.maxX() <= clip.minX() || worldRect.minX() >= clip.maxX() ||
           worldRect.maxY() <= clip.minY() || worldRect.minY() >= clip.maxY();
}

void Renderer::popClip() {
    flush();
    if (!clips_.empty()) clips_.pop_back();
    applyClip();
}

void Renderer::endFrame() {
    flush();
    // Must happen before the present, after which the back buffer's content is undefined.
    if (renderer_ && window_ && keepFrames_) {
        if (kept_) SDL_FreeSurface(kept_);
        kept_ = readBack();
    }
    if (renderer_ && window_) SDL_RenderPresent(renderer_);
    if (renderer_ && target_) SDL_RenderFlush(renderer_);
}

// The caller owns the returned surface and must free it, as saveFrame() does. A kept frame is
// converted into a copy, so kept_ stays with the renderer; null means there is no renderer or the
// copy failed.
SDL_Surface* Renderer::readPixels() const {
    if (!renderer_) return nullptr;
    if (target_) {
        SDL_RenderFlush(renderer_);
        return SDL_ConvertSurfaceFormat(target_, SDL_PIXELFORMAT_RGBA32, 0);
    }
    if (kept_) return SDL_ConvertSurfaceFormat(kept_, SDL_PIXELFORMAT_RGBA32, 0);
    return readBack();
}

SDL_Surface* Renderer::readBack() const {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, pixelWidth_, pixelHeight_, 32, SDL_PIXELFORMAT_RGBA32);
    if (s && SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, s->pixels,
                                  s->pitch) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

bool Renderer::saveFrame(const std::string& pngPath) const {
    SDL_Surface* s = readPixels();
    if (!s) return false;
    bool ok = IMG_SavePNG(s, pngPath.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace engine
