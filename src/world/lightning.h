#pragma once
// A lightning bolt: a jagged path of points from a start to an end point, rebuilt at random
// every 150 ms, each segment drawn as a textured strip facing the camera. The end point can
// follow another thing.
#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "platform/math.h"
#include "scene/thing.h"
#include "shell/log_once.h"
#include "shell/timer.h"

using platform::Matrix;
using platform::Vector3;

class CLightning : public CThing {
public:
    // However long a bolt is, its path stays drawable.
    static constexpr int kMinPoints = 2;
    static constexpr int kMaxPoints = 256;
    static constexpr uint32_t kFvf = platform::Fvf::Xyz | platform::Fvf::Tex1;

    struct StripVertex {
        Vector3 pos;
        float u, v;
    };
    static_assert(sizeof(StripVertex) == 20, "lightning strips are drawn as 20-byte vertices");

    CLightning();
    ~CLightning() override;

    void Render() override;
    void OnDeviceRestored() override;

    void SetTexture(const char* file);
    void BuildPath();
    void LoadTexture();
    // How many points a path between these ends gets.
    static int PointCountFor(float length);

    Vector3 v_start{0, 60, 0};
    Vector3 v_end{0, 5, 0};
    platform::TexturePtr p_texture;
    int32_t i_texture_id = 0;
    std::vector<Vector3> points;
    CTimer timer_rebuild;
    float f_half_width = 0.4f;
    int32_t i_follow_id = -1;
    // A target that has gone is missed at every rebuild: said once for each follow id.
    CLogOnce log_once;
    int32_t i_missed_id = -1;
};

// Four strip vertices widening the segment p0..p1 by half_width, across its on-screen
// direction within the camera's plane. out and uv (which may be null) point at the first
// vertex's position and texture coordinates; successive vertices lie stride bytes apart.
void BuildBeamQuads(const Matrix* camera, const Matrix* view, const Matrix* projection, Vector3* out, float* uv,
                    int stride, const Vector3* p0, const Vector3* p1, float half_width, bool screen_sized);
// The world size of one screen pixel at p (1 when the screen has no size).
float GetPerspectiveWidthScale(const Vector3* p, const Matrix* view, const Matrix* projection);
