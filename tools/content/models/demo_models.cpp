// The demo models, as pieces and poses. Units are world units (a zone tile is 5), y up, the
// model faces +z and stands on y = 0.
#include <cmath>

#include "model_builder.h"

namespace {

// The skin region spans u0 to u1 across and the whole 0 to 1 height of the texture.
ModelPiece Box(const char* name, platform::Vector3 centre, platform::Vector3 half, platform::Vector3 pivot,
         float u0, float u1) {
    return ModelPiece{name, centre, half, pivot, u0, 0.0f, u1, 1.0f};
}

// The pivot is the piece's own centre, so a pose turns the piece in place, as with the wheels.
ModelPiece Box(const char* name, platform::Vector3 centre, platform::Vector3 half, float u0, float u1) {
    return Box(name, centre, half, centre, u0, u1);
}

}  // namespace

ModelSource MowerSource() {
    ModelSource m;
    m.name = "mower";
    // Both handle bars and the grip share this pivot, so one angle swings them together as a rigid
    // handle.
    const platform::Vector3 handle_pivot{0, 0.3f, -0.55f};
    m.pieces = {
        Box("deck", {0, 0.25f, 0}, {0.45f, 0.08f, 0.6f}, 0.0f, 0.4f),
        Box("engine", {0, 0.45f, 0.1f}, {0.25f, 0.15f, 0.25f}, 0.4f, 0.6f),
        Box("handle_l", {-0.3f, 0.65f, -0.55f}, {0.03f, 0.35f, 0.03f}, handle_pivot, 0.6f, 0.7f),
        Box("handle_r", {0.3f, 0.65f, -0.55f}, {0.03f, 0.35f, 0.03f}, handle_pivot, 0.6f, 0.7f),
        Box("grip", {0, 1.0f, -0.55f}, {0.33f, 0.03f, 0.03f}, handle_pivot, 0.7f, 0.8f),
        Box("wheel_fl", {-0.5f, 0.15f, 0.45f}, {0.05f, 0.15f, 0.15f}, 0.8f, 1.0f),
        Box("wheel_fr", {0.5f, 0.15f, 0.45f}, {0.05f, 0.15f, 0.15f}, 0.8f, 1.0f),
        Box("wheel_bl", {-0.5f, 0.15f, -0.45f}, {0.05f, 0.15f, 0.15f}, 0.8f, 1.0f),
        Box("wheel_br", {0.5f, 0.15f, -0.45f}, {0.05f, 0.15f, 0.15f}, 0.8f, 1.0f),
    };
    // The handle leans back 35 degrees in every pose; the wheels turn in "drive".
    const float lean = -35.0f;
    // The angles follow the piece order: deck, engine, two handle bars, grip, then four wheels.
    // The lift raises the whole model.
    auto pose = [&](float wheel, float lift) {
        return Pose{{0, 0, lean, lean, lean, wheel, wheel, wheel, wheel}, lift};
    };
    // "idle" bobs up by 0.01, and "drive" turns the wheels in 22.5 degree steps from 0 to 67.5
    // over four frames.
    m.animations = {
        {"idle", {pose(0, 0), pose(0, 0.01f)}},
        {"drive", {pose(0, 0), pose(22.5f, 0), pose(45, 0), pose(67.5f, 0)}},
    };
    return m;
}

ModelSource FigureSource() {
    ModelSource m;
    m.name = "figure";
    m.pieces = {
        Box("torso", {0, 1.1f, 0}, {0.25f, 0.3f, 0.12f}, 0.0f, 0.3f),
        Box("head", {0, 1.57f, 0}, {0.13f, 0.15f, 0.13f}, 0.3f, 0.5f),
        Box("arm_l", {-0.33f, 1.1f, 0}, {0.07f, 0.3f, 0.07f}, {-0.33f, 1.38f, 0}, 0.5f, 0.65f),
        Box("arm_r", {0.33f, 1.1f, 0}, {0.07f, 0.3f, 0.07f}, {0.33f, 1.38f, 0}, 0.5f, 0.65f),
        Box("leg_l", {-0.12f, 0.4f, 0}, {0.09f, 0.4f, 0.09f}, {-0.12f, 0.8f, 0}, 0.65f, 1.0f),
        Box("leg_r", {0.12f, 0.4f, 0}, {0.09f, 0.4f, 0.09f}, {0.12f, 0.8f, 0}, 0.65f, 1.0f),
    };
    // The angles follow torso, head, arm_l, arm_r, leg_l, leg_r, so "stand" sways the arms 2
    // degrees against each other.
    Animation stand{"stand", {Pose{{0, 0, 2, -2, 0, 0}, 0}, Pose{{0, 0, -2, 2, 0, 0}, 0.01f}}};
    Animation walk{"walk", {}};
    for (int i = 0; i < 8; ++i) {
        // The loop takes eight samples over one sine period: i = 2 gives 30 degrees and i = 6
        // gives -30, so each arm swings against its own leg. The lift is 0.02 at full swing and 0
        // at i = 0 and i = 4.
        const float swing = 30.0f * std::sin(float(i) * 3.14159265f / 4.0f);
        walk.poses.push_back(Pose{{0, 0, -swing, swing, swing, -swing}, 0.02f * std::fabs(swing) / 30.0f});
    }
    m.animations = {stand, walk};
    return m;
}
