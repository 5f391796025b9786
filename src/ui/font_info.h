#pragma once
// One font slot of the font thing: a text-engine font made from a face description, with a pen
// colour and DT_ format, that measures wide text and draws it word-wrapped into a 32-bit image.
#include <cstdint>
#include <memory>

#include "platform/device.h"
#include "platform/text_engine.h"

struct TextSurface;

// The face description a slot is made from, field for field what GDI's LOGFONT holds.
struct LogFont {
    static constexpr int kMaxFaceName = 31;

    int32_t height = 32;
    int32_t width = 0;
    int32_t escapement = 0;
    int32_t orientation = 0;
    int32_t weight = 500;
    uint8_t italic = 0;
    uint8_t underline = 0;
    uint8_t strike_out = 0;
    uint8_t char_set = 255;       // OEM_CHARSET
    uint8_t out_precision = 2;    // OUT_CHARACTER_PRECIS
    uint8_t clip_precision = 0;   // CLIP_DEFAULT_PRECIS
    uint8_t quality = 4;          // ANTIALIASED_QUALITY
    uint8_t pitch_and_family = 0;
    char face_name[kMaxFaceName + 1] = "Arial";
};

class CFontInfo {
public:
    static constexpr uint32_t kDefaultPenColor = 0xFFFFFF00;
    // Line heights above this come from a face that did not load properly.
    static constexpr int32_t kMaxSaneLineHeight = 10000;

    CFontInfo() = default;
    ~CFontInfo() = default;
    CFontInfo(const CFontInfo&) = delete;
    CFontInfo& operator=(const CFontInfo&) = delete;

    // (Re)makes the font object and measures the line height from "TEST". False (logged) when
    // the face gives no font; the old line height is kept then.
    bool Create();
    void Release();
    // Nothing when face (any case) and height are unchanged; otherwise stored (the face cut to
    // 31 characters) and the font re-made while the engine runs.
    void SetFont(const char* face, int32_t height);
    // The old height; the font is re-made while the engine runs when it changes.
    int32_t SetHeight(int32_t height);
    void SetOptions(int32_t weight, uint8_t italic);

    // Whole lines only: the bottom is first cut down to a multiple of the line height. False
    // when nothing could be drawn (no text, no font object, line height 0).
    bool Render(const char16_t* text, platform::Rect rect, TextSurface* surface);
    // Wrapped lines of the text at the width; 0 for a null text or a line height of 0.
    int32_t CountLines(const char16_t* text, int32_t width);
    // The index of the first character of wrapped line `line` (1-based), from the same layout
    // that draws the text.
    int32_t ComputeStartingChar(const char16_t* text, int32_t width, int32_t line);

    bool HasFont() const { return p_font != nullptr; }

    LogFont log_font;
    std::unique_ptr<platform::TextFont> p_font;
    uint32_t u_pen_color = kDefaultPenColor;
    uint32_t u_draw_format = platform::TextFormat::WordBreak;
    int32_t i_line_height = 0;
    // The font objects Create has made for the slot: each one opens the face and measures it again.
    int32_t i_made_count = 0;
};
