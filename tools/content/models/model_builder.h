#pragma once
// Builds the demo models from a few boxes and wedges ("pieces"), each hanging from a pivot that an
// animation pose turns about the x axis. One mesh layout serves both file formats: every frame
// has the same vertices and triangles, only the positions move.
#include <string>
#include <vector>

#include "platform/math.h"

struct ModelPiece {
    std::string name;
    platform::Vector3 centre;    // at rest, y up
    platform::Vector3 half;      // half sizes
    platform::Vector3 pivot;     // the point a pose turns the piece about
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;  // the skin region the piece uses
};

// Angles in degrees about the x axis through each piece's pivot, and a lift of the whole model.
struct Pose {
    std::vector<float> angle_x;  // one per piece; missing entries are 0
    float lift = 0;
};

struct Animation {
    std::string name;  // frame names and animation names are made from it
    std::vector<Pose> poses;
};

struct ModelSource {
    std::string name;
    std::vector<ModelPiece> pieces;
    std::vector<Animation> animations;
};

// The posed mesh of one frame: eight corners per piece, twelve triangles per piece.
struct FrameMesh {
    std::vector<platform::Vector3> positions;
};

struct ModelMesh {
    std::vector<platform::Vector2> uvs;   // one per vertex
    std::vector<int> triangles;           // three vertex indices each
    std::vector<FrameMesh> frames;
    std::vector<std::string> frame_names;  // MD2 style: name + number from 1
    struct Range {
        std::string name;
        int start, end;  // inclusive
    };
    std::vector<Range> ranges;
};

ModelMesh BuildModelMesh(const ModelSource& source);

// The demo models.
ModelSource MowerSource();
ModelSource FigureSource();
