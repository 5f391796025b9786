// pellovar_texgen <recipe file> <output directory>: paints every texture the recipe describes
// and writes it as NAME.png into the directory.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "painter.h"
#include "recipe.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <recipe file> <output directory>\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "%s: cannot read\n", argv[1]);
        return 1;
    }
    std::vector<texgen::Recipe> recipes;
    std::string error;
    if (!texgen::ReadRecipes(text.str(), &recipes, &error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    const std::filesystem::path dir = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    for (const texgen::Recipe& recipe : recipes) {
        const std::vector<uint8_t> rgba = texgen::Paint(recipe);
        const std::string path = (dir / (recipe.name + ".png")).string();
        if (!stbi_write_png(path.c_str(), recipe.width, recipe.height, 4, rgba.data(), recipe.width * 4)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
