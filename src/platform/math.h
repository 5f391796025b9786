#pragma once
// Vectors, matrices, planes and quaternions with D3DX's conventions: row vectors, left-handed,
// A * B applies A first, matrices in Direct3D's memory layout (m[row][column], translation in
// the fourth row).
#include <cmath>
#include <cstdint>

namespace platform {

struct Vector2 {
    float x = 0, y = 0;
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
};

struct Vector4 {
    float x = 0, y = 0, z = 0, w = 0;
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
};

// ax + by + cz + d = 0
struct Plane {
    float a = 0, b = 0, c = 0, d = 0;
};

struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Matrix Identity() { return Matrix{}; }
    float& operator()(int r, int c) { return m[r][c]; }
    float operator()(int r, int c) const { return m[r][c]; }
    bool operator==(const Matrix& o) const {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                if (m[r][c] != o.m[r][c]) return false;
        return true;
    }
};

// a * b: applies a first, then b.
inline Matrix operator*(const Matrix& a, const Matrix& b) {
    Matrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out.m[r][c] = a.m[r][0] * b.m[0][c] + a.m[r][1] * b.m[1][c] + a.m[r][2] * b.m[2][c] +
                          a.m[r][3] * b.m[3][c];
    return out;
}

// A 32-bit ARGB colour and its float form.
using Color32 = uint32_t;

struct ColorValue {
    float r = 0, g = 0, b = 0, a = 0;
};

inline constexpr Color32 MakeArgb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return ((a & 0xff) << 24) | ((r & 0xff) << 16) | ((g & 0xff) << 8) | (b & 0xff);
}

inline ColorValue ToColorValue(Color32 c) {
    return {float((c >> 16) & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f, float(c & 0xff) / 255.0f,
            float((c >> 24) & 0xff) / 255.0f};
}

// ---------------------------------------------------------------------------------------------
// The D3DX math the engine uses, with D3DX's conventions.

inline constexpr float kPi = 3.14159265358979f;
inline constexpr float kTwoPi = 6.28318530717959f;

// A value as an int, clamped to the int range (NaN gives 0), for sort levels and distances of
// far-off things, which must not overflow the conversion.
inline int32_t ClampToInt(double value) {
    if (std::isnan(value)) return 0;
    return int32_t(value < -2147483520.0 ? -2147483520.0 : value > 2147483520.0 ? 2147483520.0 : value);
}

inline float Vec3Dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vector3 Vec3Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Vec3LengthSq(const Vector3& v) { return Vec3Dot(v, v); }
inline float Vec3Length(const Vector3& v) { return std::sqrt(Vec3LengthSq(v)); }
// The unit vector; the zero vector stays zero.
Vector3 Vec3Normalize(const Vector3& v);
Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float t);
Vector3 Vec3Minimize(const Vector3& a, const Vector3& b);
Vector3 Vec3Maximize(const Vector3& a, const Vector3& b);
// (x, y, z, 1) x m, divided by the resulting w.
Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m);
// (x, y, z, 0) x m: directions and normals.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m);
// (x, y, z, 1) x m.
Vector4 Vec3Transform(const Vector3& v, const Matrix& m);
Vector4 Vec4Transform(const Vector4& v, const Matrix& m);

struct Viewport;
// Object space to screen (x, y in pixels, z in the viewport's depth range) and back.
Vector3 Vec3Project(const Vector3& v, const Viewport& viewport, const Matrix& projection,
                    const Matrix& view, const Matrix& world);
Vector3 Vec3Unproject(const Vector3& v, const Viewport& viewport, const Matrix& projection,
                      const Matrix& view, const Matrix& world);

inline float Vec2Length(const Vector2& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixTranspose(const Matrix& m);
float MatrixDeterminant(const Matrix& m);
// False (and *out untouched) when the matrix has no inverse. determinant may be null.
bool MatrixInverse(const Matrix& m, Matrix* out, float* determinant = nullptr);
Matrix MatrixScaling(float sx, float sy, float sz);
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixRotationX(float angle);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
Matrix MatrixRotationAxis(const Vector3& axis, float angle);
// Roll about z, then pitch about x, then yaw about y.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll);
Matrix MatrixRotationQuaternion(const Quaternion& q);
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);
Matrix MatrixPerspectiveFovLH(float fov_y, float aspect, float z_near, float z_far);
Matrix MatrixOrthoLH(float width, float height, float z_near, float z_far);
Matrix MatrixOrthoOffCenterLH(float left, float right, float bottom, float top, float z_near,
                              float z_far);
// scaling x (the rotation about the centre) x translation; null pointers leave their part out.
Matrix MatrixAffineTransformation(float scaling, const Vector3* rotation_center,
                                  const Quaternion* rotation, const Vector3* translation);

Quaternion QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll);
Quaternion QuaternionRotationAxis(const Vector3& axis, float angle);
Quaternion QuaternionRotationMatrix(const Matrix& m);
// a * b: the rotation a, then b (as the matrices multiply).
Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b);
Quaternion QuaternionNormalize(const Quaternion& q);
Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t);

// The plane through three points, normal (b - a) x (c - a) normalised.
Plane PlaneFromPoints(const Vector3& a, const Vector3& b, const Vector3& c);
Plane PlaneFromPointNormal(const Vector3& point, const Vector3& normal);
Plane PlaneNormalize(const Plane& p);
inline float PlaneDotCoord(const Plane& p, const Vector3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }
inline float PlaneDotNormal(const Plane& p, const Vector3& v) { return p.a * v.x + p.b * v.y + p.c * v.z; }
// Where the line through a and b (not only the segment) meets the plane; false when parallel.
bool PlaneIntersectLine(const Plane& p, const Vector3& a, const Vector3& b, Vector3* out);

// Whether the ray from `origin` along `direction` meets the sphere (or starts inside it).
bool SphereBoundProbe(const Vector3& center, float radius, const Vector3& origin,
                      const Vector3& direction);
// Whether the ray meets the triangle from either side at a distance >= 0 (in units of the
// direction's length); the hit is p0 + u (p1 - p0) + v (p2 - p0). Outputs may be null.
bool IntersectTri(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& origin,
                  const Vector3& direction, float* u, float* v, float* distance);

// Over `count` points `stride` bytes apart: the centre (the mean) and the largest distance from
// it; and the box. False for no points.
bool ComputeBoundingSphere(const void* points, uint32_t count, uint32_t stride, Vector3* center,
                           float* radius);
bool ComputeBoundingBox(const void* points, uint32_t count, uint32_t stride, Vector3* min,
                        Vector3* max);

}  // namespace platform
