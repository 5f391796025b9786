/*
 * Implements the D3DX-style vector, matrix, quaternion, plane and intersection helpers declared in
 * math.h, all on row vectors, so a point is multiplied as v × M and a product A * B applies A
 * first. The transforms funnel through Vec4Transform. The inverse and the determinant share one
 * double-precision cofactor routine, and projection pairs TransformCoord's divide by w with the
 * perspective and viewport mappings. Degenerate input (zero lengths, singular matrices, parallel
 * lines, collinear points) gives zero results or false rather than infinities, and the bounding
 * helpers read positions out of strided vertex buffers.
 */
#include "platform/math.h"

#include <algorithm>
#include <cstring>

#include "platform/device.h"

namespace platform {

// A zero vector would divide 0 by 0 into NaNs, so it comes back as zero; any other length, however
// tiny, is divided through.
Vector3 Vec3Normalize(const Vector3& v) {
    float len = Vec3Length(v);
    if (len == 0.0f) return {0, 0, 0};
    return v / len;
}

// t is not clamped: t = 0 gives a, 1 gives b, and 2 gives 2b - a.
Vector3 Vec3Lerp(const Vector3& a, const Vector3& b, float t) { return a + (b - a) * t; }

// Works component by component, so the result may match neither input: (1,5,0) and (3,2,0) give
// (1,2,0).
Vector3 Vec3Minimize(const Vector3& a, const Vector3& b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
}

Vector3 Vec3Maximize(const Vector3& a, const Vector3& b) {
    return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

// Row vector times matrix: each output component is the dot product of v with one column of m, so
// row 3 of m is weighted by v.w.
Vector4 Vec4Transform(const Vector4& v, const Matrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + v.w * m.m[3][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + v.w * m.m[3][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + v.w * m.m[3][2],
            v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + v.w * m.m[3][3]};
}

// With w = 1, row 3 (the translation) is added in full.
Vector4 Vec3Transform(const Vector3& v, const Matrix& m) { return Vec4Transform({v.x, v.y, v.z, 1.0f}, m); }

Vector3 Vec3TransformCoord(const Vector3& v, const Matrix& m) {
    Vector4 r = Vec3Transform(v, m);
    // D3DX divides by w whatever it is; a zero w gives the undivided point rather than infinities.
    if (r.w == 0.0f) return {r.x, r.y, r.z};
    return {r.x / r.w, r.y / r.w, r.z / r.w};
}

// Only the upper 3x3 is used, as if w were 0, so translation never moves a direction; the result
// is not renormalised.
Vector3 Vec3TransformNormal(const Vector3& v, const Matrix& m) {
    return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
            v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
            v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

Vector3 Vec3Project(const Vector3& v, const Viewport& vp, const Matrix& projection,
                    const Matrix& view, const Matrix& world) {
    // After the divide by w the point is in normalised device coordinates: x and y in [-1, 1], and
    // z in [0, 1] between the near and far planes.
    Vector3 p = Vec3TransformCoord(v, world * view * projection);
    // y is flipped because screen rows grow downward; with the viewport at (0, 0) and 800x600, p =
    // (0, 0.5) lands at x = 400, y = 150, and z is stretched into [min_z, max_z].
    return {float(vp.x) + (1.0f + p.x) * float(vp.width) / 2.0f,
            float(vp.y) + (1.0f - p.y) * float(vp.height) / 2.0f,
            vp.min_z + p.z * (vp.max_z - vp.min_z)};
}

Vector3 Vec3Unproject(const Vector3& v, const Viewport& vp, const Matrix& projection,
                      const Matrix& view, const Matrix& world) {
    Matrix inverse;
    // A singular combined matrix has no way back, so the origin is returned.
    if (!MatrixInverse(world * view * projection, &inverse)) return {0, 0, 0};
    Vector3 p;
    // The reverse of Vec3Project's mapping; a zero width or height, which would divide by zero,
    // pins that coordinate to the centre, 0.
    p.x = vp.width ? 2.0f * (v.x - float(vp.x)) / float(vp.width) - 1.0f : 0.0f;
    p.y = vp.height ? 1.0f - 2.0f * (v.y - float(vp.y)) / float(vp.height) : 0.0f;
    float depth = vp.max_z - vp.min_z;
    p.z = depth != 0.0f ? (v.z - vp.min_z) / depth : 0.0f;
    // Transforming by the inverse and dividing by w undoes the perspective divide, giving the
    // object-space point at that screen depth.
    return Vec3TransformCoord(p, inverse);
}

Matrix MatrixMultiply(const Matrix& a, const Matrix& b) { return a * b; }

Matrix MatrixTranspose(const Matrix& m) {
    Matrix t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.m[r][c] = m.m[c][r];
    return t;
}

namespace {

// The cofactor expansion of a 4x4 matrix, in double precision so near-singular matrices keep
// their digits.
void Adjugate(const Matrix& mat, double inv[16], double* det) {
    // Flattened row by row, so m[i] is row i / 4, column i % 4, and m[12..14] is the translation.
    double m[16];
    for (int i = 0; i < 16; ++i) m[i] = mat.m[i / 4][i % 4];
    // Each inv[k] is the signed 3x3 minor of the entry at the transposed position, so inv holds
    // the adjugate in the same row-major order and inv / det is the inverse.
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
             m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
             m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
             m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
              m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
             m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
             m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
             m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
              m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
             m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
             m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
              m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
              m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
             m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
             m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
              m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    // After this, row 0 of m is expanded against column 0 of the adjugate (inv[0], inv[4], inv[8],
    // inv[12]) to give the determinant.
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
              m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    *det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
}

}  // namespace

float MatrixDeterminant(const Matrix& m) {
    double inv[16], det;
    // The whole adjugate is computed just for its determinant, and the double is narrowed to float
    // only at the end.
    Adjugate(m, inv, &det);
    return float(det);
}

bool MatrixInverse(const Matrix& m, Matrix* out, float* determinant) {
    double inv[16], det;
    Adjugate(m, inv, &det);
    // The determinant is reported even when the inversion then fails.
    if (determinant) *determinant = float(det);
    // Only an exact zero is refused, so near-singular matrices are still inverted, in double, and
    // give large entries; out is written only past this check.
    if (det == 0.0 || !out) return false;
    for (int i = 0; i < 16; ++i) out->m[i / 4][i % 4] = float(inv[i] / det);
    return true;
}

// Starts from Matrix's identity default, so only the diagonal needs setting.
Matrix MatrixScaling(float sx, float sy, float sz) {
    Matrix m;
    m.m[0][0] = sx;
    m.m[1][1] = sy;
    m.m[2][2] = sz;
    return m;
}

// With row vectors the translation sits in row 3: (x, y, z, 1) picks up that row as an offset.
Matrix MatrixTranslation(float x, float y, float z) {
    Matrix m;
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// With row vectors, y (0, 1, 0) maps to row 1, (0, c, s); for a = pi/2 it becomes +z, and z
// becomes -y.
Matrix MatrixRotationX(float a) {
    Matrix m;
    float c = std::cos(a), s = std::sin(a);
    m.m[1][1] = c;
    m.m[1][2] = s;
    m.m[2][1] = -s;
    m.m[2][2] = c;
    return m;
}

// x maps to (c, 0, -s) and z to (s, 0, c); at pi/2, x becomes -z.
Matrix MatrixRotationY(float a) {
    Matrix m;
    float c = std::cos(a), s = std::sin(a);
    m.m[0][0] = c;
    m.m[0][2] = -s;
    m.m[2][0] = s;
    m.m[2][2] = c;
    return m;
}

// x maps to (c, s, 0); at pi/2, x becomes +y.
Matrix MatrixRotationZ(float a) {
    Matrix m;
    float c = std::cos(a), s = std::sin(a);
    m.m[0][0] = c;
    m.m[0][1] = s;
    m.m[1][0] = -s;
    m.m[1][1] = c;
    return m;
}

// Goes through a quaternion, which normalises the axis; a zero axis gives the identity.
Matrix MatrixRotationAxis(const Vector3& axis, float angle) {
    return MatrixRotationQuaternion(QuaternionRotationAxis(axis, angle));
}

// The factors apply from left to right: roll about z first, then pitch, then yaw.
Matrix MatrixRotationYawPitchRoll(float yaw, float pitch, float roll) {
    return MatrixRotationZ(roll) * MatrixRotationX(pitch) * MatrixRotationY(yaw);
}

// Expects a unit quaternion; the terms are the rotation matrix laid out for row vectors, and a
// non-unit q does not give a pure rotation.
Matrix MatrixRotationQuaternion(const Quaternion& q) {
    Matrix m;
    float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    float xw = q.x * q.w, yw = q.y * q.w, zw = q.z * q.w;
    m.m[0][0] = 1 - 2 * (yy + zz);
    m.m[0][1] = 2 * (xy + zw);
    m.m[0][2] = 2 * (xz - yw);
    m.m[1][0] = 2 * (xy - zw);
    m.m[1][1] = 1 - 2 * (xx + zz);
    m.m[1][2] = 2 * (yz + xw);
    m.m[2][0] = 2 * (xz + yw);
    m.m[2][1] = 2 * (yz - xw);
    m.m[2][2] = 1 - 2 * (xx + yy);
    return m;
}

// z is the viewing direction, and x = up × z and y = z × x complete a left-handed basis; an up
// parallel to the view direction makes x zero.
Matrix MatrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    Vector3 z = Vec3Normalize(at - eye);
    Vector3 x = Vec3Normalize(Vec3Cross(up, z));
    Vector3 y = Vec3Cross(z, x);
    Matrix m;
    // The axes go in as columns, so the 3x3 part is the transpose, hence the inverse, of the
    // camera's orientation, taking world directions into camera axes.
    m.m[0][0] = x.x; m.m[0][1] = y.x; m.m[0][2] = z.x;
    m.m[1][0] = x.y; m.m[1][1] = y.y; m.m[1][2] = z.y;
    m.m[2][0] = x.z; m.m[2][1] = y.z; m.m[2][2] = z.z;
    // Row 3 holds -axis · eye for each axis, which cancels what the 3x3 part makes of the eye, so
    // the eye itself lands at the origin.
    m.m[3][0] = -Vec3Dot(x, eye);
    m.m[3][1] = -Vec3Dot(y, eye);
    m.m[3][2] = -Vec3Dot(z, eye);
    return m;
}

Matrix MatrixPerspectiveFovLH(float fov_y, float aspect, float zn, float zf) {
    Matrix m;
    // For fov_y = pi/2, ys = 1 / tan(pi/4) = 1, and aspect 2 gives xs = 0.5; a zero aspect falls
    // back to xs = ys rather than dividing by zero.
    float ys = 1.0f / std::tan(fov_y / 2.0f);
    float xs = aspect != 0.0f ? ys / aspect : ys;
    m.m[0][0] = xs;
    m.m[1][1] = ys;
    // Before the divide, z' = zf (z - zn) / (zf - zn); with w = z, view depth zn becomes 0 and zf
    // becomes 1.
    m.m[2][2] = zf / (zf - zn);
    // Copies view z into w, which Vec3TransformCoord then divides by: this is the perspective
    // divide.
    m.m[2][3] = 1.0f;
    m.m[3][2] = -zn * zf / (zf - zn);
    m.m[3][3] = 0.0f;
    return m;
}

Matrix MatrixOrthoLH(float w, float h, float zn, float zf) {
    Matrix m;
    // Maps x in [-w/2, w/2] and y in [-h/2, h/2] to [-1, 1]; with row 3's offset, depth becomes (z
    // - zn) / (zf - zn).
    m.m[0][0] = 2.0f / w;
    m.m[1][1] = 2.0f / h;
    m.m[2][2] = 1.0f / (zf - zn);
    m.m[3][2] = zn / (zn - zf);
    return m;
}

Matrix MatrixOrthoOffCenterLH(float l, float r, float b, float t, float zn, float zf) {
    Matrix m;
    m.m[0][0] = 2.0f / (r - l);
    m.m[1][1] = 2.0f / (t - b);
    m.m[2][2] = 1.0f / (zf - zn);
    // The offsets recentre the box: at x = l, 2l / (r - l) + (l + r) / (l - r) = -1, and at x = r
    // it is +1.
    m.m[3][0] = (l + r) / (l - r);
    m.m[3][1] = (t + b) / (b - t);
    m.m[3][2] = zn / (zn - zf);
    return m;
}

Matrix MatrixAffineTransformation(float scaling, const Vector3* center, const Quaternion* rotation,
                                  const Vector3* translation) {
    // The order is scale, move the centre to the origin, rotate, move back, then translate; the
    // centre matters only when there is a rotation.
    Matrix m = MatrixScaling(scaling, scaling, scaling);
    if (rotation) {
        if (center) m = m * MatrixTranslation(-center->x, -center->y, -center->z);
        m = m * MatrixRotationQuaternion(*rotation);
        if (center) m = m * MatrixTranslation(center->x, center->y, center->z);
    }
    if (translation) m = m * MatrixTranslation(translation->x, translation->y, translation->z);
    return m;
}

// Built from half-angle sines and cosines; yaw alone gives (0, sin(yaw/2), 0, cos(yaw/2)), a turn
// about y.
Quaternion QuaternionRotationYawPitchRoll(float yaw, float pitch, float roll) {
    float sy = std::sin(yaw / 2), cy = std::cos(yaw / 2);
    float sp = std::sin(pitch / 2), cp = std::cos(pitch / 2);
    float sr = std::sin(roll / 2), cr = std::cos(roll / 2);
    Quaternion q;
    q.x = cy * sp * cr + sy * cp * sr;
    q.y = sy * cp * cr - cy * sp * sr;
    q.z = cy * cp * sr - sy * sp * cr;
    q.w = cy * cp * cr + sy * sp * sr;
    return q;
}

Quaternion QuaternionRotationAxis(const Vector3& axis, float angle) {
    // The axis is normalised so its length doesn't scale the result; a zero axis gives (0, 0, 0,
    // cos(angle / 2)).
    Vector3 a = Vec3Normalize(axis);
    float s = std::sin(angle / 2);
    return {a.x * s, a.y * s, a.z * s, std::cos(angle / 2)};
}

Quaternion QuaternionRotationMatrix(const Matrix& m) {
    Quaternion q;
    // For a unit quaternion trace = 4w² - 1, so trace > 0 means w² > 1/4 and s = 4w is safe to
    // divide by; otherwise the largest diagonal picks the largest of x, y, z. The identity gives s
    // = 4, w = 1.
    float trace = m.m[0][0] + m.m[1][1] + m.m[2][2];
    if (trace > 0.0f) {
        float s = std::sqrt(trace + 1.0f) * 2.0f;
        q.w = s / 4;
        q.x = (m.m[1][2] - m.m[2][1]) / s;
        q.y = (m.m[2][0] - m.m[0][2]) / s;
        q.z = (m.m[0][1] - m.m[1][0]) / s;
    } else if (m.m[0][0] > m.m[1][1] && m.m[0][0] > m.m[2][2]) {
        float s = std::sqrt(1.0f + m.m[0][0] - m.m[1][1] - m.m[2][2]) * 2.0f;
        q.w = (m.m[1][2] - m.m[2][1]) / s;
        q.x = s / 4;
        q.y = (m.m[1][0] + m.m[0][1]) / s;
        q.z = (m.m[2][0] + m.m[0][2]) / s;
    } else if (m.m[1][1] > m.m[2][2]) {
        float s = std::sqrt(1.0f + m.m[1][1] - m.m[0][0] - m.m[2][2]) * 2.0f;
        q.w = (m.m[2][0] - m.m[0][2]) / s;
        q.x = (m.m[1][0] + m.m[0][1]) / s;
        q.y = s / 4;
        q.z = (m.m[2][1] + m.m[1][2]) / s;
    } else {
        float s = std::sqrt(1.0f + m.m[2][2] - m.m[0][0] - m.m[1][1]) * 2.0f;
        q.w = (m.m[0][1] - m.m[1][0]) / s;
        q.x = (m.m[2][0] + m.m[0][2]) / s;
        q.y = (m.m[2][1] + m.m[1][2]) / s;
        q.z = s / 4;
    }
    return q;
}

Quaternion QuaternionMultiply(const Quaternion& a, const Quaternion& b) {
    // b (x) a in Hamilton's order, so that the rotation a comes first.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y,
            b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w,
            b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

Quaternion QuaternionNormalize(const Quaternion& q) {
    float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // A zero quaternion comes back all zero, not as the identity.
    if (len == 0.0f) return {0, 0, 0, 0};
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

Quaternion QuaternionSlerp(const Quaternion& a, const Quaternion& b, float t) {
    // q and -q are the same rotation; a negative dot negates b (through sign), so the blend takes
    // the shorter arc.
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1.0f;
    if (dot < 0.0f) {
        dot = -dot;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    // When the rotations are nearly equal, sin(theta) is tiny, so at dot >= 0.9999 the linear
    // weights 1 - t and t are kept. At dot = 0, t = 0.5 gives both weights sin(pi/4) ≈ 0.707.
    if (dot < 0.9999f) {
        float theta = std::acos(dot);
        float s = std::sin(theta);
        wa = std::sin((1.0f - t) * theta) / s;
        wb = std::sin(t * theta) / s;
    }
    wb *= sign;
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

Plane PlaneFromPointNormal(const Vector3& point, const Vector3& normal) {
    // d = -point · normal makes PlaneDotCoord zero at the point; the normal is used as given, not
    // normalised.
    return {normal.x, normal.y, normal.z, -Vec3Dot(point, normal)};
}

Plane PlaneFromPoints(const Vector3& a, const Vector3& b, const Vector3& c) {
    // Collinear points give a zero cross product, which Vec3Normalize keeps zero, so the plane
    // comes back all zero; swapping b and c flips the normal.
    Vector3 n = Vec3Normalize(Vec3Cross(b - a, c - a));
    return PlaneFromPointNormal(a, n);
}

Plane PlaneNormalize(const Plane& p) {
    // d is divided too, so PlaneDotCoord afterwards gives the signed distance; a zero normal gives
    // the all-zero plane.
    float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
    if (len == 0.0f) return {0, 0, 0, 0};
    return {p.a / len, p.b / len, p.c / len, p.d / len};
}

bool PlaneIntersectLine(const Plane& p, const Vector3& a, const Vector3& b, Vector3* out) {
    Vector3 d = b - a;
    float dot = PlaneDotNormal(p, d);
    if (dot == 0.0f) return false;
    // The line's points are a + s d, with PlaneDotCoord = (p.d + n·a) + s (n·d) = 0, so s = -t; t
    // is not limited to the segment.
    float t = (p.d + PlaneDotNormal(p, a)) / dot;
    if (out) *out = a - d * t;
    return true;
}

bool SphereBoundProbe(const Vector3& center, float radius, const Vector3& origin,
                      const Vector3& direction) {
    Vector3 diff = origin - center;
    // c is the origin's squared distance from the centre minus r²; zero or less means the origin
    // is on or inside the sphere, which counts as a hit whatever the direction.
    float c = Vec3LengthSq(diff) - radius * radius;
    if (c <= 0.0f) return true;
    float a = Vec3LengthSq(direction);
    if (a == 0.0f) return false;
    float b = Vec3Dot(diff, direction);
    // With b as the half coefficient, |diff + s dir|² = r² becomes a s² + 2b s + c = 0; this is a
    // quarter of its discriminant, and a negative value means the line misses.
    float disc = b * b - a * c;
    if (disc < 0.0f) return false;
    // The far crossing must lie ahead of the origin.
    return -b + std::sqrt(disc) >= 0.0f;
}

bool IntersectTri(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& origin,
                  const Vector3& direction, float* u, float* v, float* distance) {
    // Solves origin + dist · direction = p0 + u e1 + v e2 by Cramer's rule over scalar triple
    // products; det is the triple product of e1, direction and e2.
    Vector3 e1 = p1 - p0, e2 = p2 - p0;
    Vector3 p = Vec3Cross(direction, e2);
    float det = Vec3Dot(e1, p);
    // A det near zero means the ray runs parallel to the triangle's plane; the fabs lets hits from
    // either face through.
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    Vector3 t = origin - p0;
    float uu = Vec3Dot(t, p) * inv;
    // Rejecting on u before computing v skips the second cross product for many misses; u + v <= 1
    // then keeps the hit inside the third edge.
    if (uu < 0.0f || uu > 1.0f) return false;
    Vector3 q = Vec3Cross(t, e1);
    float vv = Vec3Dot(direction, q) * inv;
    if (vv < 0.0f || uu + vv > 1.0f) return false;
    float dist = Vec3Dot(e2, q) * inv;
    // Hits behind the origin are refused, and the outputs are written only for a hit.
    if (dist < 0.0f) return false;
    if (u) *u = uu;
    if (v) *v = vv;
    if (distance) *distance = dist;
    return true;
}

namespace {
// Copies the three floats at the start of element i with memcpy, so the buffer needs no float
// alignment; size_t(i) * stride keeps the byte offset from wrapping at 32 bits.
Vector3 PointAt(const void* points, uint32_t i, uint32_t stride) {
    Vector3 v;
    const uint8_t* p = static_cast<const uint8_t*>(points) + size_t(i) * stride;
    std::memcpy(&v.x, p, 4);
    std::memcpy(&v.y, p + 4, 4);
    std::memcpy(&v.z, p + 8, 4);
    return v;
}
}  // namespace

bool ComputeBoundingSphere(const void* points, uint32_t count, uint32_t stride, Vector3* center,
                           float* radius) {
    // Each position takes 12 bytes, so a smaller stride is refused, as are no points and null
    // outputs, before anything is read.
    if (!points || count == 0 || stride < 12 || !center || !radius) return false;
    Vector3 sum;
    for (uint32_t i = 0; i < count; ++i) sum += PointAt(points, i, stride);
    // The centre is the mean of the points: (0,0,0), (0,0,0) and (3,0,0) give a centre of (1,0,0)
    // and a radius of 2.
    Vector3 c = sum / float(count);
    float r2 = 0.0f;
    // Squared distances are compared, so only one square root is taken, at the end.
    for (uint32_t i = 0; i < count; ++i) r2 = std::max(r2, Vec3LengthSq(PointAt(points, i, stride) - c));
    *center = c;
    *radius = std::sqrt(r2);
    return true;
}

bool ComputeBoundingBox(const void* points, uint32_t count, uint32_t stride, Vector3* min,
                        Vector3* max) {
    if (!points || count == 0 || stride < 12 || !min || !max) return false;
    // Seeded from the first point, so the loop starts at 1 and a single point gives a zero-size
    // box.
    Vector3 lo = PointAt(points, 0, stride), hi = lo;
    for (uint32_t i = 1; i < count; ++i) {
        Vector3 p = PointAt(points, i, stride);
        lo = Vec3Minimize(lo, p);
        hi = Vec3Maximize(hi, p);
    }
    *min = lo;
    *max = hi;
    return true;
}

}  // namespace platform
