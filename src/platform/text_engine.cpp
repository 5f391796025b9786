/*
 * Gives TextFont its FreeType side. Create opens the face's file through OpenFontFile, starts a
 * FreeType library for this font alone, and loads the face from bytes it keeps. It then sets the
 * pixel size from the font's Windows vertical metrics. GlyphFor renders and caches each code
 * point's advance and coverage; Advance sums those advances over a range of the text. Layout cuts
 * the text into lines by paragraph and by word. DrawText lays the text out with Layout, places the
 * lines by the format flags and blends each glyph's coverage into the BGRA target.
 */
#include "platform/text_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/font_files.h"

namespace platform {

namespace {

// One code point of UTF-16 at i, moving i past it; a lone surrogate stands for itself.
uint32_t NextCodePoint(std::u16string_view text, size_t* i) {
    uint32_t c = text[*i];
    ++*i;
    // A high surrogate is joined only with a low surrogate that follows it; otherwise it is
    // returned alone and i has moved past it only.
    if (c >= 0xD800 && c < 0xDC00 && *i < text.size()) {
        uint32_t d = text[*i];
        if (d >= 0xDC00 && d < 0xE000) {
            ++*i;
            // For D83D DE00: (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
            return 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
        }
    }
    return c;
}

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

}  // namespace

std::unique_ptr<TextFont> TextFont::Create(const FontDesc& desc, std::string* error) {
    auto fail = [&](const char* why) -> std::unique_ptr<TextFont> {
        if (error) *error = why;
        return nullptr;
    };
    FontFile file;
    std::string why;
    if (!OpenFontFile(desc.face, desc.weight, desc.italic, &file, &why)) {
        if (error) *error = why;
        return nullptr;
    }
    std::unique_ptr<TextFont> font(new TextFont());
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library)) return fail("FreeType cannot start");
    // The library is stored at once, so any later fail() that drops the half-made font still has
    // the destructor release it.
    font->library_ = library;
    // The face reads its glyphs from these bytes for as long as it lives: it holds them.
    font->bytes_ = file.bytes;
    FT_Face face = nullptr;
    // bytes_ is set before the face is made from the same buffer, so the face never outlives what
    // it reads.
    if (FT_New_Memory_Face(library, file.bytes->data(), FT_Long(file.bytes->size()), file.index, &face))
        return fail("the font file cannot be read as a font");
    font->face_ = face;
    font->path_ = file.name;
    font->family_ = face->family_name ? face->family_name : "";
    // face_ is already set here, so this failure frees the face as well.
    if (!FT_IS_SCALABLE(face)) return fail("not a scalable font");

    // GDI's cell is the Windows ascent plus descent; a positive height asks for that cell.
    double units = face->units_per_EM ? face->units_per_EM : 2048;
    double win_ascent = face->ascender, win_descent = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
        // The OS/2 Win metrics replace the face's ascender and descender only when the table is
        // there and their sum is positive.
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            win_ascent = os2->usWinAscent;
            win_descent = os2->usWinDescent;
        }
    }
    if (win_ascent + win_descent <= 0) return fail("the font has no vertical metrics");
    int32_t height = desc.height == 0 ? 16 : desc.height;
    height = std::clamp(height, -2000, 2000);
    // For height 16, 2048 units, win ascent 1854 and descent 434: ppem = 16 * 2048 / 2288 ≈ 14.32;
    // a height of -16 gives 16 directly.
    double ppem = height > 0 ? height * units / (win_ascent + win_descent) : -double(height);
    // The size is in 26.6 fixed point at 72 dpi, so the value asked for is in pixels.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(ppem * 64)), 72, 72)) return fail("cannot size the font");
    font->ascent_ = int32_t(std::lround(win_ascent * ppem / units));
    // With a positive height the descent is what is left of the cell: 16 - lround(12.96) = 3, so
    // LineHeight is exactly 16.
    font->descent_ = height > 0 ? height - font->ascent_ : int32_t(std::lround(win_descent * ppem / units));
    // Bold and italic are synthesized only when asked for and the face is not already styled that
    // way.
    font->embolden_ = desc.weight >= 600 && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    font->slant_ = desc.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);
    return font;
}

TextFont::~TextFont() {
    if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

const TextFont::Glyph& TextFont::GlyphFor(uint32_t code_point) {
    auto it = glyphs_.find(code_point);
    // Misses are cached too: codes below 32 and glyphs that fail to load keep zero advance and no
    // bitmap.
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    FT_Face face = static_cast<FT_Face>(face_);
    // NO_BITMAP loads the outline, which emboldening and slanting need.
    if (code_point >= 32 && FT_Load_Char(face, code_point, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) == 0) {
        FT_GlyphSlot slot = face->glyph;
        if (embolden_) FT_GlyphSlot_Embolden(slot);
        if (slant_) FT_GlyphSlot_Oblique(slot);
        // The advance is 26.6 fixed point, rounded to the nearest pixel: 672 (10.5 px) becomes
        // (672 + 32) >> 6 = 11.
        g.advance = int32_t((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& bm = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = bm.width;
            g.rows = bm.rows;
            g.coverage.resize(size_t(bm.width) * bm.rows);
            int pitch = bm.pitch;
            for (uint32_t y = 0; y < bm.rows; ++y) {
                // A negative pitch means the rows are stored bottom-up; this copy makes coverage
                // top-down either way.
                const uint8_t* row = pitch >= 0 ? bm.buffer + size_t(y) * pitch
                                                : bm.buffer + size_t(bm.rows - 1 - y) * size_t(-pitch);
                std::copy(row, row + bm.width, g.coverage.begin() + size_t(y) * bm.width);
            }
        }
    }
    // The reference stays valid later, because an unordered_map keeps its elements in place when
    // it rehashes.
    return glyphs_.emplace(code_point, std::move(g)).first->second;
}

int32_t TextFont::Advance(std::u16string_view text, size_t begin, size_t end) {
    int32_t w = 0;
    size_t i = begin;
    while (i < end) {
        uint32_t cp = NextCodePoint(text, &i);
        // Break characters add no width, so a range may include them.
        if (cp == u'\r' || cp == u'\n') continue;
        w += GlyphFor(cp).advance;
    }
    return w;
}

int32_t TextFont::MeasureWidth(std::u16string_view text) { return Advance(text, 0, text.size()); }

std::vector<TextFont::Line> TextFont::Layout(std::u16string_view text, int32_t width, uint32_t format) {
    std::vector<Line> lines;
    if (text.empty()) return lines;
    if (format & TextFormat::SingleLine) {
        // With SingleLine the whole text is one line; its breaks stay in the range but are neither
        // measured nor drawn.
        lines.push_back({0, text.size(), Advance(text, 0, text.size())});
        return lines;
    }
    const bool wrap = (format & TextFormat::WordBreak) != 0;
    size_t p = 0;
    while (p <= text.size()) {
        // One paragraph: up to CR, LF or CR LF.
        size_t q = p;
        while (q < text.size() && !IsBreak(text[q])) ++q;
        if (!wrap) {
            lines.push_back({p, q, Advance(text, p, q)});
        } else {
            // Greedy filling word by word; the spaces at a break are dropped, and a word wider
            // than the line stands on a line of its own.
            size_t line_begin = p, line_end = p;
            int32_t line_width = 0;
            size_t i = p;
            bool line_has_word = false;
            // The spaces before a paragraph's first word count toward the first line's width.
            while (i < q) {
                size_t spaces = i;
                while (i < q && text[i] == u' ') ++i;
                size_t word = i;
                while (i < q && text[i] != u' ') ++i;
                int32_t space_w = Advance(text, spaces, word), word_w = Advance(text, word, i);
                if (line_has_word && line_width + space_w + word_w > width) {
                    lines.push_back({line_begin, line_end, line_width});
                    line_begin = word;
                    line_end = i;
                    line_width = word_w;
                } else {
                    line_end = i;
                    line_width += space_w + word_w;
                }
                // A run of spaces with no word after it does not count as a word.
                line_has_word = line_has_word || word < i;
            }
            lines.push_back({line_begin, std::max(line_end, line_begin), line_width});
        }
        if (q >= text.size()) break;
        // CR LF is one break.
        q += (text[q] == u'\r' && q + 1 < text.size() && text[q + 1] == u'\n') ? 2 : 1;
        // A break at the very end opens one more, empty, line.
        if (q >= text.size()) {
            lines.push_back({q, q, 0});
            break;
        }
        p = q;
    }
    return lines;
}

int32_t TextFont::DrawText(std::u16string_view text, TextRect* rect, uint32_t format, uint32_t color,
                           TextTarget* target) {
    if (!rect) return 0;
    // Rectangles come from scripts and layouts: work in 64 bits so no sum can overflow.
    auto clamp32 = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    const int64_t rect_w = int64_t(rect->right) - rect->left;
    std::vector<Line> lines = Layout(text, clamp32(rect_w), format);
    const int64_t line_h = LineHeight();
    const int64_t height = int64_t(lines.size()) * line_h;
    if (format & TextFormat::CalcRect) {
        int64_t widest = 0;
        for (const Line& l : lines) widest = std::max<int64_t>(widest, l.width);
        rect->bottom = clamp32(rect->top + height);
        // With WordBreak the right edge grows only when a word wider than the rectangle was kept
        // whole.
        if (!(format & TextFormat::WordBreak) || widest > rect_w) rect->right = clamp32(rect->left + widest);
        return clamp32(height);
    }
    // The pitch check ensures each row holds width pixels of four bytes before anything is
    // written.
    if (!target || !target->pixels || lines.empty() || target->pitch < uint64_t(target->width) * 4)
        return clamp32(height);

    int64_t y = rect->top;
    if (format & TextFormat::SingleLine) {
        // As in GDI, vertical alignment applies only to single-line text.
        if (format & TextFormat::VCenter) y = rect->top + (int64_t(rect->bottom) - rect->top - line_h) / 2;
        else if (format & TextFormat::Bottom) y = int64_t(rect->bottom) - line_h;
    }
    // The clip box, in target pixels.
    int64_t cx0 = 0, cy0 = 0, cx1 = target->width, cy1 = target->height;
    if (!(format & TextFormat::NoClip)) {
        cx0 = std::max<int64_t>(cx0, rect->left);
        cy0 = std::max<int64_t>(cy0, rect->top);
        cx1 = std::min<int64_t>(cx1, rect->right);
        cy1 = std::min<int64_t>(cy1, rect->bottom);
    }
    const uint32_t pen_a = color >> 24, pen_r = (color >> 16) & 0xff, pen_g = (color >> 8) & 0xff,
                   pen_b = color & 0xff;
    for (const Line& line : lines) {
        // Lines below the clip end the drawing; lines above it are still walked, with every row
        // skipped.
        if (y >= cy1) break;
        int64_t x = rect->left;
        if (format & TextFormat::Center) x = rect->left + (rect_w - line.width) / 2;
        else if (format & TextFormat::Right) x = int64_t(rect->right) - line.width;
        const int64_t baseline = y + ascent_;
        size_t i = line.begin;
        // Glyphs starting past the right clip are not drawn; the rest of the line is left.
        while (i < line.end && x < cx1) {
            uint32_t cp = NextCodePoint(text, &i);
            if (cp == u'\r' || cp == u'\n') continue;
            const Glyph& g = GlyphFor(cp);
            const int64_t gx = x + g.left, gy = baseline - g.top;
            for (uint32_t row = 0; row < g.rows; ++row) {
                int64_t py = gy + row;
                if (py < cy0 || py >= cy1) continue;
                uint8_t* dst_row = target->pixels + size_t(py) * target->pitch;
                for (uint32_t col = 0; col < g.width; ++col) {
                    int64_t px = gx + col;
                    if (px < cx0 || px >= cx1) continue;
                    // Coverage is scaled by the pen's alpha and rounded: coverage 255 at pen alpha
                    // 128 gives (32640 + 127) / 255 = 128.
                    uint32_t a = (uint32_t(g.coverage[size_t(row) * g.width + col]) * pen_a + 127) / 255;
                    if (a == 0) continue;
                    uint8_t* d = dst_row + size_t(px) * 4;
                    // Source over destination, rounded: a = 128, source 255, destination 0 gives
                    // 128. Alpha is mixed the same way with a as its source.
                    auto mix = [a](uint32_t src, uint32_t dst) { return uint8_t((src * a + dst * (255 - a) + 127) / 255); };
                    d[0] = mix(pen_b, d[0]);
                    d[1] = mix(pen_g, d[1]);
                    d[2] = mix(pen_r, d[2]);
                    d[3] = mix(a, d[3]);
                }
            }
            x += g.advance;
        }
        y += line_h;
    }
    return clamp32(height);
}

}  // namespace platform
