/*
 * Wraps a platform text font built from the stored LogFont description. Changing the face, height
 * or options rebuilds the font only while the engine runs; otherwise the new description waits for
 * a later Create. Create measures a sample string to set i_line_height. Render, CountLines and
 * ComputeStartingChar all divide or step by that height, so each returns early or falls back when
 * it is 0.
 */
#include "ui/font_info.h"

#include <string>
#include <string_view>

#include "platform/paths.h"
#include "scene/text_drawer.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "shell/uni_string.h"

using platform::TextFormat::CalcRect;

namespace {

std::u16string_view View(const char16_t* text) { return {text, Uni::WideLength(text)}; }

}  // namespace

bool CFontInfo::Create() {
    Release();
    platform::FontDesc desc;
    desc.face = log_font.face_name;
    desc.height = log_font.height;
    desc.weight = log_font.weight;
    desc.italic = log_font.italic != 0;
    std::string error;
    p_font = platform::TextFont::Create(desc, &error);
    if (!p_font) {
        LogError("Failed creating font. (%s)", error.c_str());
        return false;
    }
    ++i_made_count;
    platform::TextRect rect{0, 0, 500, 0};
    // CalcRect only measures: a one-line sample in a 500-wide rect gives the line height as bottom
    // minus top.
    p_font->DrawText(u"TEST", &rect, u_draw_format | CalcRect, u_pen_color, nullptr);
    i_line_height = rect.bottom - rect.top;
    if (i_line_height > kMaxSaneLineHeight) {
        i_line_height = 0;
        // The font is kept and true is still returned; only the line height is zeroed.
        LogError("Looks like garbage font was created. Couldn't find %s?", log_font.face_name);
    }
    return true;
}

void CFontInfo::Release() { p_font.reset(); }

void CFontInfo::SetFont(const char* face, int32_t height) {
    if (!face) face = "";
    // Compared as stored, so a name cut to the field's size still counts as unchanged.
    char wanted[LogFont::kMaxFaceName + 1];
    CopyText(wanted, sizeof wanted, face);
    if (platform::EqualNoCase(wanted, log_font.face_name) && height == log_font.height) return;
    CopyText(log_font.face_name, sizeof log_font.face_name, wanted);
    log_font.height = height;
    if (g_app.b_engine_running) Create();
}

int32_t CFontInfo::SetHeight(int32_t height) {
    const int32_t old = log_font.height;
    if (height != old) {
        log_font.height = height;
        if (g_app.b_engine_running) Create();
    }
    return old;
}

void CFontInfo::SetOptions(int32_t weight, uint8_t italic) {
    log_font.weight = weight;
    log_font.italic = italic;
    if (g_app.b_engine_running) Create();
}

bool CFontInfo::Render(const char16_t* text, platform::Rect rect, TextSurface* surface) {
    // A line height of 0 (a failed face) would leave no whole line to draw.
    if (i_line_height <= 0) return false;
    // The bottom is cut to whole lines: a bottom of 100 with a 16-pixel line height becomes 96.
    rect.bottom = rect.bottom / i_line_height * i_line_height;
    if (!text || !p_font || !surface || !surface->bits) return false;
    platform::TextTarget target;
    target.pixels = surface->bits;
    // Negative surface sizes are clamped to 0 before the unsigned conversion.
    target.width = uint32_t(surface->width > 0 ? surface->width : 0);
    target.height = uint32_t(surface->height > 0 ? surface->height : 0);
    target.pitch = uint32_t(surface->pitch > 0 ? surface->pitch : 0);
    platform::TextRect box{rect.left, rect.top, rect.right, rect.bottom};
    // CalcRect is cleared so this call draws instead of only measuring.
    p_font->DrawText(View(text), &box, u_draw_format & ~CalcRect, u_pen_color, &target);
    return true;
}

int32_t CFontInfo::CountLines(const char16_t* text, int32_t width) {
    if (!text || !p_font || i_line_height <= 0) return 0;
    platform::TextRect rect{0, 0, width, 0};
    p_font->DrawText(View(text), &rect, u_draw_format | CalcRect, u_pen_color, nullptr);
    if (rect.bottom == 0) return 0;
    // The measured height is divided by the line height: a bottom of 48 with a 16-pixel line
    // height gives 3 lines.
    return rect.bottom / i_line_height;
}

int32_t CFontInfo::ComputeStartingChar(const char16_t* text, int32_t width, int32_t line) {
    if (line <= 1) return 0;
    if (!text) {
        LogError("p_wchar was null in CFontInfo::ComputeStartingChar");
        return 0;
    }
    const std::u16string_view view = View(text);
    if (p_font && i_line_height > 0) {
        // The lines the drawing makes, so a line after CR LF or after a long word starts where
        // it is drawn.
        const std::vector<platform::TextFont::Line> lines = p_font->Layout(view, width, u_draw_format);
        // Line n begins at lines[n - 1]; a line past the last falls through to the search below.
        if (size_t(line) <= lines.size()) return int32_t(lines[size_t(line) - 1].begin);
    }
    // Past the last line: the start of the text's last word.
    const size_t space = view.rfind(u' ');
    if (space == std::u16string_view::npos) {
        LogError("Error compute starting char.");
        // With no space at all, the text's length is returned, meaning there is nothing left to
        // show.
        return int32_t(view.size());
    }
    return int32_t(space + 1);
}
