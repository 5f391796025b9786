#pragma once
// Text like GDI's DrawText and D3DX's font, on FreeType and fontconfig: faces found by name
// ("Arial" is Liberation Sans, "Lucida Console" DejaVu Sans Mono), wide (UTF-16) text measured
// and drawn into a 32-bit ARGB image with the format flags the interface uses, lines broken at
// spaces and at CR, LF or CR LF (a break at the end opens one more, empty, line), a line height
// close to the height asked for.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace platform {

// GDI's DT_ flags (the ones honoured).
namespace TextFormat {
inline constexpr uint32_t Left = 0x0, Top = 0x0, Center = 0x1, Right = 0x2, VCenter = 0x4,
                          Bottom = 0x8, WordBreak = 0x10, SingleLine = 0x20, NoClip = 0x100,
                          CalcRect = 0x400;
}

// What a LOGFONT says about the face. A positive height is the cell height (ascent plus
// descent) in pixels, a negative one the em height; 0 takes 16. Weight 100..1000 (400 normal,
// 700 bold).
struct FontDesc {
    std::string face = "Arial";
    int32_t height = 32;
    int32_t weight = 400;
    bool italic = false;
};

struct TextRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A 32-bit ARGB image (0xAARRGGBB, bytes B, G, R, A), rows `pitch` bytes apart.
struct TextTarget {
    uint8_t* pixels = nullptr;
    uint32_t width = 0, height = 0;
    uint32_t pitch = 0;
};

// Starts reading the system's font configuration and font caches (several milliseconds) on a
// thread of its own, so that a start can do it while its window is shown; the first font found
// or registered waits for it, and reads it itself when nothing began it. Later calls do nothing.
void BeginReadingFontConfiguration();

// Reads the font file whole and has its faces matched with the system's for the rest of the run
// (the fonts drawn with them hold those bytes; the file is not opened again). The same file
// again, unchanged, adds nothing. False when the path names no regular file or holds no face.
bool RegisterFontFile(const std::string& path);

// The font file fontconfig picks for the face, after our own aliases; empty when none. A
// registered file's name is not a path.
std::string FindFontFile(const std::string& face, int32_t weight, bool italic);

class TextFont {
public:
    // Null, with the reason in *error, when no font file can be opened for the face.
    static std::unique_ptr<TextFont> Create(const FontDesc& desc, std::string* error = nullptr);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    int32_t LineHeight() const { return ascent_ + descent_; }
    int32_t Ascent() const { return ascent_; }
    const std::string& FilePath() const { return path_; }
    const std::string& FamilyName() const { return family_; }

    // The width in pixels of a single line of the text (breaks not applied).
    int32_t MeasureWidth(std::u16string_view text);

    // As DrawTextW: lays the text out in the rectangle by the format and, unless CalcRect is
    // given, draws it in the colour into the target (blending as Direct3D's alpha blend with
    // source alpha and inverse source alpha does, on all four channels), clipped to the
    // rectangle (unless NoClip) and to the target. With CalcRect the rectangle's bottom (and,
    // without WordBreak, its right) is set to the text's extent and nothing is drawn. Returns
    // the height of the text (0 for an empty text).
    int32_t DrawText(std::u16string_view text, TextRect* rect, uint32_t format, uint32_t color,
                     TextTarget* target);

    // The lines the text breaks into at the width (word breaking on), as index ranges into the
    // text; for tests and callers that page text.
    struct Line {
        size_t begin = 0, end = 0;  // [begin, end) of the text, breaks and break spaces excluded
        int32_t width = 0;
    };
    std::vector<Line> Layout(std::u16string_view text, int32_t width, uint32_t format);

private:
    struct Glyph {
        int32_t advance = 0;
        int32_t left = 0, top = 0;  // bitmap offset from the pen (top above the baseline)
        uint32_t width = 0, rows = 0;
        std::vector<uint8_t> coverage;
    };
    TextFont() = default;
    const Glyph& GlyphFor(uint32_t code_point);
    int32_t Advance(std::u16string_view text, size_t begin, size_t end);

    void* library_ = nullptr;  // FT_Library, one per font
    void* face_ = nullptr;     // FT_Face
    bool embolden_ = false;
    bool slant_ = false;
    int32_t ascent_ = 0, descent_ = 0;
    std::shared_ptr<const std::vector<uint8_t>> bytes_;  // what the face reads from
    std::string path_, family_;
    std::unordered_map<uint32_t, Glyph> glyphs_;
};

}  // namespace platform
