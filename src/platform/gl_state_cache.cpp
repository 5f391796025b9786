#include "platform/gl_state_cache.h"

namespace platform {

namespace {
uint64_t foreign_drawings = 0;
}  // namespace

uint64_t ForeignGlDrawings() { return foreign_drawings; }
void NoteForeignGlDrawing() { ++foreign_drawings; }

}  // namespace platform
