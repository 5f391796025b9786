// pellovar_texgen [--stamp FILE] <recipe file> <game directory>: paints every texture the recipe
// describes and writes it as NAME.dds (NAME may hold folders) under the game directory, with its
// full chain of mip levels, in the stored format the recipe asks for. With --stamp it also
// writes FILE, the build's record that every texture is painted; without it, nothing but the
// textures.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "painter.h"
#include "platform/dds_reader.h"
#include "platform/pixel_format.h"
#include "recipe.h"

namespace {

// StoredFormat::Argb, and any value not listed, falls through to A8R8G8B8.
platform::Format DeviceFormat(texgen::StoredFormat format) {
    switch (format) {
        case texgen::StoredFormat::Dxt1: return platform::Format::DXT1;
        case texgen::StoredFormat::Dxt5: return platform::Format::DXT5;
        case texgen::StoredFormat::Argb: break;
    }
    return platform::Format::A8R8G8B8;
}

// RGBA bytes to the 0xAARRGGBB pixels of the platform's converters.
std::vector<uint32_t> ToArgb(const std::vector<uint8_t>& rgba) {
    // Each 4 bytes, in the order R, G, B, A, become one pixel. For example, 10 20 30 40 gives
    // 0x40102030. Bytes left over after the last multiple of 4 are dropped.
    std::vector<uint32_t> argb(rgba.size() / 4);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = uint32_t(rgba[i * 4 + 3]) << 24 | uint32_t(rgba[i * 4]) << 16 | uint32_t(rgba[i * 4 + 1]) << 8 |
                  rgba[i * 4 + 2];
    return argb;
}

// Level 0 is the painted image. Each further level halves both sides, stopping at 1, and is
// box-resampled from the level before it. For example, 256x64 gives 9 levels: 256x64, 128x32,
// 64x16, 32x8, 16x4, 8x2, 4x1, 2x1 and 1x1. Each level is encoded in the stored format, with that
// format's row pitch. The pixel count is expected to be width * height.
platform::DdsImage WithMips(const texgen::Recipe& recipe, const std::vector<uint32_t>& argb) {
    platform::DdsImage image;
    image.format = DeviceFormat(recipe.format);
    image.width = uint32_t(recipe.width);
    image.height = uint32_t(recipe.height);
    uint32_t w = image.width, h = image.height;
    std::vector<uint32_t> level = argb;
    for (;;) {
        platform::DdsLevel out;
        out.width = w;
        out.height = h;
        out.pitch = platform::RowPitchOf(image.format, w);
        out.data = platform::EncodeFromArgb(image.format, level, w, h);
        image.levels.push_back(std::move(out));
        // The 1x1 level is pushed before the loop ends, so the chain always reaches 1x1.
        if (w == 1 && h == 1) break;
        const uint32_t nw = w > 1 ? w / 2 : 1, nh = h > 1 ? h / 2 : 1;
        level = platform::ResampleBox(level, w, h, nw, nh);
        w = nw;
        h = nh;
    }
    return image;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Closing before the state is checked makes an error from the final flush show in the result.
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    return bool(out);
}

int Usage(const char* tool) {
    std::fprintf(stderr, "usage: %s [--stamp FILE] <recipe file> <game directory>\n", tool);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* stamp = nullptr;
    int first = 1;
    // --stamp is recognised only as the first argument. After it, exactly the recipe file and the
    // game directory must remain.
    if (argc > 2 && std::string(argv[1]) == "--stamp") {
        stamp = argv[2];
        first = 3;
    }
    if (argc - first != 2) return Usage(argv[0]);
    const char* recipe_file = argv[first];
    std::ifstream in(recipe_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", recipe_file);
        return 1;
    }
    std::vector<texgen::Recipe> recipes;
    std::string error;
    // Every recipe is parsed before any texture is painted, so a bad recipe file leaves nothing
    // written.
    if (!texgen::ReadRecipes(text.str(), &recipes, &error)) {
        std::fprintf(stderr, "%s: %s\n", recipe_file, error.c_str());
        return 1;
    }
    const std::filesystem::path dir = argv[first + 1];
    for (const texgen::Recipe& recipe : recipes) {
        const std::filesystem::path path = dir / (recipe.name + ".dds");
        std::error_code ec;
        // The recipe name may hold folders, which are made here. An error is ignored and shows up
        // as a failed write.
        std::filesystem::create_directories(path.parent_path(), ec);
        // Paint gives RGBA bytes, ToArgb packs them into pixels, WithMips adds the mip chain, and
        // WriteDds produces the file bytes.
        const platform::DdsImage image = WithMips(recipe, ToArgb(texgen::Paint(recipe)));
        const std::vector<uint8_t> bytes = platform::WriteDds(image);
        // The first failed write stops the run before the stamp, so the stamp exists only when
        // every texture was written.
        if (!WriteFile(path, std::string(bytes.begin(), bytes.end()))) {
            std::fprintf(stderr, "pellovar_texgen: cannot write %s\n", path.string().c_str());
            return 1;
        }
    }
    // The stamp holds the number of recipes painted, followed by a line feed.
    if (stamp && !WriteFile(stamp, std::to_string(recipes.size()) + "\n")) {
        std::fprintf(stderr, "pellovar_texgen: cannot write %s\n", stamp);
        return 1;
    }
    return 0;
}
