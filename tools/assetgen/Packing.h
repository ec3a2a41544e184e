#pragma once
// Sheets of many images: frame atlases and the packed pages of generated art (goods, portraits,
// skill and map icons, buttons, frames, badges), so that a screen of them draws from a few
// textures. Each sheet is a PNG and a "moonstar-atlas-1" description beside it.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/assetgen/Canvas.h"

namespace assetgen {

struct PlacedFrame {
    std::string name;
    std::unique_ptr<Canvas> canvas;
    int x = 0, y = 0;
};

// Shelf packing into a sheet at most `maxWidth` wide, with a 2-pixel gap so that filtering
// never bleeds a neighbour into a frame. Returns the sheet's size.
std::pair<int, int> PackShelves(std::vector<PlacedFrame>& frames, int maxWidth);

// Writes the packed frames as the sheet `texture` and its description `plist` under `out`.
bool WriteSheet(const std::vector<PlacedFrame>& frames, int width, int height,
                const std::string& texture, const std::string& plist,
                const std::filesystem::path& out);

// Packs images, in order, into pages "packed/<group>-<k>.png" (and ".plist") of at most
// `perPage` images, none wider or higher than `pageSide`; records each image's name with its
// page in `index` and each file in `written`.
bool WritePackedPages(const std::string& group, std::vector<PlacedFrame> images, int pageSide,
                      std::size_t perPage, const std::filesystem::path& out,
                      nlohmann::ordered_json& index, std::vector<std::string>& written);

}  // namespace assetgen
