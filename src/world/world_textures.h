#pragma once
// Textures of the world's drawing (terrain, buildings) by resource id.
#include "platform/device.h"

bool TextureIdExists(int id);
// The device texture of a texture resource, loaded (with one reference added) when it is not
// yet; null for an id that is not a texture or a file that failed to load.
platform::TexturePtr LoadedTextureOf(int id);
// The texture under a fall-back id, reserving the id for `file` when no resource has it; the
// device texture in whatever state it is (not loaded here).
platform::TexturePtr FallbackTextureOf(int id, const char* file);
