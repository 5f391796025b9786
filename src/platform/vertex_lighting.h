#pragma once
// Direct3D's fixed-function vertex lighting computed on the CPU, for the lights GL's own lighting
// cannot match: point and spot lights end at their range, and a spot light's cone has an inner
// and an outer angle with a falloff between them, where GL has one cut-off and an exponent.
// Lighting is per vertex in both, so computing it here and handing GL the lit colours draws
// exactly what Direct3D draws.
#include <cstdint>
#include <vector>

#include "platform/device_base.h"

namespace platform {

// Whether the enabled lights (the first `max_lights`) hold one GL cannot light as Direct3D does.
bool NeedsVertexLighting(const DeviceStateBlock& state, uint32_t max_lights);

struct LitColors {
    std::vector<uint8_t> diffuse;   // R, G, B, A per vertex
    std::vector<uint8_t> specular;  // R, G, B, 0 per vertex (zero unless specular is enabled)
};

// Lights the draw's vertices with the state's lights, material, material sources, ambient and
// specular states; the vertex format must have positions and normals (it may have colours).
LitColors LightVertices(const DeviceStateBlock& state, uint32_t max_lights, const uint8_t* vertices,
                        uint32_t vertex_count, uint32_t stride, uint32_t fvf);

}  // namespace platform
