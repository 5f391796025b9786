/*
 * Implements the KDL model resource. LoadModel reads the file into data once and takes the
 * bounding sphere from it. Render blends frames into a per-object staging vector and copies them
 * through the class-wide buffer. The device hooks drop that buffer and lazily recreate it.
 * Destroying any instance also drops it, and the next Render of a surviving model makes a new one.
 */
#include "scene/resource_kdl.h"

#include <algorithm>

#include "shell/app_context.h"
#include "shell/log.h"

using namespace platform;

VertexBufferPtr CResourceKDL::p_shared_vb;
int32_t CResourceKDL::i_instance_count = 0;

CResourceKDL::CResourceKDL() {
    ++i_instance_count;
    material.SetAmbient(0.9f, 0.9f, 0.9f, 1.0f);
}

CResourceKDL::~CResourceKDL() {
    // Resets the class-wide buffer even while other KDL models live; they recreate it at their
    // next Render.
    CResourceKDL::OnDeviceLost();
    // The count is held at zero or above; the last instance resets the buffer once more.
    if (--i_instance_count <= 0) {
        i_instance_count = 0;
        p_shared_vb.reset();
    }
}

void CResourceKDL::OnDeviceCreated() {
    // Only a resource that someone holds a reference to creates the buffer, and never while one
    // already exists.
    if (i_ref_count < 1 || p_shared_vb) return;
    p_shared_vb = CreateSharedBuffer(kSharedBufferBytes, "CResourceKDL");
}

void CResourceKDL::OnDeviceLost() {
    p_shared_vb.reset();
    // Only the flag is cleared; data stays in memory, so LoadModel still returns true at once.
    b_loaded = 0;
}

void CResourceKDL::OnDeviceRestored() {
    if (!p_shared_vb) OnDeviceCreated();
}

int CResourceKDL::Render(int anim, int frame, float blend, uint32_t tint, int mode) {
    // Lazy creation. If it fails, the device and buffer check below returns 0 without drawing.
    if (!p_shared_vb) OnDeviceCreated();
    if (data.frames.empty()) {
        log_once.Error("Model %s has no frames of animation!", st_name);
        return 0;
    }
    // An out-of-range animation index draws nothing and returns 0, not -1.
    if (anim < 0 || size_t(anim) >= data.anims.size()) return 0;
    if (mode != 0 && mode != 1) {
        LogError("Unsupported interpolation mode");
        return 0;
    }
    Device* device = g_app.p_device;
    if (!device || !p_shared_vb) return 0;
    // One staging vertex per index; the vector is kept between draws so its storage is reused.
    staging_.resize(data.indices.size());
    // The limit is the smaller of the index count and the shared buffer's capacity; mode 1 passes
    // direction -1, mode 0 passes +1.
    const size_t count = BuildKdlVertices(data, anim, frame, blend, staging_.data(),
                                          std::min<size_t>(staging_.size(), kKdlBufferVertices),
                                          mode == 1 ? -1 : 1);
    if (count == 0) return 0;
    // The model's own material is set only around this draw and the caller's restored, so later
    // draws keep theirs.
    const MaterialDesc saved = device->GetMaterial();
    device->SetMaterial(material.material);
    DrawVertices(device, p_shared_vb, staging_.data(), uint32_t(count), tint);
    device->SetMaterial(saved);
    // Returns 0 whether or not DrawVertices succeeded.
    return 0;
}

int CResourceKDL::GetAnimFrameCount(int anim) {
    if (anim >= 0 && size_t(anim) < data.anims.size()) return data.anims[size_t(anim)].i_frame_count;
    log_once.Error("Anim %d is out of range in KDL file.", anim);
    return 0;
}

bool CResourceKDL::LoadModel() {
    // Frames already in memory count as loaded, so a file that read successfully is not read
    // again.
    if (!data.frames.empty()) return true;
    const std::string path = ModelPath();
    // A file that is refused anywhere, frames included, leaves the model empty: not loaded.
    if (!ReadKdlFile(path.c_str(), &data)) return false;
    if (data.i_frame_count < 1) {
        LogError("KDL %s has no frames.  It's not going to be that useful I would guess.", path.c_str());
        return false;
    }
    v_sphere_centre = data.v_sphere_centre;
    f_bound_radius = data.f_sphere_radius;
    // Runs only after a successful load with at least one frame; log_once is reset.
    log_once.Forget();
    return true;
}

int CResourceKDL::FindAnim(const char* name) {
    const int32_t index = FindKdlAnim(data, name);
    if (index >= 0) return index;
    LogMsg("Unable to find anim %s.", name ? name : "");
    return 0;
}
