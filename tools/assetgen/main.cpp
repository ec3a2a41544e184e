// assetgen: writes the generated art set (images and frame atlases) into an output folder.
//   assetgen --out DIR [--heads N] [--goods N] [--skills N] [--font FILE]
// The font is, in order: --font, the MOONSTAR_FONT environment variable, fontconfig's best
// match for Chinese text.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/FontconfigMatch.h"
#include "tools/assetgen/Painter.h"

namespace fs = std::filesystem;
using namespace assetgen;

namespace {

std::string ChooseFont(const std::string& option) {
    if (!option.empty()) return option;
    if (const char* env = std::getenv("MOONSTAR_FONT"); env && *env) return env;
    return engine::FontconfigMatch("sans:lang=zh-cn").value_or("");
}

bool Save(Canvas& canvas, const fs::path& out, const std::string& name) {
    fs::path path = out / name;
    fs::create_directories(path.parent_path());
    if (!canvas.savePng(path.string())) {
        std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

std::string FrameName(const FrameSequence& seq, const std::string& variant, int frame) {
    char buf[256];
    if (variant.empty())
        std::snprintf(buf, sizeof buf, seq.pattern.c_str(), frame);
    else
        std::snprintf(buf, sizeof buf, seq.pattern.c_str(), variant.c_str(), frame);
    return buf;
}

struct PlacedFrame {
    std::string name;
    std::unique_ptr<Canvas> canvas;
    int x = 0, y = 0;
};

// Shelf packing into a sheet at most `maxWidth` wide, with a 2-pixel gap so that filtering
// never bleeds a neighbour into a frame.
std::pair<int, int> Pack(std::vector<PlacedFrame>& frames, int maxWidth) {
    constexpr int kGap = 2;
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

bool WriteAtlas(const AtlasSpec& atlas, const fs::path& out, Fonts& fonts) {
    std::vector<PlacedFrame> frames;
    for (const auto& seq : atlas.sequences) {
        std::vector<std::string> variants = seq.variants;
        if (variants.empty()) variants.push_back("");
        for (const auto& v : variants)
            for (int k = seq.first; k <= seq.last; ++k)
                frames.push_back({FrameName(seq, v, k), PaintFrame(seq, v, k, fonts)});
    }
    auto [w, h] = Pack(frames, 1024);
    Canvas sheet(w, h);
    nlohmann::ordered_json doc;
    doc["format"] = "moonstar-atlas-1";
    doc["texture"] = atlas.texture;
    doc["size"] = {{"w", w}, {"h", h}};
    for (const auto& f : frames) {
        sheet.copyFrom(*f.canvas, f.x, f.y);
        doc["frames"][f.name] = {
            {"x", f.x}, {"y", f.y}, {"w", f.canvas->width()}, {"h", f.canvas->height()}};
    }
    if (!Save(sheet, out, atlas.texture)) return false;
    fs::path plist = out / atlas.plist;
    fs::create_directories(plist.parent_path());
    std::ofstream file(plist);
    file << doc.dump(2) << "\n";
    return static_cast<bool>(file);
}

int Usage() {
    std::fprintf(stderr,
                 "usage: assetgen --out DIR [--heads N] [--goods N] [--skills N] [--font FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    GeneratorSettings settings;
    std::string outDir, fontOption;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (i + 1 >= argc) return Usage();
        std::string value = argv[++i];
        try {
            if (arg == "--out")
                outDir = value;
            else if (arg == "--font")
                fontOption = value;
            else if (arg == "--heads")
                settings.heads = std::stoi(value);
            else if (arg == "--goods")
                settings.goods = std::stoi(value);
            else if (arg == "--skills")
                settings.skills = std::stoi(value);
            else
                return Usage();
        } catch (const std::exception&) {
            return Usage();
        }
    }
    if (outDir.empty()) return Usage();

    if (TTF_Init() != 0) {
        std::fprintf(stderr, "assetgen: TTF_Init failed: %s\n", TTF_GetError());
        return 1;
    }
    std::string fontPath = ChooseFont(fontOption);
    auto fontsOwner = std::make_unique<Fonts>(fontPath);
    Fonts& fonts = *fontsOwner;
    if (fontPath.empty() || !fonts.at(16)) {
        std::fprintf(stderr, "assetgen: no usable font (%s); install fonts-wqy-zenhei\n",
                     fontPath.c_str());
        return 1;
    }

    fs::path out(outDir);
    std::vector<std::string> written;
    bool ok = true;
    for (const auto& spec : Images()) {
        auto canvas = PaintImage(spec, fonts);
        ok = Save(*canvas, out, spec.name) && ok;
        written.push_back(spec.name);
    }
    for (const auto& family : NumberedImages(settings)) {
        for (int n = family.first; n < family.first + family.count; ++n) {
            char name[256];
            std::snprintf(name, sizeof name, family.pattern.c_str(), n);
            auto canvas = PaintNumbered(family, n, fonts);
            ok = Save(*canvas, out, name) && ok;
            written.push_back(name);
        }
    }
    for (const auto& atlas : Atlases()) {
        ok = WriteAtlas(atlas, out, fonts) && ok;
        written.push_back(atlas.texture);
        written.push_back(atlas.plist);
    }
    // The list of what was written, for tests and for anyone looking for a name.
    std::ofstream list(out / "assetgen-files.txt");
    for (const auto& name : written)
        list << name << "\n";
    fontsOwner.reset();  // fonts close before the library shuts down
    TTF_Quit();
    if (!ok) return 1;
    std::printf("assetgen: %zu files into %s (font %s)\n", written.size(), outDir.c_str(),
                fontPath.c_str());
    return 0;
}
