#pragma once
// What the GL device last told GL, block by block (raster state, projection, lights, material,
// fog, model-view, each texture stage): a block is sent again only when the inputs it was built
// from differ from the last ones. Anything else that draws with GL (ImGui, the window menu)
// notes it, and the device then sends everything again.
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/device.h"

namespace platform {

class GlStateCache {
public:
    enum Block : uint32_t { kRaster, kProjection, kLights, kMaterial, kFog, kModelView, kFirstStage,
                            kBlockCount = kFirstStage + kMaxTextureStages };

    // Starts the inputs of a block.
    void Begin() { words_.clear(); }
    template <class T>
    void Add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0, "inputs are whole 32-bit words");
        const size_t at = words_.size();
        words_.resize(at + sizeof(T) / 4);
        std::memcpy(words_.data() + at, &value, sizeof(T));
    }
    // True when the inputs given since Begin differ from the block's last ones (or the block is
    // not valid); they become the block's last ones.
    bool Changed(Block block) {
        std::vector<uint32_t>& last = last_[block];
        if (valid_[block] && last == words_) return false;
        last = words_;
        valid_[block] = true;
        return true;
    }
    void Invalidate(Block block) { valid_[block] = false; }
    void InvalidateAll() { valid_.fill(false); }

private:
    std::vector<uint32_t> words_;
    std::array<std::vector<uint32_t>, kBlockCount> last_;
    std::array<bool, kBlockCount> valid_{};
};

// Counts the frames that other code drew with GL on this thread's context; a device that sees
// the count move forgets what it told GL.
uint64_t ForeignGlDrawings();
void NoteForeignGlDrawing();

}  // namespace platform
