/*
 * Renders a Recipe into 8-bit RGBA bytes. Paint starts a float canvas with every channel at zero
 * and hands each layer, in recipe order, to PaintLayer. Depending on its kind, a layer overwrites
 * pixels, adds a scaled delta, or blends toward a colour. Each channel is floored and clamped to
 * 0..255 only after all layers, so sums may leave that range in between. Noise, smooth noise and
 * blades draw their values from CellValue, so the output repeats exactly.
 */
#include "painter.h"

#include <algorithm>
#include <cmath>

namespace texgen {
namespace {

// A value in [0,1) for one noise cell; the same seed and cell always give the same value, so
// the textures come out identical on every build.
float CellValue(unsigned seed, int cx, int cy) {
    // Seed and coordinates are shifted and XORed into one word, with negative coordinates entering
    // as their 32-bit pattern; the add, xor-shift and multiply steps then spread every input bit
    // across the word.
    uint64_t h = (uint64_t(seed) << 40) ^ (uint64_t(uint32_t(cx)) << 20) ^ uint64_t(uint32_t(cy));
    h += 0x9E3779B97F4A7C15ull;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
    h ^= h >> 31;
    // 24 bits divided by 2^24 are exact in a float, so the result tops out at 1 - 1/16777216 and
    // never rounds up to 1.
    return float(h >> 40) / float(1u << 24);
}

struct Canvas {
    int w, h;
    std::vector<Colour> px;
    // There is no bounds check here, so callers must keep x and y inside w and h; Set is the
    // clipping variant.
    Colour& at(int x, int y) { return px[size_t(y) * size_t(w) + size_t(x)]; }
    void Set(int x, int y, const Colour& c) {
        if (x >= 0 && y >= 0 && x < w && y < h) at(x, y) = c;
    }
};

void Add(Colour* c, const Colour& d, float t) {
    c->r += d.r * t;
    c->g += d.g * t;
    c->b += d.b * t;
    c->a += d.a * t;
}

// Floor division, so cells and bands stay aligned for negative offsets too.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

void PaintLayer(const Layer& l, Canvas* c) {
    switch (l.kind) {
        case LayerKind::Fill:
            std::fill(c->px.begin(), c->px.end(), l.colour);
            break;
        // Integer division groups cell by cell pixels into one hash cell; with cell 4, pixels 0..3
        // share cell 0.
        case LayerKind::Noise:
            for (int y = 0; y < c->h; ++y)
                for (int x = 0; x < c->w; ++x)
                    Add(&c->at(x, y), l.colour, CellValue(l.seed, x / l.cell, y / l.cell));
            break;
        case LayerKind::AlphaNoise:
            for (int y = 0; y < c->h; ++y)
                for (int x = 0; x < c->w; ++x)
                    c->at(x, y).a = l.low + (l.high - l.low) * CellValue(l.seed, x / l.cell, y / l.cell);
            break;
        // With cell 3 along x, columns 0-2 take the delta, 3-5 do not, and 6-8 do again.
        case LayerKind::Stripes:
            for (int y = 0; y < c->h; ++y)
                for (int x = 0; x < c->w; ++x)
                    if (((l.along_x ? x : y) / l.cell) % 2 == 0) Add(&c->at(x, y), l.colour, 1.0f);
            break;
        // Cell 4 gives rows 0..3 the weights 0, 1/3, 2/3 and 1; the reader's cell >= 2 keeps cell
        // - 1 from being zero.
        case LayerKind::Ramp:
            for (int y = 0; y < c->h; ++y)
                for (int x = 0; x < c->w; ++x)
                    Add(&c->at(x, y), l.colour, float(y % l.cell) / float(l.cell - 1));
            break;
        case LayerKind::Bricks:
            for (int y = 0; y < c->h; ++y) {
                const int course = y / l.h;
                const int shift = course % 2 ? l.w / 2 : 0;
                // Mortar lies on each course's first row and where x - shift is a multiple of w;
                // adding w keeps the left operand non-negative. With w 8 on an odd course, shift
                // is 4 and the joints fall at x 4, 12, 20.
                for (int x = 0; x < c->w; ++x)
                    if (y % l.h == 0 || (x + l.w - shift) % l.w == 0) c->at(x, y) = l.colour;
            }
            break;
        case LayerKind::Pickets: {
            const int period = l.w + l.gap;
            for (int y = 0; y < c->h; ++y)
                for (int x = 0; x < c->w; ++x) {
                    const int along = x % period;
                    const bool gap = along >= l.w;
                    // Corners are the first and last inset columns of a plank, within its top h
                    // rows.
                    const bool corner = y < l.h && (along < l.inset || along >= l.w - l.inset);
                    if (gap || corner) c->at(x, y) = Colour{0, 0, 0, 0};
                }
            break;
        }
        case LayerKind::Rect:
        case LayerKind::Cut: {
            const Colour paint = l.kind == LayerKind::Rect ? l.colour : Colour{0, 0, 0, 0};
            // Set clips each pixel, so a rectangle may lie partly or wholly off the canvas.
            for (int y = l.y; y < l.y + l.h; ++y)
                for (int x = l.x; x < l.x + l.w; ++x) c->Set(x, y, paint);
            break;
        }
        case LayerKind::Ellipse:
            for (int y = 0; y < c->h; ++y)
                for (int x = 0; x < c->w; ++x) {
                    const float dx = (float(x) + 0.5f - l.cx) / l.rx;
                    const float dy = (float(y) + 0.5f - l.cy) / l.ry;
                    if (dx * dx + dy * dy < 1.0f) c->at(x, y) = l.colour;
                }
            break;
        case LayerKind::Glow:
            // Weight (1 - d^2)^2: full at the centre, falling to 0 with a flat slope at the rim,
            // so no ring shows where the blob ends.
            for (int y = 0; y < c->h; ++y)
                for (int x = 0; x < c->w; ++x) {
                    const float dx = (float(x) + 0.5f - l.cx) / l.rx;
                    const float dy = (float(y) + 0.5f - l.cy) / l.ry;
                    const float d2 = dx * dx + dy * dy;
                    if (d2 >= 1.0f) continue;
                    const float t = (1.0f - d2) * (1.0f - d2);
                    Colour& p = c->at(x, y);
                    // Adding (colour - p) * t blends p toward colour by t; at d2 = 0.5, t = 0.25
                    // moves the pixel a quarter of the way.
                    Add(&p, Colour{l.colour.r - p.r, l.colour.g - p.g, l.colour.b - p.b, l.colour.a - p.a}, t);
                }
            break;
        case LayerKind::Blades:
            // Each stroke starts at a seeded point and rises, leaning a little to one side; the
            // canvas wraps, so a tiled texture shows no seam.
            for (int k = 0; k < l.w; ++k) {
                const float x0 = CellValue(l.seed, k, 0) * float(c->w);
                const int y0 = int(CellValue(l.seed, k, 1) * float(c->h));
                const float lean = (CellValue(l.seed, k, 2) - 0.5f) * 0.6f;
                for (int i = 0; i < l.h; ++i) {
                    // The double modulo maps negative positions back into 0..w-1, because % keeps
                    // the sign of its left operand.
                    const int x = ((int(std::floor(x0 + lean * float(i))) % c->w) + c->w) % c->w;
                    const int y = ((y0 - i) % c->h + c->h) % c->h;
                    // The weight runs from 0.4 at the base to 0.4 + 0.6 * (h-1)/h at the tip.
                    Add(&c->at(x, y), l.colour, 0.4f + 0.6f * float(i) / float(l.h));
                }
            }
            break;
        case LayerKind::Trapezoid:
            for (int row = 0; row < l.h; ++row) {
                // The half-width goes linearly from rx on the first row to rx + (ry - rx) *
                // (h-1)/h on the last.
                const float half = l.rx + (l.ry - l.rx) * float(row) / float(l.h);
                for (int x = 0; x < c->w; ++x)
                    if (std::fabs(float(x) + 0.5f - l.cx) < half) c->Set(x, l.y + row, l.colour);
            }
            break;
        case LayerKind::Checker:
            for (int y = 0; y < c->h; ++y)
                for (int x = 0; x < c->w; ++x)
                    c->at(x, y) = (FloorDiv(x, l.cell) + FloorDiv(y, l.cell)) % 2 == 0 ? l.colour : l.colour2;
            break;
        case LayerKind::Gradient:
            for (int y = 0; y < c->h; ++y)
                for (int x = 0; x < c->w; ++x) {
                    const int along = l.along_x ? x : y, span = l.along_x ? c->w : c->h;
                    // A one-pixel span would divide by zero, so it takes t = 0.
                    const float t = span > 1 ? float(along) / float(span - 1) : 0.0f;
                    Colour& p = c->at(x, y);
                    p = l.colour;
                    Add(&p, Colour{l.colour2.r - l.colour.r, l.colour2.g - l.colour.g, l.colour2.b - l.colour.b,
                                   l.colour2.a - l.colour.a},
                        t);
                }
            break;
        case LayerKind::SmoothNoise: {
            // Corners wrap at the canvas edge (rounded up to whole cells), so the tile repeats.
            const int nx = std::max(1, (c->w + l.cell - 1) / l.cell), ny = std::max(1, (c->h + l.cell - 1) / l.cell);
            auto corner = [&](int i, int j) { return CellValue(l.seed, i % nx, j % ny); };
            for (int y = 0; y < c->h; ++y)
                for (int x = 0; x < c->w; ++x) {
                    const int i = x / l.cell, j = y / l.cell;
                    float fx = float(x % l.cell) / float(l.cell), fy = float(y % l.cell) / float(l.cell);
                    // The smoothstep 3f^2 - 2f^3 flattens the blend at cell borders, which hides
                    // creases.
                    fx = fx * fx * (3 - 2 * fx);
                    fy = fy * fy * (3 - 2 * fy);
                    const float top = corner(i, j) + (corner(i + 1, j) - corner(i, j)) * fx;
                    const float bottom = corner(i, j + 1) + (corner(i + 1, j + 1) - corner(i, j + 1)) * fx;
                    Add(&c->at(x, y), l.colour, top + (bottom - top) * fy);
                }
            break;
        }
    }
}

// Floors first, then clamps: 255.9 gives 255 and -3 gives 0.
uint8_t Clamp(float v) { return uint8_t(std::clamp(std::floor(v), 0.0f, 255.0f)); }

}  // namespace

std::vector<uint8_t> Paint(const Recipe& recipe) {
    // Alpha starts at 0 rather than Colour's default of 255, so pixels that no layer touches stay
    // transparent.
    Canvas canvas{recipe.width, recipe.height,
                  std::vector<Colour>(size_t(recipe.width) * size_t(recipe.height), Colour{0, 0, 0, 0})};
    for (const Layer& layer : recipe.layers) PaintLayer(layer, &canvas);
    std::vector<uint8_t> rgba;
    rgba.reserve(canvas.px.size() * 4);
    for (const Colour& p : canvas.px) {
        rgba.push_back(Clamp(p.r));
        rgba.push_back(Clamp(p.g));
        rgba.push_back(Clamp(p.b));
        rgba.push_back(Clamp(p.a));
    }
    return rgba;
}

}  // namespace texgen
