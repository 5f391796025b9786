/*
 * Keeps two indexed lists of fonts and makes their device objects, and every part of the interface
 * reaches it through the app context. The font slots (CFontInfo) wrap, measure and render wide
 * text into surfaces. The fast fonts are records that point at a shared CTextureFont and draw
 * narrow text straight to the screen; records of the same face, height and flags share one texture
 * font. BuildFonts and ReleaseFonts follow the device events and set b_built, which
 * OnDeviceRestored reads to choose between a full rebuild and restoring only the fast fonts'
 * vertex buffers. Fonts added before the engine runs get their device objects at the first
 * BuildFonts.
 */
#include "ui/thing_font.h"

#include <cstring>
#include <string>
#include <utility>

#include "platform/paths.h"
#include "platform/text_engine.h"
#include "shell/app_context.h"
#include "shell/file_helpers.h"
#include "shell/log.h"
#include "shell/texture_font.h"

namespace {

constexpr const char* kFastFontMessage = "Fastfont index %d does not exist.";
// Printed with kMaxFastFonts first and kMaxFastFontLooks second, through log_once, so it appears
// once until ResetFastFonts calls Forget.
constexpr const char* kFastFontBoundMessage =
    "AddFastFont: at most %d fast fonts of %d faces and heights; the fonts added past that draw with an earlier one.";

}  // namespace

// A null or empty file name does nothing, so callers can pass "" for a system face; a missing file
// is logged and registration is still tried, which gives a second line when that fails.
void RegisterFontFile(const char* font_file, const char* face) {
    if (!font_file || !*font_file) return;
    const std::string path = platform::ResolvePath(font_file);
    const std::string face_note = face ? std::string(" (") + face + ")" : "";
    if (!platform::PathExists(path)) LogError("Unable to find font %s.%s", font_file, face_note.c_str());
    if (!platform::RegisterFontFile(path)) LogError("Unable to add font %s.%s", font_file, face_note.c_str());
}

CThingFont::CThingFont() {
    i_type = kThingOther;
    SetSortLevel(kSortLevel);
    // Both globals point here until the destructor, which clears each one only if it still points
    // at this object.
    g_app.p_thing_font = this;
    g_app.p_text_drawer = this;
    // Slot 0 and fast font 0 exist from construction, so index 0 is valid for callers such as the
    // stats overlay, which always draws with fast font 0.
    AddFont("Arial", "", 30);
    ResetFastFonts();
    SetName("CFontEngine");
}

CThingFont::~CThingFont() {
    ReleaseFonts();
    // ReleaseFonts runs first so the device objects are let go before the records that hold them
    // are destroyed.
    a_fonts.clear();
    a_fast_fonts.clear();
    if (g_app.p_thing_font == this) g_app.p_thing_font = nullptr;
    if (g_app.p_text_drawer == this) g_app.p_text_drawer = nullptr;
}

bool FastFontRecord::SameLook(const FastFontRecord& other) const {
    return i_height == other.i_height && i_flags == other.i_flags && strcmp(st_face, other.st_face) == 0;
}

int32_t CThingFont::FindLook(const FastFontRecord& record) const {
    for (size_t i = 0; i < a_fast_fonts.size(); ++i)
        if (a_fast_fonts[i]->SameLook(record)) return int32_t(i);
    return -1;
}

// A look is counted only at its first record: for records A, B, A, FindLook gives 0 for the third,
// not 2, so the count is 2.
int32_t CThingFont::LookCount() const {
    int32_t looks = 0;
    for (size_t i = 0; i < a_fast_fonts.size(); ++i)
        if (FindLook(*a_fast_fonts[i]) == int32_t(i)) ++looks;
    return looks;
}

// A record of the same look that already has a texture font lends it, so duplicate looks cost no
// second glyph texture. Otherwise a new texture font is made with a negative height raised to 0,
// and a device failure is only logged; the record keeps the font object.
void CThingFont::MakeFastFontObjects(FastFontRecord* record) {
    for (const auto& other : a_fast_fonts)
        if (other.get() != record && other->p_font && other->SameLook(*record)) {
            record->p_font = other->p_font;
            return;
        }
    const uint32_t height = uint32_t(record->i_height > 0 ? record->i_height : 0);
    record->p_font = std::make_shared<CTextureFont>(record->st_face, height, uint32_t(record->i_flags));
    if (platform::Failed(record->p_font->OnDeviceCreated(g_app.p_device)) ||
        platform::Failed(record->p_font->OnDeviceRestored()))
        LogError("Unable to make fast font %s.", record->st_face);
}

void CThingFont::BuildFonts() {
    // Releasing first means a second device creation never leaves the earlier objects alive next
    // to the new ones.
    ReleaseFonts();
    for (auto& record : a_fast_fonts) MakeFastFontObjects(record.get());
    for (auto& font : a_fonts) font->Create();
    b_built = true;
}

void CThingFont::ReleaseFonts() {
    for (auto& record : a_fast_fonts) record->p_font.reset();
    for (auto& font : a_fonts) font->Release();
    b_built = false;
}

// The glyph textures are managed and the slots' fonts live outside the device: a reset (the
// back buffer changed) keeps both and gives back only the vertex buffers. Only a new device or
// one that was really lost has everything built again.
void CThingFont::OnDeviceCreated() { BuildFonts(); }

// Before the first build, or after OnDeviceLost dropped everything, this does a full rebuild.
// Otherwise only fast fonts whose vertex buffer is gone get it back; the glyph textures and the
// slots' fonts are kept.
void CThingFont::OnDeviceRestored() {
    if (!b_built) {
        BuildFonts();
        return;
    }
    for (auto& record : a_fast_fonts)
        if (record->p_font && !record->p_font->p_vb) record->p_font->OnDeviceRestored();
}

void CThingFont::OnDeviceLost() {
    platform::Device* device = g_app.p_device;
    // A device that does not report Ok is treated as really lost: all fonts are released and
    // b_built goes false, so the next OnDeviceRestored builds everything again.
    if (device && device->TestCooperativeLevel() != platform::DeviceState::Ok) {
        ReleaseFonts();
        return;
    }
    for (auto& record : a_fast_fonts)
        if (record->p_font) record->p_font->OnDeviceLost();
}

void CThingFont::OnDeviceDestroyed() { ReleaseFonts(); }

int32_t CThingFont::AddFont(const char* face, const char* font_file, int32_t height) {
    RegisterFontFile(font_file, nullptr);
    auto font = std::make_unique<CFontInfo>();
    CopyText(font->log_font.face_name, sizeof font->log_font.face_name, face ? face : "");
    font->log_font.height = height;
    // Before the engine runs, the slot only records face and height; BuildFonts creates it at
    // device creation.
    if (g_app.b_engine_running) font->Create();
    a_fonts.push_back(std::move(font));
    return int32_t(a_fonts.size()) - 1;
}

int32_t CThingFont::AddFastFont(const char* face, const char* font_file, int32_t height, int32_t flags) {
    RegisterFontFile(font_file, nullptr);
    auto record = std::make_unique<FastFontRecord>();
    CopyText(record->st_face, sizeof record->st_face, face ? face : "");
    record->i_height = height;
    record->i_flags = flags;
    const int32_t same = FindLook(*record);
    // Two bounds apply: the record count, and the count of distinct looks for a new look only.
    // With 64 looks already in use, a 65th look is refused, but another record of an existing look
    // is still added while the count is under 256.
    if (FastFontCount() >= kMaxFastFonts || (same < 0 && LookCount() >= kMaxFastFontLooks)) {
        log_once.Error(kFastFontBoundMessage, kMaxFastFonts, kMaxFastFontLooks);
        // A refused add hands back the first record of the same look, or 0 when the look is new,
        // so callers always get a drawable index.
        return same < 0 ? 0 : same;
    }
    // While the engine is not running, the texture font is left for BuildFonts, which makes one
    // for every record.
    if (g_app.b_engine_running) MakeFastFontObjects(record.get());
    a_fast_fonts.push_back(std::move(record));
    return int32_t(a_fast_fonts.size()) - 1;
}

// Clearing the list makes index 0 the console font again, and Forget lets the bound and
// missing-index messages be logged again.
void CThingFont::ResetFastFonts() {
    a_fast_fonts.clear();
    log_once.Forget();
    AddFastFont("Lucida Console", "", 12, CTextureFont::kFlagBold);
}

CFontInfo* CThingFont::GetFont(int32_t index) const {
    // Negative and too-large indices both give null; the size_t casts follow only after the sign
    // check.
    return index >= 0 && size_t(index) < a_fonts.size() ? a_fonts[size_t(index)].get() : nullptr;
}

FastFontRecord* CThingFont::GetFastFont(int32_t index) const {
    return index >= 0 && size_t(index) < a_fast_fonts.size() ? a_fast_fonts[size_t(index)].get() : nullptr;
}

CFontInfo* CThingFont::SlotOrLog(int32_t index, const char* prefix) const {
    CFontInfo* font = GetFont(index);
    if (!font) LogError("%sFont %d has not been added so it can't be changed.", prefix, index);
    return font;
}

void CThingFont::DrawFastText(int32_t index, float x, float y, uint32_t colour, const char* text) {
    FastFontRecord* record = GetFastFont(index);
    if (!record) {
        log_once.Error(kFastFontMessage, index);
        return;
    }
    // A record whose texture font was released, or a null text, draws nothing and logs nothing.
    if (record->p_font && text) record->p_font->DrawText(x, y, colour, text, 0);
}

void CThingFont::ChangeFont(int32_t index, const char* face, const char* font_file, int32_t height) {
    CFontInfo* font = SlotOrLog(index, "");
    if (!font) return;
    // The face goes into the messages so a failed registration names the face that needed the
    // file.
    RegisterFontFile(font_file, face ? face : "");
    font->SetFont(face, height);
}

bool CThingFont::RenderText(int32_t index, const char16_t* text, const platform::Rect& rect, TextSurface* surface) {
    CFontInfo* font = SlotOrLog(index, "RenderText: ");
    return font && font->Render(text, rect, surface);
}

int32_t CThingFont::GetFontHeight(int32_t index, const char16_t* text, int32_t width) {
    CFontInfo* font = SlotOrLog(index, "GetFontHeight : ");
    return font ? font->CountLines(text, width) : 0;
}

int32_t CThingFont::ComputeStartingChar(int32_t index, const char16_t* text, int32_t width, int32_t line) {
    CFontInfo* font = SlotOrLog(index, "GetFontHeight: ");
    return font ? font->ComputeStartingChar(text, width, line) : 0;
}

uint32_t CThingFont::SetPenColor(int32_t index, uint32_t colour) {
    CFontInfo* font = SlotOrLog(index, "SetPenColor: ");
    // The previous pen colour is returned through std::exchange, so a caller can put it back after
    // drawing; a bad slot returns 0.
    return font ? std::exchange(font->u_pen_color, colour) : 0;
}

uint32_t CThingFont::SetPenOptions(int32_t index, uint32_t format) {
    CFontInfo* font = SlotOrLog(index, "SetPenOptions: ");
    return font ? std::exchange(font->u_draw_format, format) : 0;
}

int32_t CThingFont::SetFontHeight(int32_t index, int32_t height) {
    CFontInfo* font = SlotOrLog(index, "SetFontHeight: ");
    return font ? font->SetHeight(height) : 0;
}

int32_t CThingFont::GetRealFontHeight(int32_t index) {
    CFontInfo* font = SlotOrLog(index, "GetRealFontHeight: ");
    // The slot's measured line height, not the requested height passed to SetFontHeight.
    return font ? font->i_line_height : 0;
}

void CThingFont::SetFontOptions(int32_t index, int32_t weight, uint8_t italic) {
    CFontInfo* font = SlotOrLog(index, "SetFontOptions: ");
    if (font) font->SetOptions(weight, italic);
}

// The scene's text drawer interface forwards to RenderText, so a bad slot is logged with the
// "RenderText: " prefix.
bool CThingFont::DrawTextInto(int32_t font, const char16_t* text, const platform::Rect& rect, TextSurface* surface) {
    return RenderText(font, text, rect, surface);
}
