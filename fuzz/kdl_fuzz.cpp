// libFuzzer target: any byte string as a KDL file. A refused file must leave the model as it
// was; an accepted one must give draws that stay inside the model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_log_sink.h"
#include "scene/kdl_file.h"
#include "fuzz_worst_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzLogSinkInit();
    return 0;
}

namespace {
// Made before the first input, so that no input is charged with it.
std::vector<ModelVertex> out(kKdlBufferVertices);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    FuzzLogSinkTick();
    CKDLData model;
    model.i_frame_count = -5;
    if (!ParseKdl(data, size, "fuzz.kdl", &model)) {
        if (model.i_frame_count != -5 || !model.frames.empty()) std::abort();
        return 0;
    }
    const int32_t anims = int32_t(model.anims.size());
    for (int32_t anim = -1; anim <= anims; ++anim) {
        for (int32_t frame : {-7, -1, 0, 1, 2, 5, 1 << 30}) {
            const size_t n = BuildKdlVertices(model, anim, frame, 0.5f, out.data(), out.size());
            if (n > out.size() || n % 3 != 0) std::abort();
        }
    }
    if (anims > 0) FindKdlAnim(model, model.anims[0].st_name);
    return 0;
}
