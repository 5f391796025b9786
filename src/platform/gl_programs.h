#pragma once
// The GLSL 1.20 programs the GL device draws through, each made for one set-up of the
// fixed-function state and doing only that set-up's work, as a software renderer's own
// fixed-function programs do: the vertex program for its kind of position, its number of lights,
// material sources, the colours and coordinates the vertices carry and whether there is fog; the
// fragment program for its stages' operations and arguments (stage_terms.h, with every weight
// that does not follow the texture factor written into the code), the alpha test's function, the
// kind of fog and whether the specular colour is added. Values that change from draw to draw or
// fade (transforms, lights, material, texture factor, fog colour and range, alpha reference) are
// uniforms, so a fade never asks for a new program. The programs of the game's own set-ups are
// built as the first frames are shown; others the first time they are drawn, and kept.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <GL/gl.h>

#include "platform/stage_terms.h"

namespace platform {

// The GL 2.0 entry points of the programs and their vertex inputs.
struct GlProgramFunctions {
    void(APIENTRY* VertexAttribPointer)(unsigned, int, unsigned, unsigned char, int, const void*) = nullptr;
    void(APIENTRY* EnableVertexAttribArray)(unsigned) = nullptr;
    void(APIENTRY* DisableVertexAttribArray)(unsigned) = nullptr;
    void(APIENTRY* UseProgram)(unsigned) = nullptr;
    unsigned(APIENTRY* CreateShader)(unsigned) = nullptr;
    void(APIENTRY* ShaderSource)(unsigned, int, const char* const*, const int*) = nullptr;
    void(APIENTRY* CompileShader)(unsigned) = nullptr;
    void(APIENTRY* GetShaderiv)(unsigned, unsigned, int*) = nullptr;
    void(APIENTRY* GetShaderInfoLog)(unsigned, int, int*, char*) = nullptr;
    void(APIENTRY* DeleteShader)(unsigned) = nullptr;
    unsigned(APIENTRY* CreateProgram)() = nullptr;
    void(APIENTRY* AttachShader)(unsigned, unsigned) = nullptr;
    void(APIENTRY* BindAttribLocation)(unsigned, unsigned, const char*) = nullptr;
    void(APIENTRY* LinkProgram)(unsigned) = nullptr;
    void(APIENTRY* GetProgramiv)(unsigned, unsigned, int*) = nullptr;
    void(APIENTRY* GetProgramInfoLog)(unsigned, int, int*, char*) = nullptr;
    void(APIENTRY* DeleteProgram)(unsigned) = nullptr;
    int(APIENTRY* GetUniformLocation)(unsigned, const char*) = nullptr;
    void(APIENTRY* Uniform1i)(int, int) = nullptr;
    void(APIENTRY* Uniform4fv)(int, int, const float*) = nullptr;
    void(APIENTRY* UniformMatrix3fv)(int, int, unsigned char, const float*) = nullptr;
    void(APIENTRY* UniformMatrix4fv)(int, int, unsigned char, const float*) = nullptr;
    bool Load();
};

// The vertex inputs, at the same place in every program.
enum GlAttribute : uint32_t {
    kAttribPosition, kAttribNormal, kAttribDiffuse, kAttribSpecular, kAttribTexCoord0, kAttribCount = kAttribTexCoord0 + 3
};
inline constexpr uint32_t kProgramStages = 3;
inline constexpr uint32_t kProgramLights = 8;

enum GlUniform : uint32_t {
    kUniformWorldView,       // mat4
    kUniformProjection,      // mat4
    kUniformNormalMatrix,    // mat3
    kUniformMaterial,        // diffuse, ambient, specular, emissive, (power)
    kUniformSceneAmbient,
    kUniformLights,          // (unused), then per light: direction towards it, diffuse, specular, ambient
    kUniformFactorTerms,     // per stage, per term L, P, Q: the constant weights that follow the texture factor
    kUniformFog,             // linear scale, linear offset, exp rate, exp2 rate
    kUniformFogColor,        // red, green, blue
    kUniformAlphaReference,  // reference (0..255)
    kUniformCount
};

// What the vertex program does (bits of ProgramKey::vertex).
namespace VertexBits {
inline constexpr uint32_t Screen = 1u << 0, Lit = 1u << 1, LightShift = 2, LightMask = 0xFu << LightShift,
                          Normalize = 1u << 6, LocalViewer = 1u << 7, Specular = 1u << 8, HasNormal = 1u << 9,
                          HasDiffuse = 1u << 10, HasSpecular = 1u << 11, SourceShift = 12, Power = 1u << 20,
                          TexShift = 21, Fog = 1u << 27;
// Where each material colour comes from (2 bits each from SourceShift: diffuse, ambient, specular, emissive).
inline constexpr uint32_t kFromMaterial = 0, kFromDiffuse = 1, kFromSpecular = 2;
// Each stage's coordinates (2 bits each from TexShift).
inline constexpr uint32_t kNoCoords = 0, kZeroCoords = 1, kVertexCoords = 2;
}  // namespace VertexBits

// What the fragment program does (bits of ProgramKey::fragment).
namespace FragmentBits {
inline constexpr uint32_t StageMask = 0x3, AlphaFuncShift = 2, AlphaFuncMask = 0xFu << AlphaFuncShift,
                          FogShift = 6, FogMask = 0x3u << FogShift, SpecularAdd = 1u << 8;
}  // namespace FragmentBits

// What a fragment program reads besides the diffuse colour, which all read.
namespace FragmentInputs {
inline constexpr uint32_t Specular = 1u << 0, TexCoord0 = 1u << 1, TexCoord1 = 1u << 2, TexCoord2 = 1u << 3,
                          Fog = 1u << 4, All = 0x1F;
}  // namespace FragmentInputs

// The sets of inputs the fragment programs read. A software renderer builds a triangle set-up
// routine (not kept between runs) for each set of inputs its fragment programs read, so every
// program reads the first of these sets that holds what it needs: the interface, the particles
// and the models without a highlight the first, the terrain's two textures the second, the
// highlighted models the third. Each input read costs the renderer work at every triangle and
// pixel drawn, so the sets are each as small as the draws that use them most need.
inline constexpr uint32_t kFragmentInputSets[] = {
    FragmentInputs::TexCoord0 | FragmentInputs::Fog,
    FragmentInputs::TexCoord0 | FragmentInputs::TexCoord1 | FragmentInputs::Fog,
    FragmentInputs::Specular | FragmentInputs::TexCoord0 | FragmentInputs::Fog,
    FragmentInputs::All};

// The operations and arguments of a stage: colour op, args 0, 1, 2, alpha op, args 0, 1, 2.
using StageOps = std::array<uint32_t, 8>;

// Which program draws. Two keys may give the same program (an argument an operation does not
// read); the programs are shared by their code.
struct ProgramKey {
    uint32_t vertex = 0;
    uint32_t fragment = 0;
    std::array<StageOps, kProgramStages> stages{};
    bool operator<(const ProgramKey& o) const {
        return std::tie(vertex, fragment, stages) < std::tie(o.vertex, o.fragment, o.stages);
    }
    bool operator==(const ProgramKey& o) const {
        return vertex == o.vertex && fragment == o.fragment && stages == o.stages;
    }
};

// What a draw asks of the programs besides the state: its vertex format, the stages that
// draw, its fog (0 none, 1 linear, 2 exponential of either kind), whether its vertices come lit
// from the CPU, and how many lights the device lights with.
struct ProgramDraw {
    uint32_t fvf = 0;
    uint32_t stages = 0;
    uint32_t fog = 0;
    bool cpu_lit = false;
    uint32_t max_lights = kProgramLights;
};
ProgramKey ProgramKeyOf(const DeviceStateBlock& state, const ProgramDraw& draw);

// The program's code, vertex and fragment.
std::string VertexSource(const ProgramKey& key);
std::string FragmentSource(const ProgramKey& key);

// The inputs a fragment program's code names (the colour always), as FragmentInputs bits.
uint32_t NamedFragmentInputs(const std::string& fragment_source);
// The inputs the fragment program is to read: the first of kFragmentInputSets that holds those
// its code names.
uint32_t FragmentInputsOf(const std::string& fragment_source);

// The number of floats each uniform holds.
size_t UniformFloats(GlUniform uniform);

class GlPrograms {
public:
    GlPrograms() = default;
    ~GlPrograms();
    GlPrograms(const GlPrograms&) = delete;
    GlPrograms& operator=(const GlPrograms&) = delete;

    // Links the programs of `first` on the current context; false, with one log line, when the
    // context lacks GLSL 1.20 or a program does not build. Those of `later` wait for LinkLater.
    bool Build(const std::vector<ProgramKey>& first, const std::vector<ProgramKey>& later = {});
    // Links up to `count` of the programs left for later (those not linked already), so they are
    // ready before they are first drawn. A failure is as in Use.
    void LinkLater(size_t count);
    bool Built() const { return built_; }
    // Makes the key's program current, linking it the first time. False (with the log line, and
    // every program gone) when it does not build: the device draws without programs from then on.
    bool Use(const ProgramKey& key);
    // Sets a uniform of the current program from `values` (UniformFloats of them, or fewer for
    // the arrays); sent only when the program reads it and it differs from what it last had.
    void Set(GlUniform uniform, const float* values, size_t count);
    // Back to the fixed-function pipeline (other code drawing with GL expects it).
    void Release();
    // Forgets which program GL has current (other code drawing with GL may have changed it).
    void Forget();

    // Whether the current program reads the uniform.
    bool Reads(GlUniform uniform) const { return current_ && current_->locations[uniform] >= 0; }
    // The distinct GL programs linked so far.
    size_t Linked() const { return linked_.size(); }

    const GlProgramFunctions& Functions() const { return gl_; }

private:
    struct Program {
        uint32_t name = 0;
        std::array<int, kUniformCount> locations{};
        std::array<std::vector<float>, kUniformCount> last;
    };
    GlProgramFunctions gl_;
    GLuint Compile(GLenum type, const std::string& source, std::string* failure);
    Program* Link(const ProgramKey& key, std::string* failure);
    void Fail(std::string failure);

    // Each key's program, and the programs by their code (vertex, then fragment).
    std::map<ProgramKey, Program*> programs_;
    std::map<std::string, Program> linked_;
    std::map<std::string, GLuint> vertex_shaders_;
    std::vector<ProgramKey> later_;
    Program* current_ = nullptr;
    ProgramKey current_key_;
    bool built_ = false;
};


}  // namespace platform
