#include "platform/gl_state_cache.h"

namespace platform {

namespace {
// GL's current context is the thread's: so is what was drawn on it.
thread_local uint64_t foreign_drawings = 0;
}  // namespace

uint64_t ForeignGlDrawings() { return foreign_drawings; }
void NoteForeignGlDrawing() { ++foreign_drawings; }

}  // namespace platform
