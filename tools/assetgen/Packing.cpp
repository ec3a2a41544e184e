#include "tools/assetgen/Packing.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace fs = std::filesystem;

namespace assetgen {

namespace {
constexpr int kGap = 2;
}  // namespace

std::pair<int, int> PackShelves(std::vector<PlacedFrame>& frames, int maxWidth) {
    int x = 0, y = 0, shelf = 0, width = 0;
    for (auto& f : frames) {
        if (x > 0 && x + f.canvas->width() > maxWidth) {
            x = 0;
            y += shelf + kGap;
            shelf = 0;
        }
        f.x = x, f.y = y;
        x += f.canvas->width() + kGap;
        shelf = std::max(shelf, f.canvas->height());
        width = std::max(width, x - kGap);
    }
    return {width, y + shelf};
}

bool WriteSheet(const std::vector<PlacedFrame>& frames, int width, int height,
                const std::string& texture, const std::string& plist, const fs::path& out) {
    Canvas sheet(width, height);
    nlohmann::ordered_json doc;
    doc["format"] = "moonstar-atlas-1";
    doc["texture"] = texture;
    doc["size"] = {{"w", width}, {"h", height}};
    for (const auto& f : frames) {
        sheet.copyFrom(*f.canvas, f.x, f.y);
        doc["frames"][f.name] = {
            {"x", f.x}, {"y", f.y}, {"w", f.canvas->width()}, {"h", f.canvas->height()}};
    }
    fs::path png = out / texture;
    fs::create_directories(png.parent_path());
    if (!sheet.savePng(png.string())) {
        std::fprintf(stderr, "assetgen: cannot write %s: %s\n", png.c_str(), SDL_GetError());
        return false;
    }
    fs::path description = out / plist;
    fs::create_directories(description.parent_path());
    std::ofstream file(description);
    file << doc.dump(2) << "\n";
    return static_cast<bool>(file);
}

bool WritePackedPages(const std::string& group, std::vector<PlacedFrame> images, int pageSide,
                      std::size_t perPage, const fs::path& out, nlohmann::ordered_json& index,
                      std::vector<std::string>& written) {
    bool ok = true;
    int page = 0;
    std::size_t next = 0;
    while (next < images.size()) {
        // As many images, in order, as one page holds.
        std::vector<PlacedFrame> onPage;
        int height = 0, width = 0;
        while (next < images.size() && onPage.size() < perPage) {
            onPage.push_back(std::move(images[next]));
            auto [w, h] = PackShelves(onPage, pageSide);
            if (h > pageSide && onPage.size() > 1) {
                images[next] = std::move(onPage.back());
                onPage.pop_back();
                break;
            }
            width = w, height = h;
            ++next;
        }
        PackShelves(onPage, pageSide);
        const std::string stem = "packed/" + group + "-" + std::to_string(page++);
        ok = WriteSheet(onPage, width, height, stem + ".png", stem + ".plist", out) && ok;
        written.push_back(stem + ".png");
        written.push_back(stem + ".plist");
        for (const auto& f : onPage)
            index["images"][f.name] = stem + ".plist";
    }
    return ok;
}

}  // namespace assetgen
