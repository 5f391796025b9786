// A texture recipe: a named canvas and the layers painted on it, in order.
#pragma once

#include <string>
#include <vector>

namespace texgen {

struct Colour {
    float r = 0, g = 0, b = 0, a = 255;
};

enum class LayerKind {
    Fill,        // colour over the whole canvas
    Noise,       // adds t * delta, t in [0,1) per cell of cell x cell pixels
    AlphaNoise,  // alpha = low + t * (high - low) per cell, clamped when written
    Stripes,     // adds delta to every other band of `width` columns (x) or rows (y)
    Ramp,        // adds delta * (row within period) / (period - 1): shingles darkening downward
    Bricks,      // one-pixel mortar lines, every other course shifted by half a brick
    Pickets,     // cuts the gap after each plank and the corners of its pointed top
    Rect,        // solid rectangle
    Cut,         // rectangle made fully transparent (colour and alpha 0)
    Ellipse,     // solid ellipse, tested at pixel centres
    Glow,        // ellipse whose colour fades out smoothly from its centre to its rim: soft blobs
    Trapezoid,   // solid rows y0..y1-1 centred on cx, half-width running from half0 to half1
    Checker,     // squares of `cell` pixels alternating two colours, the first at the top left
    Gradient,    // colour running from `colour` to `colour2` down the rows (y) or across the columns (x)
    SmoothNoise, // adds t * delta, t blended smoothly between cell corners; wraps, so tiles repeat
    Blades,      // adds delta along `w` thin upright strokes `h` pixels tall, stronger to their tips; wraps
};

// How the texture is stored in its DDS file.
enum class StoredFormat { Argb, Dxt1, Dxt5 };

struct Layer {
    LayerKind kind = LayerKind::Fill;
    int line = 0;  // recipe line, for messages
    Colour colour, colour2;  // paint colours; Noise/Stripes/Ramp keep their delta in colour
    unsigned seed = 0;
    int cell = 1;
    float low = 0, high = 0;
    bool along_x = true;  // Stripes: bands of columns
    int x = 0, y = 0, w = 0, h = 0;  // Rect/Cut; Bricks and Pickets use w,h as their sizes
    float cx = 0, cy = 0, rx = 0, ry = 0;  // Ellipse, Glow; Trapezoid uses cx, rx = half0, ry = half1
    int gap = 0, inset = 0;  // Pickets
};

struct Recipe {
    std::string name;  // path under the game's directory without ".dds" ('/' between folders)
    int width = 0, height = 0;
    StoredFormat format = StoredFormat::Argb;
    std::vector<Layer> layers;
};

// Reads the recipe text; on failure returns false with "line N: ..." in *error.
bool ReadRecipes(const std::string& text, std::vector<Recipe>* recipes, std::string* error);

}  // namespace texgen
