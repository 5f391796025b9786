/*
 * Implements the MD2 model resource. LoadModel reads the file into p_model and derives the
 * bounding sphere and box from frame 0. Render blends frames into a per-object staging vector and
 * draws them through the class-wide buffer. The device hooks release that buffer and lazily
 * recreate it. The buffer is only created for a referenced model that holds data, and an empty
 * model makes Render return -1.
 */
#include "scene/resource_md2.h"

#include <algorithm>

#include "shell/app_context.h"
#include "shell/log.h"

using namespace platform;

VertexBufferPtr CResourceMD2::p_shared_vb;
int32_t CResourceMD2::i_instance_count = 0;

CResourceMD2::CResourceMD2() { ++i_instance_count; }

CResourceMD2::~CResourceMD2() {
    // Resets the class-wide buffer even while other MD2 models live; their next Render recreates
    // it.
    CResourceMD2::OnDeviceLost();
    p_model.reset();
    if (--i_instance_count <= 0) {
        i_instance_count = 0;
        p_shared_vb.reset();
    }
}

void CResourceMD2::OnDeviceCreated() {
    // Needs a referenced resource with a non-empty model and never replaces an existing buffer.
    // i_face_count is therefore refreshed only on the instance that creates the buffer.
    if (i_ref_count < 1 || p_shared_vb || !p_model || p_model->Empty()) return;
    i_face_count = int32_t(p_model->triangles.size());
    LogMsg("Total faces for %s is %d.  %d tex verts.", st_name, i_face_count, int32_t(p_model->tex_coords.size()));
    p_shared_vb = CreateSharedBuffer(kSharedBufferBytes, "MD2");
}

void CResourceMD2::OnDeviceLost() {
    p_shared_vb.reset();
    // Only the flag is cleared; p_model keeps its data, so LoadModel returns true at once.
    b_loaded = 0;
}

void CResourceMD2::OnDeviceRestored() {
    if (!p_shared_vb) OnDeviceCreated();
}

int CResourceMD2::Render(int anim, int frame, float blend, uint32_t tint, int mode) {
    if (!p_shared_vb) OnDeviceCreated();
    // -1 signals an empty model; the lazy creation above does nothing in that case either.
    if (!p_model || p_model->Empty()) return -1;
    if (mode != 0 && mode != 1) {
        LogError("Unsupported interpolation mode");
        return 0;
    }
    Device* device = g_app.p_device;
    if (!device || !p_shared_vb) return 0;
    // Three vertices per triangle, and the build is capped at the shared buffer's
    // kMd2BufferVertices.
    staging_.resize(p_model->triangles.size() * 3);
    const size_t count = BuildMd2Vertices(*p_model, anim, frame, blend, staging_.data(),
                                          std::min<size_t>(staging_.size(), kMd2BufferVertices),
                                          mode == 1 ? -1 : 1);
    if (count == 0) return 0;
    DrawVertices(device, p_shared_vb, staging_.data(), uint32_t(count), tint);
    return 0;
}

int CResourceMD2::GetAnimFrameCount(int anim) {
    if (p_model && anim >= 0 && size_t(anim) < p_model->anims.size()) {
        const Md2Anim& a = p_model->anims[size_t(anim)];
        // The span is end minus start: an animation with i_start 10 and i_end 15 reports 5.
        return a.i_end - a.i_start;
    }
    log_once.Error("Anim %d out of range.", anim);
    return 0;
}

bool CResourceMD2::LoadModel() {
    // A model that failed to read is tried again on the next choice.
    if (p_model && !p_model->Empty()) return true;
    // The model object is kept across failed reads, so the next LoadModel reads into the same one.
    if (!p_model) p_model = std::make_unique<Md2Model>();
    const std::string path = ModelPath();
    if (!ReadMd2File(path.c_str(), p_model.get())) return false;
    log_once.Forget();

    // Bounds come from the first frame's positions only. frames[0] is read unchecked, so a
    // successful ReadMd2File must leave at least one frame.
    const std::vector<Vector3>& first = p_model->frames[0].positions;
    // A bounds failure is logged but does not fail the load.
    if (!ComputeBoundingSphere(first.data(), uint32_t(first.size()), sizeof(Vector3), &v_sphere_centre,
                               &f_bound_radius))
        LogError("Error computing bounding sphere for %s (%s)", st_name, ResultName(Result::Fail));
    if (!ComputeBoundingBox(first.data(), uint32_t(first.size()), sizeof(Vector3), &v_box_min, &v_box_max))
        LogError("Error computing bounding box for %s (%s)", st_name, ResultName(Result::Fail));
    return true;
}

int CResourceMD2::FindAnim(const char* name) {
    // A missing model or name logs a line and falls back to animation 0.
    const int32_t index = p_model ? FindMd2Anim(*p_model, name) : -1;
    if (index >= 0) return index;
    LogMsg("Unable to find animation %s in MD2.", name ? name : "");
    return 0;
}
