#pragma once
// Draws a set-up (draw_set_up.h) as the game would draw in it: the device put in its states,
// with lights of its kinds and textures of its shapes, and one small primitive of its type,
// vertex format and source. The data are stand-ins (zero-filled textures, a triangle in view):
// a renderer's code follows from the state and the formats, not from the texels or vertices.
#include <map>
#include <tuple>

#include "platform/device_base.h"
#include "platform/draw_set_up.h"

namespace platform {

class SetUpReplay {
public:
    explicit SetUpReplay(Device& device) : device_(device) {}
    // Leaves the device in the set-up's state.
    void Draw(const DrawSetUp& set_up);

private:
    TexturePtr TextureOf(const DrawSetUp::TextureShape& shape);
    void DrawFromBuffers(const DrawSetUp& set_up, const std::vector<uint8_t>& vertices, uint32_t count);

    Device& device_;
    // One texture of each shape, made at its first use.
    std::map<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>, TexturePtr> textures_;
};

}  // namespace platform
