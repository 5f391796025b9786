#include "x_models.h"

#include <cmath>

#include "model_builder.h"

using platform::ColorValue;
using platform::Vector2;
using platform::Vector3;
using platform::XMaterial;
using platform::XMesh;

namespace {

using platform::kPi;
using platform::Vec3Cross;
using platform::Vec3Dot;

// Collects faces with flat normals pointing away from a given inside point (or toward it, for
// the dome seen from within), each face with its own three corners.
class MeshBuilder {
public:
    int Material(const char* name, ColorValue diffuse, const char* texture = "") {
        XMaterial m;
        m.name = name;
        m.diffuse = diffuse;
        m.power = 8;
        m.specular = {0.1f, 0.1f, 0.1f, 1};
        m.texture_file = texture;
        mesh_.materials.push_back(m);
        return int(mesh_.materials.size() - 1);
    }

    void Triangle(int material, const Vector3 p[3], const Vector2 uv[3], const Vector3& inside, bool face_inward = false) {
        Vector3 n = platform::Vec3Normalize(Vec3Cross(p[1] - p[0], p[2] - p[0]));
        const Vector3 centre = (p[0] + p[1] + p[2]) / 3.0f;
        const bool outward = Vec3Dot(n, centre - inside) >= 0;
        if (outward == face_inward) n = -n;
        const uint32_t base = uint32_t(mesh_.positions.size());
        for (int k = 0; k < 3; ++k) {
            mesh_.positions.push_back(p[k]);
            mesh_.normals.push_back(n);
            mesh_.tex_coords.push_back(uv[k]);
        }
        // Clockwise seen from the side the normal points to: in left-handed coordinates that is
        // the order whose cross product points along the normal.
        if (Vec3Dot(Vec3Cross(p[1] - p[0], p[2] - p[0]), n) > 0)
            mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2});
        else
            mesh_.indices.insert(mesh_.indices.end(), {base, base + 2, base + 1});
        mesh_.face_materials.push_back(uint32_t(material));
    }

    void Quad(int material, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector2 uv0, Vector2 uv1, const Vector3& inside) {
        const Vector3 t1[3] = {a, b, c}, t2[3] = {a, c, d};
        const Vector2 u1[3] = {{uv0.x, uv0.y}, {uv1.x, uv0.y}, {uv1.x, uv1.y}};
        const Vector2 u2[3] = {{uv0.x, uv0.y}, {uv1.x, uv1.y}, {uv0.x, uv1.y}};
        Triangle(material, t1, u1, inside);
        Triangle(material, t2, u2, inside);
    }

    void Box(int material, Vector3 c, Vector3 h, Vector2 uv0, Vector2 uv1) {
        auto at = [&](float sx, float sy, float sz) { return Vector3{c.x + sx * h.x, c.y + sy * h.y, c.z + sz * h.z}; };
        Quad(material, at(-1, 1, -1), at(1, 1, -1), at(1, -1, -1), at(-1, -1, -1), uv0, uv1, c);
        Quad(material, at(1, 1, 1), at(-1, 1, 1), at(-1, -1, 1), at(1, -1, 1), uv0, uv1, c);
        Quad(material, at(-1, 1, 1), at(-1, 1, -1), at(-1, -1, -1), at(-1, -1, 1), uv0, uv1, c);
        Quad(material, at(1, 1, -1), at(1, 1, 1), at(1, -1, 1), at(1, -1, -1), uv0, uv1, c);
        Quad(material, at(-1, 1, 1), at(1, 1, 1), at(1, 1, -1), at(-1, 1, -1), uv0, uv1, c);
        Quad(material, at(-1, -1, -1), at(1, -1, -1), at(1, -1, 1), at(-1, -1, 1), uv0, uv1, c);
    }

    // A frustum standing on y = y0 (a cone when the top radius is 0), closed at both ends.
    void Frustum(int material, Vector3 base, float r0, float r1, float height, int sides, Vector2 uv0, Vector2 uv1) {
        const Vector3 inside = base + Vector3{0, height * 0.5f, 0};
        const Vector3 top = base + Vector3{0, height, 0};
        for (int s = 0; s < sides; ++s) {
            const float a0 = 2 * kPi * float(s) / float(sides), a1 = 2 * kPi * float(s + 1) / float(sides);
            const Vector3 b0 = base + Vector3{std::cos(a0) * r0, 0, std::sin(a0) * r0};
            const Vector3 b1 = base + Vector3{std::cos(a1) * r0, 0, std::sin(a1) * r0};
            const Vector3 t0 = top + Vector3{std::cos(a0) * r1, 0, std::sin(a0) * r1};
            const Vector3 t1 = top + Vector3{std::cos(a1) * r1, 0, std::sin(a1) * r1};
            const float u0 = uv0.x + (uv1.x - uv0.x) * float(s) / float(sides);
            const float u1 = uv0.x + (uv1.x - uv0.x) * float(s + 1) / float(sides);
            if (r1 > 0)
                Quad(material, t0, t1, b1, b0, {u0, uv0.y}, {u1, uv1.y}, inside);
            else {
                const Vector3 p[3] = {top, b1, b0};
                const Vector2 uv[3] = {{(u0 + u1) / 2, uv0.y}, {u1, uv1.y}, {u0, uv1.y}};
                Triangle(material, p, uv, inside);
            }
            const Vector3 cap[3] = {base, b0, b1};
            const Vector2 cuv[3] = {{uv0.x, uv1.y}, {u0, uv1.y}, {u1, uv1.y}};
            Triangle(material, cap, cuv, inside);
            if (r1 > 0) {
                const Vector3 lid[3] = {top, t1, t0};
                const Vector2 luv[3] = {{uv0.x, uv0.y}, {u1, uv0.y}, {u0, uv0.y}};
                Triangle(material, lid, luv, inside);
            }
        }
    }

    // A sphere of `rings` bands; `wobble` moves each vertex in or out by a repeatable amount (rocks).
    void Sphere(int material, Vector3 c, Vector3 radius, int sides, int rings, float wobble, Vector2 uv0, Vector2 uv1,
                bool upper_half_only = false, bool face_inward = false) {
        auto point = [&](int s, int r) {
            const float lat = (upper_half_only ? 0.5f * kPi * float(r) / float(rings) : kPi * float(r) / float(rings)) -
                              (upper_half_only ? 0.0f : 0.5f * kPi);
            const float lon = 2 * kPi * float(s % sides) / float(sides);
            float k = 1.0f;
            if (wobble > 0 && r > 0 && r < rings) k += wobble * std::sin(float(s % sides) * 2.3f + float(r) * 1.7f);
            return c + Vector3{std::cos(lat) * std::cos(lon) * radius.x * k, std::sin(lat) * radius.y * k,
                               std::cos(lat) * std::sin(lon) * radius.z * k};
        };
        auto uv = [&](int s, int r) {
            return Vector2{uv0.x + (uv1.x - uv0.x) * float(s) / float(sides),
                           uv1.y - (uv1.y - uv0.y) * float(r) / float(rings)};
        };
        for (int r = 0; r < rings; ++r)
            for (int s = 0; s < sides; ++s) {
                const Vector3 a = point(s, r), b = point(s + 1, r), cc = point(s + 1, r + 1), d = point(s, r + 1);
                const Vector3 t1[3] = {a, b, cc}, t2[3] = {a, cc, d};
                const Vector2 u1[3] = {uv(s, r), uv(s + 1, r), uv(s + 1, r + 1)};
                const Vector2 u2[3] = {uv(s, r), uv(s + 1, r + 1), uv(s, r + 1)};
                if (!(a == b) && !(a == cc) && !(b == cc)) Triangle(material, t1, u1, c, face_inward);
                if (!(a == cc) && !(a == d) && !(cc == d)) Triangle(material, t2, u2, c, face_inward);
            }
    }

    XMesh Take() { return std::move(mesh_); }

private:
    XMesh mesh_;
};

constexpr ColorValue kWhite{1, 1, 1, 1};

// The mower: the animated demo mower's parts at rest, the body textured, the tyres plain black.
// The game draws a model turned half round from its heading, so the X mower is built facing -z:
// driven, its handle and grass box trail behind it as a push mower's do.
XMesh Mower() {
    MeshBuilder b;
    const int body = b.Material("Body", kWhite, "mower.dds");
    const int tyre = b.Material("Tyre", {0.08f, 0.08f, 0.08f, 1});
    auto turned = [](const Vector3& p) { return Vector3{-p.x, p.y, -p.z}; };
    const ModelSource source = MowerSource();
    const ModelMesh posed = BuildModelMesh(source);
    const std::vector<Vector3>& rest = posed.frames[0].positions;
    for (size_t p = 0; p < source.pieces.size(); ++p) {
        const bool wheel = source.pieces[p].name.rfind("wheel", 0) == 0;
        // Twelve triangles a part, in the builder's order; the inside point is the posed centre.
        Vector3 centre{0, 0, 0};
        for (int k = 0; k < 8; ++k) centre += rest[p * 8 + size_t(k)];
        centre = turned(centre / 8.0f);
        for (size_t t = p * 36; t < (p + 1) * 36; t += 3) {
            auto corner = [&](size_t k) { return turned(rest[size_t(posed.triangles[t + k])]); };
            const Vector3 pts[3] = {corner(0), corner(1), corner(2)};
            const Vector2 uvs[3] = {posed.uvs[size_t(posed.triangles[t])], posed.uvs[size_t(posed.triangles[t + 1])],
                                    posed.uvs[size_t(posed.triangles[t + 2])]};
            b.Triangle(wheel ? tyre : body, pts, uvs, centre);
        }
    }
    // A grass box at the back, under the handle, and a round engine cap.
    b.Box(body, turned({0, 0.32f, -0.75f}), {0.3f, 0.12f, 0.16f}, {0.39f, 0}, {0.45f, 1});
    b.Frustum(body, turned({0, 0.6f, 0.1f}), 0.16f, 0.1f, 0.08f, 8, {0.4f, 0}, {0.6f, 1});
    return b.Take();
}

XMesh Tree() {
    MeshBuilder b;
    const int bark = b.Material("Bark", kWhite, "bark.dds");
    const int leaves = b.Material("Leaves", kWhite, "leaves.dds");
    b.Frustum(bark, {0, 0, 0}, 0.35f, 0.22f, 2.6f, 7, {0, 0}, {1, 1});
    b.Sphere(leaves, {0, 3.4f, 0}, {1.9f, 1.5f, 1.9f}, 9, 6, 0.12f, {0, 0}, {1, 1});
    b.Sphere(leaves, {0.6f, 4.5f, 0.3f}, {1.2f, 1.1f, 1.2f}, 8, 5, 0.1f, {0, 0}, {1, 1});
    return b.Take();
}

// An apple tree of the orchard, smaller than the leafy tree: a short trunk leaning a little, a
// low round crown in two lobes, and red apples hung over the crown's surface, about 4 tall.
XMesh FruitTree() {
    MeshBuilder b;
    const int bark = b.Material("Bark", kWhite, "bark.dds");
    const int leaves = b.Material("Leaves", kWhite, "leaves.dds");
    const int apple = b.Material("Apple", {0.86f, 0.12f, 0.08f, 1});
    b.Frustum(bark, {0, 0, 0}, 0.24f, 0.16f, 1.9f, 7, {0, 0}, {1, 1});
    const Vector3 crown{0, 2.7f, 0}, lobe{-0.5f, 3.2f, 0.35f};
    const Vector3 crown_radius{1.55f, 1.15f, 1.55f}, lobe_radius{1.0f, 0.8f, 1.0f};
    b.Sphere(leaves, crown, crown_radius, 9, 6, 0.1f, {0, 0}, {1, 1});
    b.Sphere(leaves, lobe, lobe_radius, 8, 5, 0.1f, {0, 0}, {1, 1});
    // The apples sit just out of the crown's skin, spread by the golden angle round it and over
    // its lower two thirds, where fruit hangs.
    constexpr int kApples = 14;
    for (int k = 0; k < kApples; ++k) {
        const float around = 2.39996f * float(k), up = -0.55f + 0.95f * float(k) / float(kApples - 1);
        const float flat = std::sqrt(1.0f - up * up);
        const Vector3 at = crown + Vector3{std::cos(around) * flat * crown_radius.x * 1.02f, up * crown_radius.y * 1.02f,
                                           std::sin(around) * flat * crown_radius.z * 1.02f};
        b.Sphere(apple, at, {0.14f, 0.14f, 0.14f}, 6, 4, 0, {0, 0}, {1, 1});
    }
    return b.Take();
}

// The cricket club's pavilion over the zone's white-boarded walls (x -5 to 5, z -3.33 to 3.33
// of its place, 2.4 high): a green roof of a gentle pitch along its length, and on the side
// toward the field (+z) a veranda of white posts and rail under a lean-to, on a deck of boards,
// with a clock gable over its middle. Its ridge at 3.4 and the veranda's front at 2.1 stay under
// the chase camera's line of sight to a mower on the far side of the beds round it.
XMesh Pavilion() {
    MeshBuilder b;
    const int roof = b.Material("Roof", {0.22f, 0.40f, 0.26f, 1});
    const int paint = b.Material("Paint", {0.95f, 0.94f, 0.90f, 1});
    const int deck = b.Material("Deck", {0.55f, 0.40f, 0.26f, 1});
    const int face = b.Material("Clock", {0.10f, 0.10f, 0.10f, 1});
    const float eave = 2.4f, ridge = 3.4f, half_long = 5.15f, half_deep = 3.7f;
    // The roof's two slopes, and its gable ends in white boards under the ridge.
    const Vector3 inside{0, 2.0f, 0};
    b.Quad(roof, {-half_long, eave, -half_deep}, {half_long, eave, -half_deep}, {half_long, ridge, 0}, {-half_long, ridge, 0},
           {0, 0}, {1, 1}, inside);
    b.Quad(roof, {-half_long, ridge, 0}, {half_long, ridge, 0}, {half_long, eave, half_deep}, {-half_long, eave, half_deep},
           {0, 0}, {1, 1}, inside);
    for (const float x : {-5.0f, 5.0f}) {
        const Vector3 gable[3] = {{x, eave, -3.33f}, {x, ridge - 0.1f, 0}, {x, eave, 3.33f}};
        const Vector2 uv[3] = {{0, 1}, {0.5f, 0}, {1, 1}};
        b.Triangle(paint, gable, uv, inside);
    }
    // The veranda: its deck, five posts with two rails between them and a beam over them, and
    // its lean-to roof from under the main roof's eaves.
    b.Box(deck, {0, 0.12f, 4.5f}, {5.1f, 0.12f, 1.2f}, {0, 0}, {1, 1});
    for (int k = 0; k < 5; ++k) b.Box(paint, {-4.8f + 2.4f * float(k), 1.05f, 5.5f}, {0.09f, 0.95f, 0.09f}, {0, 0}, {1, 1});
    b.Box(paint, {0, 0.85f, 5.5f}, {4.8f, 0.05f, 0.04f}, {0, 0}, {1, 1});
    b.Box(paint, {0, 0.45f, 5.5f}, {4.8f, 0.05f, 0.04f}, {0, 0}, {1, 1});
    b.Box(paint, {0, 2.0f, 5.5f}, {5.0f, 0.07f, 0.1f}, {0, 0}, {1, 1});
    b.Quad(roof, {-5.15f, 2.38f, 3.33f}, {5.15f, 2.38f, 3.33f}, {5.15f, 2.08f, 5.7f}, {-5.15f, 2.08f, 5.7f}, {0, 0}, {1, 1},
           {0, 1.0f, 4.5f});
    // The clock gable over the veranda's middle: a white front with a dark clock face and white
    // hands, its own small roof running back into the main one.
    const Vector3 clock_inside{0, 2.6f, 2.5f};
    const Vector3 front[3] = {{-1.0f, 2.4f, 3.5f}, {0, 3.2f, 3.5f}, {1.0f, 2.4f, 3.5f}};
    const Vector2 front_uv[3] = {{0, 1}, {0.5f, 0}, {1, 1}};
    b.Triangle(paint, front, front_uv, clock_inside);
    b.Quad(roof, {-1.15f, 2.32f, 3.6f}, {0, 3.25f, 3.6f}, {0, 3.25f, 1.2f}, {-1.15f, 2.32f, 1.2f}, {0, 0}, {1, 1}, clock_inside);
    b.Quad(roof, {0, 3.25f, 3.6f}, {1.15f, 2.32f, 3.6f}, {1.15f, 2.32f, 1.2f}, {0, 3.25f, 1.2f}, {0, 0}, {1, 1}, clock_inside);
    b.Box(face, {0, 2.72f, 3.52f}, {0.22f, 0.22f, 0.02f}, {0, 0}, {1, 1});
    b.Box(paint, {0, 2.8f, 3.55f}, {0.025f, 0.1f, 0.01f}, {0, 0}, {1, 1});
    b.Box(paint, {0.06f, 2.72f, 3.55f}, {0.08f, 0.02f, 0.01f}, {0, 0}, {1, 1});
    return b.Take();
}

XMesh Rock() {
    MeshBuilder b;
    const int stone = b.Material("Stone", kWhite, "rock.dds");
    b.Sphere(stone, {0, 0.35f, 0}, {1.0f, 0.7f, 0.8f}, 7, 5, 0.22f, {0, 0}, {1, 1});
    return b.Take();
}

// A garden gnome about 1.1 units tall: boots, blue coat, face, white beard, red pointed hat.
XMesh Gnome() {
    MeshBuilder b;
    const int skin = b.Material("Gnome", kWhite, "gnome.dds");
    b.Box(skin, {-0.12f, 0.06f, 0.04f}, {0.09f, 0.06f, 0.13f}, {0, 0.7f}, {1, 1});
    b.Box(skin, {0.12f, 0.06f, 0.04f}, {0.09f, 0.06f, 0.13f}, {0, 0.7f}, {1, 1});
    b.Frustum(skin, {0, 0.1f, 0}, 0.3f, 0.2f, 0.42f, 8, {0, 0.65f}, {1, 0.98f});
    b.Sphere(skin, {0, 0.68f, 0}, {0.17f, 0.17f, 0.17f}, 8, 5, 0, {0, 0.33f}, {1, 0.6f});
    b.Frustum(skin, {0, 0.48f, 0.1f}, 0.14f, 0.0f, 0.22f, 6, {0, 0.32f}, {1, 0.42f});
    b.Frustum(skin, {0, 0.8f, 0}, 0.2f, 0.0f, 0.42f, 8, {0, 0.0f}, {1, 0.3f});
    return b.Take();
}

// A small terrier about 0.6 units tall and 1 long, nose to the model's -z (a model is drawn
// turned half round from its heading, so he runs nose first): tan body and legs, a darker head
// with ears, a stub of a tail held up.
XMesh Dog() {
    MeshBuilder b;
    const int coat = b.Material("Coat", {0.78f, 0.58f, 0.34f, 1});
    const int dark = b.Material("Patch", {0.36f, 0.24f, 0.14f, 1});
    b.Box(coat, {0, 0.38f, 0}, {0.17f, 0.14f, 0.36f}, {0, 0}, {1, 1});
    for (const float x : {-0.11f, 0.11f})
        for (const float z : {-0.26f, 0.26f}) b.Box(coat, {x, 0.13f, z}, {0.05f, 0.13f, 0.05f}, {0, 0}, {1, 1});
    b.Box(dark, {0, 0.56f, -0.42f}, {0.13f, 0.12f, 0.14f}, {0, 0}, {1, 1});
    b.Box(dark, {0, 0.5f, -0.6f}, {0.07f, 0.06f, 0.07f}, {0, 0}, {1, 1});
    for (const float x : {-0.09f, 0.09f}) b.Box(dark, {x, 0.72f, -0.38f}, {0.035f, 0.06f, 0.03f}, {0, 0}, {1, 1});
    b.Box(dark, {0, 0.6f, 0.38f}, {0.03f, 0.12f, 0.03f}, {0, 0}, {1, 1});
    return b.Take();
}

// A low garden sign: its board's top at 1.1, under the line of sight of a chase camera to a
// mower right behind it.
XMesh Sign() {
    MeshBuilder b;
    const int wood = b.Material("Wood", kWhite, "sign.dds");
    b.Box(wood, {0, 0.4f, 0}, {0.06f, 0.4f, 0.06f}, {0, 0.76f}, {1, 1});
    b.Box(wood, {0, 0.78f, 0.07f}, {0.6f, 0.3f, 0.03f}, {0, 0}, {1, 0.74f});
    return b.Take();
}

// The sky dome: an upper half-sphere of radius 1 seen from inside; its texture's base name
// "skydome6" is the one the weather replaces.
XMesh SkyDome() {
    MeshBuilder b;
    const int sky = b.Material("Sky", kWhite, "skydome6.dds");
    b.Sphere(sky, {0, 0, 0}, {1, 1, 1}, 16, 6, 0, {0, 0}, {1, 1}, true, true);
    return b.Take();
}

}  // namespace

std::vector<NamedXMesh> DemoXMeshes() {
    return {
        {"model/lawnmower2.x", Mower()},
        {"model/tree.x", Tree()},
        {"model/fruit_tree.x", FruitTree()},
        {"model/pavilion.x", Pavilion()},
        {"model/rock.x", Rock()},
        {"model/gnome.x", Gnome()},
        {"model/dog.x", Dog()},
        {"model/sign.x", Sign()},
        {"texture/skydome/skydome.x", SkyDome()},
    };
}
