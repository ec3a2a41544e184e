/*
 * Turns names into rectangles of shared textures. A frame name is looked up among the loaded atlas
 * frames first and then as an image; an image is taken from its packed page when the folder it was
 * found in lists one, else from its own file. Textures come from TextureCache, while parsed
 * indexes and pages are remembered here until clear(), failures included.
 */
#include "engine/render/SpriteFrameCache.h"

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/Log.h"
#include "engine/render/TextureCache.h"

namespace engine {

SpriteFrameCache& SpriteFrameCache::instance() {
    static SpriteFrameCache cache;
    return cache;
}

void SpriteFrameCache::addSpriteFrame(const std::string& frameName, SpriteFrame frame) {
    frames_[frameName] = std::move(frame);
}

bool SpriteFrameCache::addSpriteFramesWithFile(const std::string& plistName) {
    auto& textures = TextureCache::instance();
    auto path = textures.resolve(plistName);
    if (!path) {
        Log("SpriteFrameCache, atlas not found, " + plistName);
        return false;
    }
    std::ifstream file(*path);
    // With exceptions turned off, a syntax error or a file that did not open gives a discarded
    // value, which the next check catches.
    nlohmann::json doc = nlohmann::json::parse(file, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("texture") ||
        !doc["texture"].is_string() || !doc.contains("frames") || !doc["frames"].is_object()) {
        Log("SpriteFrameCache, malformed atlas, " + plistName);
        return false;
    }
    auto texture = textures.load(doc["texture"].get<std::string>());
    if (!texture) return false;
    const Rect bounds(0, 0, static_cast<float>(texture->width()),
                      static_cast<float>(texture->height()));
    // Frames are gathered here first, so that one bad frame rejects the atlas without leaving half
    // of it in frames_.
    std::map<std::string, SpriteFrame> loaded;
    for (const auto& [name, f] : doc["frames"].items()) {
        // The init capture is needed because C++17 does not let a lambda capture a structured
        // binding directly. A missing or non-numeric field gives nothing, which rejects the frame
        // below.
        auto number = [&f = f](const char* key) -> std::optional<float> {
            if (!f.is_object() || !f.contains(key) || !f[key].is_number()) return std::nullopt;
            return f[key].get<float>();
        };
        // Touching the edge is allowed: in a texture 128 wide, x 28 with w 100 ends at 128 and
        // passes, while x 29 ends at 129 and fails the whole atlas.
        auto x = number("x"), y = number("y"), w = number("w"), h = number("h");
        // A frame must lie inside its texture; otherwise the atlas does not match its sheet.
        if (!x || !y || !w || !h || *w <= 0 || *h <= 0 || *x < 0 || *y < 0 ||
            *x + *w > bounds.maxX() || *y + *h > bounds.maxY()) {
            Log("SpriteFrameCache, bad frame " + name + " in " + plistName);
            return false;
        }
        loaded[name] = SpriteFrame{texture, Rect(*x, *y, *w, *h)};
    }
    // A name already known is replaced, so the atlas loaded last wins; frames handed out earlier
    // are copies and keep their old texture.
    for (auto& [name, frame] : loaded)
        frames_[name] = std::move(frame);
    return true;
}

std::optional<SpriteFrame> SpriteFrameCache::spriteFrame(const std::string& frameName) {
    if (auto it = frames_.find(frameName); it != frames_.end()) return it->second;
    return imageFrame(frameName);
}

void SpriteFrameCache::clear() {
    frames_.clear();
    packedRoots_.clear();
}

namespace {

// Nothing for a file that is missing, unparsable or not a JSON object; callers treat the three
// alike.
std::optional<nlohmann::json> ReadJson(const std::filesystem::path& path) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    nlohmann::json doc = nlohmann::json::parse(file, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

}  // namespace

const SpriteFrameCache::PackedPage* SpriteFrameCache::packedPage(PackedRoot& root,
                                                                 const std::string& rootDir,
                                                                 const std::string& plist) {
    // The entry starts as an empty optional and stays so when the page is malformed, so a bad page
    // is read and logged once rather than on each lookup.
    auto [it, added] = root.pages.try_emplace(plist);
    if (added) {
        auto doc = ReadJson(std::filesystem::path(rootDir) / plist);
        if (doc && doc->contains("texture") && (*doc)["texture"].is_string() &&
            doc->contains("frames") && (*doc)["frames"].is_object()) {
            PackedPage page{(*doc)["texture"].get<std::string>(), {}};
            for (const auto& [name, f] : (*doc)["frames"].items()) {
                if (!f.is_object()) continue;
                // Absent numbers count as 0. The rectangle is compared with the texture's size
                // only in packedImage, since the texture is not loaded here.
                page.frames[name] = Rect(f.value("x", 0.0f), f.value("y", 0.0f), f.value("w", 0.0f),
                                         f.value("h", 0.0f));
            }
            it->second = std::move(page);
        } else {
            Log("SpriteFrameCache, malformed packed page, " + plist);
        }
    }
    // The pointer stays good while other pages are added, as std::map does not move its elements;
    // clear() ends it.
    return it->second ? &*it->second : nullptr;
}

std::optional<SpriteFrame> SpriteFrameCache::packedImage(const std::string& imageName,
                                                         const std::string& file) {
    // The folder the file was found in, when it was found as <root>/<name>.
    if (file.size() <= imageName.size() ||
        file.compare(file.size() - imageName.size(), imageName.size(), imageName) != 0)
        return std::nullopt;
    // The root keeps its trailing separator: file "art/ui/a.png" with name "ui/a.png" leaves 12 -
    // 8 = 4 characters, "art/".
    const std::string rootDir = file.substr(0, file.size() - imageName.size());
    auto [it, added] = packedRoots_.try_emplace(rootDir);
    PackedRoot& root = it->second;
    // The index is read on the first lookup in this root only. Without a usable one pageOf stays
    // empty, and later images of the root fall through quickly to their own files.
    if (added) {
        if (auto index = ReadJson(std::filesystem::path(rootDir) / "packed/index.json");
            index && index->contains("images") && (*index)["images"].is_object()) {
            for (const auto& [name, plist] : (*index)["images"].items())
                if (plist.is_string()) root.pageOf[name] = plist.get<std::string>();
        }
    }
    auto page = root.pageOf.find(imageName);
    if (page == root.pageOf.end()) return std::nullopt;
    const PackedPage* packed = packedPage(root, rootDir, page->second);
    if (!packed) return std::nullopt;
    auto frame = packed->frames.find(imageName);
    if (frame == packed->frames.end()) return std::nullopt;
    // A PackedPage holds only the texture's name, so the page is requested on each lookup. This
    // reloads it if it was evicted and otherwise marks it as recently used. A rectangle reaching
    // past the texture gives nothing, and imageFrame then uses the single file.
    auto texture = TextureCache::instance().load(packed->texture);
    if (!texture || frame->second.maxX() > static_cast<float>(texture->width()) ||
        frame->second.maxY() > static_cast<float>(texture->height()))
        return std::nullopt;
    return SpriteFrame{texture, frame->second};
}

std::optional<SpriteFrame> SpriteFrameCache::imageFrame(const std::string& imageName) {
    auto& textures = TextureCache::instance();
    // Resolved before the packed lookup because the folder of the file found decides which index
    // applies.
    const auto file = textures.resolve(imageName);
    if (!file) return std::nullopt;
    if (auto packed = packedImage(imageName, *file)) return packed;
    auto texture = textures.load(imageName);
    if (!texture) return std::nullopt;
    return SpriteFrame{texture, Rect(0, 0, static_cast<float>(texture->width()),
                                     static_cast<float>(texture->height()))};
}

}  // namespace engine
