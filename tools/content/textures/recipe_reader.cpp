// The recipe text: one block per texture,
//   texture NAME WIDTH HEIGHT
//     <layer> <arguments...>
//   end
// Colours are written #rrggbb or #rrggbbaa. A comment starts with '#' at the beginning of a line
// or with a '#' standing alone after the words.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

#include "recipe.h"

namespace texgen {
namespace {

// strtof must consume the whole word and give a finite value. The empty check matters because
// strtof on an empty string stops at its terminator, which would pass the end test.
bool ParseNumber(const std::string& word, float* out) {
    if (word.empty()) return false;
    char* end = nullptr;
    *out = std::strtof(word.c_str(), &end);
    return end && *end == '\0' && std::isfinite(*out);
}

// Whole numbers stay far inside int, so positions plus sizes cannot overflow.
constexpr float kLargestWhole = 1e6f;

bool ParseInt(const std::string& word, int* out) {
    float value = 0;
    // Any number strtof reads is accepted if it is whole and within a million: "3e2" gives 300,
    // while "2.5" and "2e6" fail.
    if (!ParseNumber(word, &value) || std::fabs(value) > kLargestWhole || value != float(int(value))) return false;
    *out = int(value);
    return true;
}

bool ParseColour(const std::string& word, Colour* out) {
    // A colour is a '#' followed by three or four hex pairs, the fourth pair being alpha.
    if (word.size() != 7 && word.size() != 9) return false;
    if (word[0] != '#') return false;
    // Alpha stays 255 when its pair is omitted.
    unsigned channel[4] = {0, 0, 0, 255};
    // Pairs start at the odd indices 1, 3, 5 and 7, and i / 2 maps them to channels 0 to 3.
    for (size_t i = 1; i < word.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(word[i])) ||
            !std::isxdigit(static_cast<unsigned char>(word[i + 1])))
            return false;
        channel[i / 2] = unsigned(std::strtoul(word.substr(i, 2).c_str(), nullptr, 16));
    }
    *out = Colour{float(channel[0]), float(channel[1]), float(channel[2]), float(channel[3])};
    return true;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        // A lone '#' ends the line anywhere. A word that starts with '#' counts as a comment only
        // when it is the first word, so colour arguments such as #rrggbb after a keyword are kept.
        if (word == "#" || (words.empty() && word[0] == '#')) break;  // the rest is a comment
        words.push_back(word);
    }
    return words;
}

// One layer line's shape: its keyword, the argument pattern and how to store it. Patterns:
// 'i' integer, 'n' number, 'c' colour, 'a' axis (x or y); a trailing '?' marks the last
// argument as optional.
struct Form {
    const char* keyword;
    LayerKind kind;
    const char* pattern;
};

// ReadRecipes scans this table by keyword. The pattern's length fixes how many arguments ParseArgs
// accepts, and its letters fix the order in which BuildLayer reads them.
const Form kForms[] = {
    {"fill", LayerKind::Fill, "c"},
    {"noise", LayerKind::Noise, "iinnnn?"},
    {"alpha_noise", LayerKind::AlphaNoise, "iinn"},
    {"stripes", LayerKind::Stripes, "ainnn"},
    {"ramp", LayerKind::Ramp, "innn"},
    {"bricks", LayerKind::Bricks, "iic"},
    {"pickets", LayerKind::Pickets, "iiii"},
    {"rect", LayerKind::Rect, "iiiic"},
    {"cut", LayerKind::Cut, "iiii"},
    {"ellipse", LayerKind::Ellipse, "nnnnc"},
    {"glow", LayerKind::Glow, "nnnnc"},
    {"trapezoid", LayerKind::Trapezoid, "niinnc"},
    {"checker", LayerKind::Checker, "icc"},
    {"gradient", LayerKind::Gradient, "acc"},
    {"smooth_noise", LayerKind::SmoothNoise, "iinnnn?"},
    {"blades", LayerKind::Blades, "iiinnn"},
};

// Integers go into both ints and numbers, so numbers holds every numeric argument in order and
// BuildLayer can index it by position among them; colours and axes are not counted. For trapezoid
// "niinnc", n[0] is cx, n[1] and n[2] are the rows, and n[3] and n[4] are the half-widths.
struct Args {
    std::vector<int> ints;
    std::vector<float> numbers;
    std::vector<Colour> colours;
    bool along_x = true;
};

// Checks the number of words after the keyword against the pattern, then parses each word by its
// letter into args. It stops at the first bad word and leaves a message in *error.
bool ParseArgs(const Form& form, const std::vector<std::string>& words, Args* args, std::string* error) {
    std::string pattern = form.pattern;
    size_t optional = 0;
    // Only a trailing '?' is recognised, and it makes the last argument optional.
    if (!pattern.empty() && pattern.back() == '?') {
        pattern.pop_back();
        optional = 1;
    }
    // The caller passes only non-empty word lists, so this subtraction cannot wrap.
    const size_t given = words.size() - 1;
    // For noise, "iinnnn?" accepts 5 or 6 arguments; 4 fails with "'noise' takes 5 or 6
    // arguments".
    if (given > pattern.size() || given + optional < pattern.size()) {
        *error = std::string("'") + form.keyword + "' takes " + std::to_string(pattern.size() - optional) +
                 (optional ? " or " + std::to_string(pattern.size()) : std::string()) +
                 (pattern.size() == 1 ? " argument" : " arguments");
        return false;
    }
    // A value is pushed even when its word fails to parse, but the function returns straight
    // after.
    for (size_t i = 0; i < given; ++i) {
        const std::string& word = words[i + 1];
        bool ok = true;
        switch (pattern[i]) {
            case 'i': {
                int value = 0;
                ok = ParseInt(word, &value);
                args->ints.push_back(value);
                args->numbers.push_back(float(value));
                break;
            }
            case 'n': {
                float value = 0;
                ok = ParseNumber(word, &value);
                args->numbers.push_back(value);
                break;
            }
            case 'c': {
                Colour value;
                ok = ParseColour(word, &value);
                args->colours.push_back(value);
                break;
            }
            case 'a':
                ok = word == "x" || word == "y";
                args->along_x = word == "x";
                break;
        }
        if (!ok) {
            *error = "'" + word + "' is not " +
                     (pattern[i] == 'c' ? "a colour (#rrggbb or #rrggbbaa)"
                      : pattern[i] == 'a' ? "an axis (x or y)"
                      : pattern[i] == 'i' ? "a whole number (at most a million)"
                                          : "a number");
            return false;
        }
    }
    return true;
}

// Copies the parsed arguments into the Layer fields its kind uses and checks their ranges.
// Indexing a.ints, a.numbers and a.colours relies on ParseArgs having matched the pattern, whose
// only optional slot is the noise alpha delta.
bool BuildLayer(const Form& form, const Args& a, Layer* layer, std::string* error) {
    layer->kind = form.kind;
    const auto& n = a.numbers;
    switch (form.kind) {
        case LayerKind::Fill:
            layer->colour = a.colours[0];
            break;
        case LayerKind::Gradient:
            layer->along_x = a.along_x;
            layer->colour = a.colours[0];
            layer->colour2 = a.colours[1];
            break;
        case LayerKind::Noise:
        case LayerKind::SmoothNoise:
            // A negative seed converts to its unsigned wrap-around value and is still accepted.
            layer->seed = unsigned(a.ints[0]);
            layer->cell = a.ints[1];
            // Without a sixth argument the alpha delta is 0, which leaves alpha untouched.
            layer->colour = Colour{n[2], n[3], n[4], n.size() > 5 ? n[5] : 0.0f};
            break;
        case LayerKind::AlphaNoise:
            layer->seed = unsigned(a.ints[0]);
            layer->cell = a.ints[1];
            layer->low = n[2];
            layer->high = n[3];
            break;
        case LayerKind::Stripes:
            layer->along_x = a.along_x;
            layer->cell = a.ints[0];
            // Stripes, ramp and blades never change alpha, because their delta's alpha is 0.
            layer->colour = Colour{n[1], n[2], n[3], 0};
            break;
        case LayerKind::Blades:
            layer->seed = unsigned(a.ints[0]);
            layer->w = a.ints[1];
            layer->h = a.ints[2];
            layer->colour = Colour{n[3], n[4], n[5], 0};
            if (layer->w < 1 || layer->h < 1) {
                *error = "blades need a count and a length of at least 1";
                return false;
            }
            break;
        case LayerKind::Ramp:
            layer->cell = a.ints[0];
            layer->colour = Colour{n[1], n[2], n[3], 0};
            if (layer->cell < 2) {
                *error = "a ramp's period is at least 2 rows";
                return false;
            }
            break;
        case LayerKind::Bricks:
            layer->w = a.ints[0];
            layer->h = a.ints[1];
            layer->colour = a.colours[0];
            if (layer->w < 2 || layer->h < 2) {
                *error = "bricks are at least 2 by 2 pixels";
                return false;
            }
            break;
        case LayerKind::Pickets:
            layer->w = a.ints[0];
            layer->gap = a.ints[1];
            layer->inset = a.ints[2];
            layer->h = a.ints[3];
            // The rule 2 * inset < w keeps the left and right corner cuts from meeting across a
            // plank.
            if (layer->w < 1 || layer->gap < 0 || layer->inset < 0 || layer->h < 0 || 2 * layer->inset >= layer->w) {
                *error = "pickets need a width of at least 1 and an inset under half of it";
                return false;
            }
            break;
        case LayerKind::Rect:
        case LayerKind::Cut:
            layer->x = a.ints[0];
            layer->y = a.ints[1];
            layer->w = a.ints[2];
            layer->h = a.ints[3];
            if (form.kind == LayerKind::Rect) layer->colour = a.colours[0];
            if (layer->w < 0 || layer->h < 0) {
                *error = "a rectangle's size cannot be negative";
                return false;
            }
            break;
        case LayerKind::Ellipse:
        case LayerKind::Glow:
            layer->cx = n[0];
            layer->cy = n[1];
            layer->rx = n[2];
            layer->ry = n[3];
            layer->colour = a.colours[0];
            if (layer->rx <= 0 || layer->ry <= 0) {
                *error = "an ellipse's radii must be positive";
                return false;
            }
            break;
        case LayerKind::Trapezoid:
            layer->cx = n[0];
            layer->y = a.ints[0];
            // The recipe gives a start row and an end row, and h is their difference, so an end of
            // 10 with a start of 4 gives 6 rows.
            layer->h = a.ints[1] - a.ints[0];
            layer->rx = n[3];
            layer->ry = n[4];
            layer->colour = a.colours[0];
            if (layer->h <= 0) {
                *error = "a trapezoid ends below the row it starts on";
                return false;
            }
            break;
        case LayerKind::Checker:
            layer->cell = a.ints[0];
            layer->colour = a.colours[0];
            layer->colour2 = a.colours[1];
            break;
    }
    // These kinds divide by cell when painting, so a cell below 1 is refused here; ramp checks its
    // own stricter minimum above.
    if ((form.kind == LayerKind::Noise || form.kind == LayerKind::SmoothNoise || form.kind == LayerKind::AlphaNoise || form.kind == LayerKind::Stripes ||
         form.kind == LayerKind::Checker) &&
        layer->cell < 1) {
        *error = "a cell or band is at least 1 pixel";
        return false;
    }
    return true;
}

// Folders and file name of lower-case letters, digits and '_', joined by single '/'.
bool ValidName(const std::string& name) {
    // Rejects empty names and empty folder parts, so "a//b", "/a" and "a/" all fail; every
    // character must be a lower-case letter, a digit, '_' or '/'.
    if (name.empty() || name.front() == '/' || name.back() == '/' || name.find("//") != std::string::npos) return false;
    for (char c : name)
        if (!std::islower(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(c)) && c != '_' &&
            c != '/')
            return false;
    return true;
}

bool ParseStoredFormat(const std::string& word, StoredFormat* out) {
    if (word == "argb") *out = StoredFormat::Argb;
    else if (word == "dxt1") *out = StoredFormat::Dxt1;
    else if (word == "dxt5") *out = StoredFormat::Dxt5;
    else return false;
    return true;
}

}  // namespace

// Reads the text line by line as a state machine: open is true between 'texture' and 'end', and
// each layer line is appended to recipes->back(). On the first error it returns false with the
// line number prepended. Recipes already appended stay in *recipes, including one whose block was
// still open.
bool ReadRecipes(const std::string& text, std::vector<Recipe>* recipes, std::string* error) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    bool open = false;
    std::set<std::string> names;
    auto fail = [&](const std::string& message) {
        *error = "line " + std::to_string(number) + ": " + message;
        return false;
    };
    while (std::getline(in, line)) {
        // Blank and comment lines are counted too, so the numbers match the text's own lines.
        ++number;
        const std::vector<std::string> words = Words(line);
        if (words.empty()) continue;
        const std::string& keyword = words[0];
        if (keyword == "texture") {
            // open is set only after a push, so back() exists here.
            if (open) return fail("'texture' inside the block of '" + recipes->back().name + "' (missing 'end')");
            Recipe recipe;
            if (words.size() != 4 && words.size() != 5)
                return fail("'texture' takes a name, a width, a height and optionally argb, dxt1 or dxt5");
            if (!ValidName(words[1])) return fail("'" + words[1] + "' is not a texture name (a-z, 0-9, _, /)");
            if (words.size() == 5 && !ParseStoredFormat(words[4], &recipe.format))
                return fail("'" + words[4] + "' is not a stored format (argb, dxt1 or dxt5)");
            // Uniqueness is checked only among the names read in this call.
            if (!names.insert(words[1]).second) return fail("'" + words[1] + "' is described twice");
            // Width and height must each be from 1 to 4096.
            if (!ParseInt(words[2], &recipe.width) || !ParseInt(words[3], &recipe.height) || recipe.width < 1 ||
                recipe.height < 1 || recipe.width > 4096 || recipe.height > 4096)
                return fail("a texture is 1 to 4096 pixels wide and high");
            recipe.name = words[1];
            recipes->push_back(recipe);
            open = true;
            continue;
        }
        if (keyword == "end") {
            if (!open) return fail("'end' without 'texture'");
            if (words.size() != 1) return fail("'end' takes no arguments");
            open = false;
            continue;
        }
        const Form* form = nullptr;
        // The table lookup comes before the block check, so an unknown keyword outside any block
        // is reported as unknown.
        for (const Form& f : kForms)
            if (keyword == f.keyword) form = &f;
        if (!form) return fail("unknown layer '" + keyword + "'");
        if (!open) return fail("'" + keyword + "' outside a texture block");
        Args args;
        Layer layer;
        layer.line = number;
        std::string message;
        // ParseArgs or BuildLayer writes the message, and fail adds the line prefix.
        if (!ParseArgs(*form, words, &args, &message) || !BuildLayer(*form, args, &layer, &message))
            return fail(message);
        recipes->back().layers.push_back(layer);
    }
    // Text that ends inside a block fails, and the message names the unclosed texture.
    if (open) return fail("the block of '" + recipes->back().name + "' has no 'end'");
    return true;
}

}  // namespace texgen
