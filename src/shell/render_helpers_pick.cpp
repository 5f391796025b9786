// Kept apart from the other helpers: picking reaches into the thing list, which lives in the scene
// library, and the pure helpers must link without it.
#include <cmath>

#include "scene/thing.h"
#include "scene/thing_list.h"
#include "shell/render_helpers.h"

int32_t PickAlongRay(CThingList* list, const Vector3& from, const Vector3& to, int32_t type,
                     float* distance, int32_t value, Vector3* point, void* data) {
    if (!list) return 0;
    const Vector3 span = to - from;
    const float length = platform::Vec3Length(span);
    const Vector3 direction = length > 0 ? span / length : Vector3();
    Vector3 hit = span;

    PickRayQuery query;
    query.p_origin = &from;
    query.p_direction = &direction;
    query.p_end = &to;
    query.i_value = value;
    query.p_hit_point = &hit;
    query.p_data = data;

    int msg = kMsgPickQuery;
    list->BroadcastMessage(&msg, &query, type);
    if (!query.p_best) return 0;
    if (distance) *distance = query.f_best_distance;
    if (point) *point = *query.p_hit_point;
    return query.p_best->i_id;
}
