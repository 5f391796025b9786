#pragma once
// What a texture needs to have text drawn into it: the font thing implements it and registers
// itself as CAppContext::p_text_drawer while it lives.
#include <cstdint>

#include "platform/device.h"

// 32-bit ARGB pixels (A8R8G8B8 or X8R8G8B8) of one texture level, pitch in bytes.
struct TextSurface {
    uint8_t* bits = nullptr;
    int32_t pitch = 0;
    int32_t width = 0;
    int32_t height = 0;
    platform::Format format = platform::Format::A8R8G8B8;
};

class CTextDrawer {
public:
    virtual ~CTextDrawer() = default;
    // Draws the text with font slot `font` (word-wrapped, in the slot's pen colour and format)
    // inside rect of the surface, never outside it. False when nothing could be drawn (no such
    // slot, no font object).
    virtual bool DrawTextInto(int32_t font, const char16_t* text, const platform::Rect& rect,
                              TextSurface* surface) = 0;
};
