/*
 * Gives resource type codes their listing labels and implements CResource's reference counting and
 * bounded naming, with empty device hooks for subclasses.
 */
#include "scene/resource.h"

#include <cstring>

const char* ResourceTypeLabel(int32_t type) {
    switch (type) {
        case kResTexture: return "texture";
        case kResXMesh: return "x mesh";
        case kRes3dsMesh: return "3ds mesh";
        case kResSphere: return "Sphere";
        case kResSprite: return "Sprite";
        case kResCalCore: return "CalCore";
        case kResCalRenderer: return "Cal Renderer";
        case kResMD2: return "MD2";
        case kResKDL: return "Kestrune Model";
        default: return "unknown";
    }
}

void CResource::OnDeviceCreated() {}
void CResource::OnDeviceLost() {}
void CResource::OnDeviceRestored() {}
void CResource::OnDeviceDestroyed() {}
// By default, losing the last reference frees device data the same way a lost device does.
void CResource::OnUnreferenced() { OnDeviceLost(); }
CResource::~CResource() = default;

int32_t CResource::Release() {
    // Extra Release calls return 0 and hold the count at 0, so the count never goes negative and
    // OnUnreferenced does not fire again.
    if (i_ref_count <= 0) {
        i_ref_count = 0;
        return 0;
    }
    if (--i_ref_count == 0 && !b_keep_loaded) OnUnreferenced();
    return i_ref_count;
}

void CResource::SetName(const char* name) {
    if (!name) name = "";
    // st_name holds kMaxName characters plus the terminator.
    const size_t length = strnlen(name, kMaxName);
    memcpy(st_name, name, length);
    st_name[length] = '\0';
}
