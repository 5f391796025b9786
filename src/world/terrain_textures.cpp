// The terrain's tile textures: taken from the resource manager by id, loaded on first use, with
// the reserved fall-backs 1 ("unknown.dds") and 207 ("transparent.dds") for ids it lacks.
#include <cstdio>

#include "scene/manager.h"
#include "scene/resource_tex.h"
#include "shell/app_context.h"
#include "shell/log.h"
#include "world/terrain.h"
#include "world/world_textures.h"

// A missing manager or an id that is not a texture resource gives null rather than a fall-back;
// choosing a fall-back is left to the caller.
platform::TexturePtr LoadedTextureOf(int id) {
    CManager* manager = g_app.p_manager;
    if (!manager) return nullptr;
    CResourceTex* texture = manager->FindAs<CResourceTex>(id);
    if (!texture) return nullptr;
    // A resource whose device texture is not there yet gets one reference and is loaded here, so a
    // later call for the same id that finds p_resource set returns it directly.
    if (!texture->p_resource) {
        texture->AddRef();
        texture->OnDeviceCreated();
    }
    return texture->p_resource;
}

platform::TexturePtr FallbackTextureOf(int id, const char* file) {
    CManager* manager = g_app.p_manager;
    if (!manager) return nullptr;
    // Reserving the id for `file` when no resource holds it lets the lookup below find one; that
    // texture is returned as it stands, without loading it.
    if (!manager->Exists(id)) manager->Reserve(id, 1, 1, file);
    CResourceTex* texture = manager->FindAs<CResourceTex>(id);
    return texture ? texture->p_resource : nullptr;
}

bool TextureIdExists(int id) { return g_app.p_manager && g_app.p_manager->Exists(id); }

namespace {

// The id is formatted into the message. With a fault counter the line is counted there, otherwise
// it is logged at once; snprintf cuts a line longer than 95 characters.
void SayMissing(CZoneTextureFaults* faults, const char* format, int id) {
    char line[96];
    std::snprintf(line, sizeof line, format, id);
    if (faults)
        faults->Count(line);
    else
        LogError("%s", line);
}

}  // namespace

// A known id gets its texture; an unknown one is reported and gets the reserved unknown texture
// instead.
void CTerrain::LoadTileTexture(TileTexturePair* pair, int id, CZoneTextureFaults* faults) {
    if (TextureIdExists(id)) {
        pair->base = LoadedTextureOf(id);
        return;
    }
    SayMissing(faults, "Texture id %d does not exist.  Check your .ini files.", id);
    pair->base = FallbackTextureOf(kUnknownId, "unknown.dds");
}

void CTerrain::LoadOverlayTexture(TileTexturePair* pair, int id, CZoneTextureFaults* faults) {
    // Id 0 means no overlay and becomes the transparent id, so it is never reported as missing.
    if (id == 0) id = kTransparentId;
    if (TextureIdExists(id)) {
        pair->overlay = LoadedTextureOf(id);
        return;
    }
    SayMissing(faults, "Overlay texture id %d does not exist.  Check your .ini files.", id);
    pair->overlay = FallbackTextureOf(kTransparentId, "transparent.dds");
}
