// libFuzzer target: any byte string as an MD2 file. A refused file must leave the model as it
// was; an accepted one must give draws that stay inside the model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_log_sink.h"
#include "scene/md2_file.h"
#include "fuzz_worst_input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    FuzzLogSinkInit();
    return 0;
}

namespace {
// Made before the first input, so that no input is charged with it.
std::vector<ModelVertex> out(kMd2BufferVertices);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzWorstInput worst_input(data, size);
    FuzzLogSinkTick();
    Md2Model model;
    model.i_vertex_count = -5;
    if (!ParseMd2(data, size, "fuzz.md2", &model)) {
        if (model.i_vertex_count != -5 || !model.frames.empty()) std::abort();
        return 0;
    }
    const int32_t anims = int32_t(model.anims.size());
    for (int32_t anim = -1; anim <= anims; ++anim) {
        for (int32_t frame : {-7, -1, 0, 1, 2, 5, 1 << 30}) {
            const size_t n = BuildMd2Vertices(model, anim, frame, 0.5f, out.data(), out.size());
            if (n > out.size() || n % 3 != 0) std::abort();
        }
    }
    if (anims > 0) FindMd2Anim(model, model.anims[0].st_name);
    platform::Vector3 lo, hi, centre;
    float radius = 0;
    Md2Bounds(model, &lo, &hi, &centre, &radius);
    return 0;
}
