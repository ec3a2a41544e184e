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
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/text/FontconfigMatch.h"
#include "tools/assetgen/Packing.h"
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

bool WriteAtlas(const AtlasSpec& atlas, const fs::path& out, Fonts& fonts) {
    std::vector<PlacedFrame> frames;
    for (const auto& seq : atlas.sequences) {
        std::vector<std::string> variants = seq.variants;
        if (variants.empty()) variants.push_back("");
        for (const auto& v : variants)
            for (int k = seq.first; k <= seq.last; ++k)
                frames.push_back({FrameName(seq, v, k), PaintFrame(seq, v, k, fonts)});
    }
    auto [w, h] = PackShelves(frames, 1024);
    return WriteSheet(frames, w, h, atlas.texture, atlas.plist, out);
}

// Images that screens show many of at once go into packed pages too: small buttons, frames
// and badges, and the numbered families, 64 numbers to a page.
bool IsPackedKind(const ImageSpec& spec) {
    const bool small = spec.width <= 256 && spec.height <= 256;
    return small &&
           (spec.kind == Kind::Button || spec.kind == Kind::Frame || spec.kind == Kind::Icon);
}

constexpr std::size_t kNumbersPerPage = 64;
constexpr std::size_t kAnyNumber = 1000;

// "goods/%d.png" packs as "goods"; "vip/pay%d.png" as "vip".
std::string FamilyGroup(const NumberedSpec& family) {
    return family.pattern.substr(0, family.pattern.find('/'));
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
    // Every image is also written on its own: hand-made art replaces it by name, and the
    // engine uses a packed page only while the generated file is the one found.
    std::map<std::string, std::vector<PlacedFrame>> packed;  // by group
    std::map<std::string, std::size_t> perPage{{"ui", kAnyNumber}};
    for (const auto& spec : Images()) {
        auto canvas = PaintImage(spec, fonts);
        ok = Save(*canvas, out, spec.name) && ok;
        written.push_back(spec.name);
        if (IsPackedKind(spec)) packed["ui"].push_back({spec.name, std::move(canvas)});
    }
    for (const auto& family : NumberedImages(settings)) {
        for (int n = family.first; n < family.first + family.count; ++n) {
            char name[256];
            std::snprintf(name, sizeof name, family.pattern.c_str(), n);
            auto canvas = PaintNumbered(family, n, fonts);
            ok = Save(*canvas, out, name) && ok;
            written.push_back(name);
            packed[FamilyGroup(family)].push_back({name, std::move(canvas)});
            perPage[FamilyGroup(family)] = kNumbersPerPage;
        }
    }
    nlohmann::ordered_json index;
    index["format"] = "moonstar-packed-1";
    for (auto& [group, images] : packed)
        ok = WritePackedPages(group, std::move(images), group == "ui" ? 512 : 1024, perPage[group],
                              out, index, written) &&
             ok;
    {
        std::ofstream file(out / "packed/index.json");
        file << index.dump(1) << "\n";
        ok = static_cast<bool>(file) && ok;
        written.push_back("packed/index.json");
    }
    {
        // The labels of the game use the font drawn into the art, found without asking
        // fontconfig at every start (a hand-made assets/font.txt still comes first).
        std::ofstream file(out / "font.txt");
        file << fontPath << "\n";
        ok = static_cast<bool>(file) && ok;
        written.push_back("font.txt");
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
