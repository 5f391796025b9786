// The D3DX math against values worked out by hand: row vectors, left-handed, A x B applies A
// first.
#include <gtest/gtest.h>

#include "platform/device.h"
#include "platform/math.h"

using namespace platform;

namespace {

// A quarter turn, so rotated unit axes land on 0 or ±1 and the expected values can be written
// exactly.
constexpr float kHalfPi = kPi / 2;

// Compares component by component within tol, so float rounding in sin and cos of kHalfPi does not
// fail a case.
void ExpectNear(const Vector3& got, const Vector3& want, float tol = 1e-5f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// All sixteen entries, each failure reporting its row and column.
void ExpectNear(const Matrix& got, const Matrix& want, float tol = 1e-5f) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], tol) << r << "," << c;
}

}  // namespace

TEST(Math, RotationsTurnRowVectorsLeftHanded) {
    // Each case sends a point through one matrix as a row vector. With A x B applying A first,
    // scaling by 2 and then moving 1 along x takes (1, 1, 1) to (2, 2, 2) and then to (3, 2, 2),
    // while moving first gives (2, 1, 1) and then (4, 2, 2).
    struct Case {
        const char* name;
        Matrix m;
        Vector3 in, out;
    } cases[] = {
        {"y: +x to -z", MatrixRotationY(kHalfPi), {1, 0, 0}, {0, 0, -1}},
        {"y: +z to +x", MatrixRotationY(kHalfPi), {0, 0, 1}, {1, 0, 0}},
        {"x: +y to +z", MatrixRotationX(kHalfPi), {0, 1, 0}, {0, 0, 1}},
        {"x: +z to -y", MatrixRotationX(kHalfPi), {0, 0, 1}, {0, -1, 0}},
        {"z: +x to +y", MatrixRotationZ(kHalfPi), {1, 0, 0}, {0, 1, 0}},
        {"ypr yaw only", MatrixRotationYawPitchRoll(kHalfPi, 0, 0), {1, 0, 0}, {0, 0, -1}},
        {"ypr roll only", MatrixRotationYawPitchRoll(0, 0, kHalfPi), {1, 0, 0}, {0, 1, 0}},
        // Pitch turns +z to -y first, then the yaw leaves -y alone.
        {"ypr pitch then yaw", MatrixRotationYawPitchRoll(kHalfPi, kHalfPi, 0), {0, 0, 1}, {0, -1, 0}},
        // Roll turns +x to +y, pitch +y to +z, yaw +z to +x.
        {"ypr all", MatrixRotationYawPitchRoll(kHalfPi, kHalfPi, kHalfPi), {1, 0, 0}, {1, 0, 0}},
        {"axis y", MatrixRotationAxis({0, 2, 0}, kHalfPi), {1, 0, 0}, {0, 0, -1}},
        {"scale", MatrixScaling(2, 3, 4), {1, 1, 1}, {2, 3, 4}},
        {"scale then translate", MatrixScaling(2, 2, 2) * MatrixTranslation(1, 0, 0), {1, 1, 1}, {3, 2, 2}},
        {"translate then scale", MatrixTranslation(1, 0, 0) * MatrixScaling(2, 2, 2), {1, 1, 1}, {4, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Vec3TransformCoord treats the input as a point with w = 1, so the translation row counts
        // and the result is divided by the resulting w.
        ExpectNear(Vec3TransformCoord(c.in, c.m), c.out);
    }
    // Directions ignore the translation row.
    ExpectNear(Vec3TransformNormal({1, 0, 0}, MatrixTranslation(5, 5, 5)), {1, 0, 0});
}

TEST(Math, QuaternionsAgreeWithMatrices) {
    const float angles[][3] = {{0.3f, -0.7f, 1.1f}, {kHalfPi, 0, 0}, {2.5f, 0.4f, -2.0f}};
    // Three angle sets, two of them beyond a quarter turn, check both directions: angles to
    // quaternion to matrix, and matrix to quaternion to matrix.
    for (const auto& a : angles) {
        ExpectNear(MatrixRotationQuaternion(QuaternionRotationYawPitchRoll(a[0], a[1], a[2])),
                   MatrixRotationYawPitchRoll(a[0], a[1], a[2]));
        // The comparison goes through a matrix because q and -q are the same rotation, and the
        // matrix is the same for either sign.
        Quaternion back = QuaternionRotationMatrix(MatrixRotationYawPitchRoll(a[0], a[1], a[2]));
        ExpectNear(MatrixRotationQuaternion(back), MatrixRotationYawPitchRoll(a[0], a[1], a[2]));
    }
    Quaternion qx = QuaternionRotationAxis({1, 0, 0}, 0.5f), qy = QuaternionRotationAxis({0, 1, 0}, 1.2f);
    // Quaternion products keep the matrices' order: qx times qy turns about x first and then about
    // y.
    ExpectNear(MatrixRotationQuaternion(QuaternionMultiply(qx, qy)), MatrixRotationX(0.5f) * MatrixRotationY(1.2f));
    // Halfway from the identity to one radian about z is half a radian about z.
    Quaternion half = QuaternionSlerp(Quaternion{}, QuaternionRotationAxis({0, 0, 1}, 1.0f), 0.5f);
    ExpectNear(MatrixRotationQuaternion(half), MatrixRotationZ(0.5f));
}

TEST(Math, LookAtAndPerspective) {
    // From -5 on z towards the origin: only a translation.
    Matrix view = MatrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0});
    // Looking down +z from z = -5 needs no turn; the view only moves the eye to the origin.
    ExpectNear(view, MatrixTranslation(0, 0, 5));
    // From +x towards the origin: world +z lies to the right, the origin 5 ahead.
    view = MatrixLookAtLH({5, 0, 0}, {0, 0, 0}, {0, 1, 0});
    // The eye looks along -x, so right is up cross forward = (0,1,0) x (-1,0,0) = (0,0,1); (0,0,1)
    // minus the eye is (-5,0,1), which lies 5 along the forward direction.
    ExpectNear(Vec3TransformCoord({0, 0, 1}, view), {1, 0, 5});
    ExpectNear(Vec3TransformCoord({0, 3, 0}, view), {0, 3, 5});

    // 90 degrees, square, near 1, far 101: depth 0 at the near plane and 1 at the far one.
    Matrix proj = MatrixPerspectiveFovLH(kHalfPi, 1.0f, 1.0f, 101.0f);
    // far / (far - near) = 101 / 100 = 1.01, and the next row's entry is -near * far / (far -
    // near) = -1.01.
    EXPECT_NEAR(proj.m[2][2], 1.01f, 1e-6f);
    EXPECT_NEAR(proj.m[3][2], -1.01f, 1e-6f);
    // A 1 here copies view z into w, so the coordinate transform divides by depth.
    EXPECT_EQ(proj.m[2][3], 1.0f);
    EXPECT_EQ(proj.m[3][3], 0.0f);
    // At z = 1 the depth is 1.01 - 1.01 = 0; at z = 101 it is 101 * 1.01 - 1.01 = 101, divided by
    // w = 101 to give 1.
    ExpectNear(Vec3TransformCoord({0, 0, 1}, proj), {0, 0, 0});
    ExpectNear(Vec3TransformCoord({0, 0, 101}, proj), {0, 0, 1});
    // With a 90 degree field the x and y scales are 1, so (1, -2) divided by z = 2 gives (0.5,
    // -1), and depth is (2 * 1.01 - 1.01) / 2 = 0.505.
    ExpectNear(Vec3TransformCoord({1, -2, 2}, proj), {0.5f, -1.0f, 0.5f * 1.01f * 2 - 0.505f});
    // The aspect ratio narrows x.
    EXPECT_NEAR(MatrixPerspectiveFovLH(kHalfPi, 2.0f, 1, 10).m[0][0], 0.5f, 1e-6f);

    // Top 0 and bottom 600 give screen-style y that grows downward: (0, 0) maps to (-1, 1) and
    // (800, 600) to (1, -1), with z kept for a 0 to 1 range.
    Matrix ortho = MatrixOrthoOffCenterLH(0, 800, 600, 0, 0, 1);
    ExpectNear(Vec3TransformCoord({0, 0, 0.5f}, ortho), {-1, 1, 0.5f});
    ExpectNear(Vec3TransformCoord({800, 600, 0}, ortho), {1, -1, 0});
}

TEST(Math, InverseAndAffine) {
    // Scaling then translating has determinant 2 * 4 * 8 = 64, and its inverse undoes the steps in
    // reverse order, as the next lines expect.
    Matrix m = MatrixScaling(2, 4, 8) * MatrixTranslation(1, 2, 3);
    Matrix inv;
    float det = 0;
    ASSERT_TRUE(MatrixInverse(m, &inv, &det));
    EXPECT_FLOAT_EQ(det, 64.0f);
    ExpectNear(inv, MatrixTranslation(-1, -2, -3) * MatrixScaling(0.5f, 0.25f, 0.125f));
    ExpectNear(m * inv, Matrix::Identity());
    // A rotation with a translation checks the general inverse, not just a diagonal one.
    Matrix r = MatrixRotationYawPitchRoll(0.4f, 1.0f, -0.3f) * MatrixTranslation(3, -1, 7);
    ASSERT_TRUE(MatrixInverse(r, &inv));
    ExpectNear(inv * r, Matrix::Identity());

    Matrix untouched = MatrixTranslation(9, 9, 9);
    // A zero scale on y makes the determinant 0; the inverse is refused and the output matrix
    // keeps its earlier value.
    EXPECT_FALSE(MatrixInverse(MatrixScaling(1, 0, 1), &untouched));
    EXPECT_EQ(untouched, MatrixTranslation(9, 9, 9));

    // Scale 2, turn a quarter about z around (1, 0, 0), move 3 along z.
    Vector3 center{1, 0, 0}, move{0, 0, 3};
    Quaternion rot = QuaternionRotationAxis({0, 0, 1}, kHalfPi);
    // Scaling gives (4, 0, 0); turning a quarter about z around (1, 0, 0) takes the offset (3, 0,
    // 0) to (0, 3, 0), so (1, 3, 0); the move gives (1, 3, 3).
    ExpectNear(Vec3TransformCoord({2, 0, 0}, MatrixAffineTransformation(2, &center, &rot, &move)), {1, 3, 3});
    // Without centre or rotation only scaling and the move apply: (4, 0, 0) plus (0, 0, 3).
    ExpectNear(Vec3TransformCoord({2, 0, 0}, MatrixAffineTransformation(2, nullptr, nullptr, &move)), {4, 0, 3});
}

TEST(Math, PlanesAndLines) {
    // The normal is the cross product of the edges from the first point, (0,0,1) x (1,0,0) =
    // (0,1,0), and d = -normal dot point.
    Plane ground = PlaneFromPoints({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_NEAR(ground.a, 0, 1e-6f);
    EXPECT_NEAR(ground.b, 1, 1e-6f);
    EXPECT_NEAR(ground.c, 0, 1e-6f);
    EXPECT_NEAR(ground.d, 0, 1e-6f);
    Plane raised = PlaneFromPoints({0, 2, 0}, {0, 2, 5}, {3, 2, 0});
    EXPECT_NEAR(raised.b, 1, 1e-6f);
    EXPECT_NEAR(raised.d, -2, 1e-6f);
    // The opposite winding turns the normal over.
    EXPECT_NEAR(PlaneFromPoints({0, 0, 0}, {1, 0, 0}, {0, 0, 1}).b, -1, 1e-6f);
    // The plane y - 2 = 0 gives 5 - 2 = 3 at y = 5, the signed distance since the normal has
    // length 1.
    EXPECT_NEAR(PlaneDotCoord(raised, {7, 5, -1}), 3, 1e-6f);

    Vector3 hit;
    ASSERT_TRUE(PlaneIntersectLine(raised, {1, 0, 1}, {1, 4, 1}, &hit));
    ExpectNear(hit, {1, 2, 1});
    // The line, not the segment: the crossing may lie beyond both ends.
    ASSERT_TRUE(PlaneIntersectLine(raised, {0, 3, 0}, {0, 4, 0}, &hit));
    ExpectNear(hit, {0, 2, 0});
    // Along (0,0,0) to (2,1,0), y reaches 2 at twice the segment, at (4, 2, 0).
    ASSERT_TRUE(PlaneIntersectLine(raised, {0, 0, 0}, {2, 1, 0}, &hit));
    ExpectNear(hit, {4, 2, 0});
    // A line inside y = 0 runs parallel to the plane and never meets it.
    EXPECT_FALSE(PlaneIntersectLine(raised, {0, 0, 0}, {1, 0, 0}, &hit));
}

TEST(Math, RayProbes) {
    // The sphere sits at (0, 0, 5) with radius 1. The ray along (0.9, 0, 5) passes 4.5 /
    // sqrt(25.81), about 0.886, from the centre, a hit; along (1.1, 0, 5) it passes 5.5 /
    // sqrt(26.21), about 1.074, a miss.
    struct SphereCase { Vector3 origin, dir; bool hit; } spheres[] = {
        {{0, 0, 0}, {0, 0, 1}, true},
        {{0, 0, 0}, {0, 0, -1}, false},   // the sphere lies behind
        {{0, 0, 0}, {0, 1, 0}, false},
        {{0, 0, 5.5f}, {0, 1, 0}, true},  // starts inside
        {{0, 0, 0}, {0.9f, 0, 5}, true},  // passes within the radius
        {{0, 0, 0}, {1.1f, 0, 5}, false},
        {{0, 0, 10}, {0, 0, -3}, true},   // a direction that is not unit length
    };
    for (const auto& c : spheres)
        EXPECT_EQ(SphereBoundProbe({0, 0, 5}, 1.0f, c.origin, c.dir), c.hit)
            << c.origin.z << " " << c.dir.x << "," << c.dir.y << "," << c.dir.z;

    const Vector3 p0{0, 0, 0}, p1{1, 0, 0}, p2{0, 1, 0};
    // u and v weight p1 and p2, so with these corners they equal the hit's x and y; u + v = 1.5 at
    // (0.75, 0.75) lies past the long edge.
    struct TriCase { Vector3 origin, dir; bool hit; float u, v, dist; } tris[] = {
        {{0.25f, 0.25f, -2}, {0, 0, 1}, true, 0.25f, 0.25f, 2},
        {{0.25f, 0.5f, -2}, {0, 0, 2}, true, 0.25f, 0.5f, 1},    // distance in direction lengths
        {{0.25f, 0.25f, 2}, {0, 0, -1}, true, 0.25f, 0.25f, 2},  // from the back
        {{0.25f, 0.25f, 2}, {0, 0, 1}, false, 0, 0, 0},          // behind the origin
        {{0.75f, 0.75f, -2}, {0, 0, 1}, false, 0, 0, 0},         // past the long edge
        {{0.25f, 0.25f, -2}, {1, 0, 0}, false, 0, 0, 0},         // parallel
    };
    for (const auto& c : tris) {
        // Starting at -1 means an output a hit fails to write shows up as wrong.
        float u = -1, v = -1, dist = -1;
        EXPECT_EQ(IntersectTri(p0, p1, p2, c.origin, c.dir, &u, &v, &dist), c.hit);
        if (c.hit) {
            EXPECT_NEAR(u, c.u, 1e-6f);
            EXPECT_NEAR(v, c.v, 1e-6f);
            EXPECT_NEAR(dist, c.dist, 1e-6f);
        }
    }
}

TEST(Math, BoundsNormalisingAndProjection) {
    // The pad field makes the stride 16 bytes; reading it as a coordinate would put 9 into the
    // results.
    struct V { float x, y, z, pad; } pts[] = {{0, 0, 0, 9}, {2, 0, 0, 9}, {0, 2, 0, 9}, {2, 2, 0, 9}};
    Vector3 c, lo, hi;
    float r = 0;
    // The four corners give centre (1, 1, 0) and radius sqrt(1 + 1), the distance to each corner.
    ASSERT_TRUE(ComputeBoundingSphere(pts, 4, sizeof(V), &c, &r));
    ExpectNear(c, {1, 1, 0});
    EXPECT_NEAR(r, std::sqrt(2.0f), 1e-6f);
    ASSERT_TRUE(ComputeBoundingBox(pts, 4, sizeof(V), &lo, &hi));
    ExpectNear(lo, {0, 0, 0});
    ExpectNear(hi, {2, 2, 0});
    // No points give no sphere.
    EXPECT_FALSE(ComputeBoundingSphere(pts, 0, sizeof(V), &c, &r));

    ExpectNear(Vec3Normalize({3, 0, 4}), {0.6f, 0, 0.8f});
    // A zero vector normalises to zero rather than to values divided by zero.
    ExpectNear(Vec3Normalize({0, 0, 0}), {0, 0, 0});
    ExpectNear(Vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});

    Viewport vp{0, 0, 800, 600, 0, 1};
    Matrix view = MatrixLookAtLH({0, 0, -10}, {0, 0, 0}, {0, 1, 0});
    Matrix proj = MatrixPerspectiveFovLH(kHalfPi, 800.0f / 600.0f, 1, 100);
    // The origin, 10 ahead of the eye, lands in the middle of the 800 by 600 viewport.
    Vector3 screen = Vec3Project({0, 0, 0}, vp, proj, view, Matrix::Identity());
    ExpectNear(Vector3{screen.x, screen.y, 0}, Vector3{400, 300, 0});
    // Up in the world is up the screen (smaller y).
    EXPECT_LT(Vec3Project({0, 1, 0}, vp, proj, view, Matrix::Identity()).y, 300.0f);
    Vector3 back = Vec3Unproject(Vec3Project({1.5f, -2, 3}, vp, proj, view, Matrix::Identity()), vp, proj,
                                 view, Matrix::Identity());
    // The looser tolerance allows for rounding through projection and back.
    ExpectNear(back, {1.5f, -2, 3}, 1e-3f);
}
