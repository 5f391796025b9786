// The land beyond a zone's edge: fields that start at the zone's edge, on its very corner
// heights, lie flat around it and rise to a ring of hills far off, so a camera outside the fence
// or looking over it sees ground going on into the haze, never the end of the lawn.
#pragma once

#include "platform/xmesh_import.h"
#include "world/zone_format.h"

// One mesh in world coordinates (placed at the origin), textured with TEXTURE at the terrain's
// own scale: one repeat every three tiles, u along z and v along x, as the ground tiles have it.
platform::XMesh ZoneFieldsMesh(const ZoneFileData& zone, const char* texture);
