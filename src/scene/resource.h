#pragma once
// The base of every shared resource: reference counted by its holders, loaded (its device data
// made) only while referenced. The manager owns every resource object.
#include <cstdint>

#include "shell/log_once.h"

// Resource type codes as they reach scripts and files.
enum ResourceType : int32_t {
    kResTexture = 1,
    kResXMesh = 2,
    kRes3dsMesh = 3,
    kResSphere = 4,
    kResSprite = 5,
    kResCalCore = 6,
    kResCalRenderer = 7,
    kResMD2 = 8,
    kResKDL = 9,
};

// The label the resource listing prints for a type code ("unknown" for any other).
const char* ResourceTypeLabel(int32_t type);

class CResource {
public:
    static constexpr int kMaxName = 255;

    CResource() = default;
    CResource(const CResource&) = delete;
    CResource& operator=(const CResource&) = delete;

    // Make the device data; every class does nothing while unreferenced.
    virtual void OnDeviceCreated();
    virtual void OnDeviceLost();
    virtual void OnDeviceRestored();
    virtual void OnDeviceDestroyed();
    // The last reference went (and the resource is not kept loaded): its device data goes.
    virtual void OnUnreferenced();
    virtual ~CResource();

    void AddRef() { ++i_ref_count; }
    // The remaining count; the count never drops below 0, and the device data goes when the last
    // reference does (unless the resource is kept loaded).
    int32_t Release();
    const char* GetName() const { return st_name; }
    // Bounded copy: longer names are cut at kMaxName characters.
    void SetName(const char* name);

    int32_t i_ref_count = 0;
    int32_t i_created_step = 0;
    uint8_t b_dynamic = 0;
    int32_t i_param = 0;
    uint8_t b_loaded = 0;
    // Kept, with its device data, when the last reference goes: what is shown again and again is
    // not read from its file every time. It still goes with the device.
    uint8_t b_keep_loaded = 0;
    int32_t i_type = 0;
    char st_name[kMaxName + 1] = {};
    // The faults its drawing finds again every frame (a model or texture that will not load).
    CLogOnce log_once;
};
