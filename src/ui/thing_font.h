#pragma once
// The font thing "CFontEngine": every text of the interface goes through it. It keeps the font
// slots (word-wrapped wide text drawn into textures, measured for paging) and the fast fonts
// (texture fonts drawing short narrow text straight onto the back buffer), both indexed from 0
// in the order of adding, and rebuilds their device objects at every device event. While it
// lives it is CAppContext::p_thing_font and the scene's text drawer.
#include <cstdint>
#include <memory>
#include <vector>

#include "scene/text_drawer.h"
#include "scene/thing.h"
#include "shell/log_once.h"
#include "ui/font_info.h"

class CTextureFont;

struct FastFontRecord {
    static constexpr int kMaxFace = 79;

    // Same face, height and flags: the same glyphs.
    bool SameLook(const FastFontRecord& other) const;

    // Shared by the records of the same look; null while the device objects are released.
    std::shared_ptr<CTextureFont> p_font;
    char st_face[kMaxFace + 1] = {};
    int32_t i_height = 0;
    int32_t i_flags = 0;  // CTextureFont's: 1 bold, 2 italic, 4 depth test
};

class CThingFont : public CThing, public CTextDrawer {
public:
    static constexpr int32_t kSortLevel = -5000;
    // A script that adds fast fonts in a loop would take a glyph texture (up to 1024 x 1024,
    // 2 MB) each time. The game's own scripts add none beyond fast font 0, and a mod's interface
    // of a few faces in a few heights, bold and not, takes a few dozen looks: 64 looks leave it
    // room twice over and bound the textures to some 130 MB, and 256 fast fonts leave a font of
    // its own to every picture of a busy screen.
    static constexpr int32_t kMaxFastFonts = 256;
    static constexpr int32_t kMaxFastFontLooks = 64;

    // Makes slot 0 ("Arial", 30) and fast font 0 ("Lucida Console", 12, bold).
    CThingFont();
    ~CThingFont() override;

    void Think() override {}
    void Render() override {}
    void OnDeviceRestored() override;
    void OnDeviceCreated() override;
    void OnDeviceDestroyed() override;
    void OnDeviceLost() override;

    // The new slot's index; the font file (may be empty or null) is registered first.
    int32_t AddFont(const char* face, const char* font_file, int32_t height);
    // The new fast font's index. Past the bounds (logged once) a fast font of the same look
    // stands in, or fast font 0 when there is none.
    int32_t AddFastFont(const char* face, const char* font_file, int32_t height, int32_t flags);
    void ResetFastFonts();
    void DrawFastText(int32_t index, float x, float y, uint32_t colour, const char* text);
    void ChangeFont(int32_t index, const char* face, const char* font_file, int32_t height);

    // Per-slot operations; a bad index is logged and gives 0 (or does nothing).
    bool RenderText(int32_t index, const char16_t* text, const platform::Rect& rect, TextSurface* surface);
    int32_t GetFontHeight(int32_t index, const char16_t* text, int32_t width);
    int32_t ComputeStartingChar(int32_t index, const char16_t* text, int32_t width, int32_t line);
    uint32_t SetPenColor(int32_t index, uint32_t colour);
    uint32_t SetPenOptions(int32_t index, uint32_t format);
    int32_t SetFontHeight(int32_t index, int32_t height);
    int32_t GetRealFontHeight(int32_t index);
    void SetFontOptions(int32_t index, int32_t weight, uint8_t italic);

    // The scene's text drawing (texture resources' RenderText).
    bool DrawTextInto(int32_t font, const char16_t* text, const platform::Rect& rect, TextSurface* surface) override;

    int32_t FontCount() const { return int32_t(a_fonts.size()); }
    int32_t FastFontCount() const { return int32_t(a_fast_fonts.size()); }
    // Null for an index out of range (no message).
    CFontInfo* GetFont(int32_t index) const;
    FastFontRecord* GetFastFont(int32_t index) const;

    std::vector<std::unique_ptr<CFontInfo>> a_fonts;
    std::vector<std::unique_ptr<FastFontRecord>> a_fast_fonts;
    // What drawing found missing: a picture draws its bad fast font every frame.
    CLogOnce log_once;

private:
    // The slot, or null after logging that the slot does not exist, the prefix first.
    CFontInfo* SlotOrLog(int32_t index, const char* prefix) const;
    void MakeFastFontObjects(FastFontRecord* record);
    // Every fast font's texture font and every slot's font object, made anew / let go.
    void BuildFonts();
    void ReleaseFonts();
    bool b_built = false;
    // The first fast font of the record's look; -1 for none.
    int32_t FindLook(const FastFontRecord& record) const;
    int32_t LookCount() const;
};

// Makes a font file named by data or a script known to the text engine; `face` (may be null)
// is added to the messages as " (face)".
void RegisterFontFile(const char* font_file, const char* face);
