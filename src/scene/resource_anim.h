#pragma once
// The animated-model resources: read into memory by LoadModel when a visual chooses them, drawn
// by blending two frames on the processor into a vertex buffer shared by every model of the
// class, and driven by the visual's animation slot.
#include <cstdint>
#include <string>

#include "platform/device.h"
#include "platform/math.h"
#include "scene/resource.h"

class CResourceAnim : public CResource {
public:
    // Draws the frame `frame` of animation `anim` blended toward the next by `blend`; mode 0
    // plays forwards, 1 backwards. 0 when done (or nothing to draw), -1 when the model is empty.
    virtual int Render(int anim, int frame, float blend, uint32_t tint, int mode);
    virtual int GetAnimFrameCount(int anim);
    // Reads the model file into memory and sets the bounds; true on success.
    virtual bool LoadModel();
    // Index of the named animation, 0 when absent.
    virtual int FindAnim(const char* name);

    platform::Vector3 v_box_min;
    platform::Vector3 v_box_max;
    platform::Vector3 v_sphere_centre;
    float f_bound_radius = 0;

protected:
    // The file of a model named by its resource name: the name when a file exists under it,
    // else under the executable's directory.
    std::string ModelPath() const;

    // The tinted draw: stage 0 modulates the texture by the tint, blended by its alpha.
    static void BeginTint(platform::Device* device, uint32_t tint);
    static void EndTint(platform::Device* device);

    // Fills `buffer` (locked with discard, always unlocked again) with `count` vertices and
    // draws them as a triangle list. False when the lock fails or they do not fit.
    static bool DrawVertices(platform::Device* device, const platform::VertexBufferPtr& buffer,
                             const void* vertices, uint32_t count, uint32_t tint);

    // Creates one of the shared dynamic buffers (system-memory pool, position + normal + one
    // texture set); logs "<label> (<error>)" on failure.
    static platform::VertexBufferPtr CreateSharedBuffer(uint32_t bytes, const char* label);
};

// The "3ds mesh" type: a resource class without a loader; it never loads and draws nothing.
class CResource3DS : public CResource {};
