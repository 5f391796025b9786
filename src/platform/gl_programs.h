#pragma once
// The GLSL 1.20 programs the GL device draws through: one vertex program (positions through the
// world and view or straight from the screen, Direct3D's directional lighting, the material
// sources, texture coordinates) and fragment programs chosen by a few bits: the number of
// texture stages that draw (0 to 3), whether the alpha test is on, the kind of fog, and for each
// stage which inputs its terms weigh (stage_terms.h). The weights themselves (the arguments' colours, the
// texture factor, the modifiers), fog, the alpha reference and function and the lights are
// uniforms, so a fade or a new factor never asks for a new program, while a software renderer
// runs a stage in a few instructions rather than the dozens a sum over every input takes. The
// programs of the game's own stage set-ups are built at start, others the first time they are
// drawn. Every program writes and reads the same varyings, so a software renderer sets up its
// triangles one way for all of them.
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

// The vertex inputs, the same for every program and every draw.
enum GlAttribute : uint32_t {
    kAttribPosition, kAttribNormal, kAttribDiffuse, kAttribSpecular, kAttribTexCoord0, kAttribCount = kAttribTexCoord0 + 3
};
inline constexpr uint32_t kProgramStages = 3;
inline constexpr uint32_t kProgramLights = 8;

enum GlUniform : uint32_t {
    kUniformWorldView,       // mat4
    kUniformProjection,      // mat4
    kUniformNormalMatrix,    // mat3
    kUniformFlags,           // screen vertices, lighting, normalise normals, local viewer
    kUniformHas,             // normal, diffuse, specular present; specular lighting on
    kUniformTexCoords,       // per stage: its coordinate set is present
    kUniformMaterial,        // diffuse, ambient, specular, emissive, (power)
    kUniformFromDiffuse,     // diffuse, ambient, specular, emissive material from the vertex diffuse colour
    kUniformFromSpecular,    // ... from the vertex specular colour
    kUniformSceneAmbient,
    kUniformLights,          // (count), then per light: direction towards it, diffuse, specular, ambient
    kUniformTerms,           // per stage 24 vec4s: terms L, P, Q of 8 weights each
    kUniformDot3,            // per stage
    kUniformFog,             // linear scale, linear offset, exp rate, exp2 rate
    kUniformFogColor,        // red, green, blue, 1 for the exponential modes
    kUniformAlphaTest,       // reference (0..255), passes when less, equal, greater
    kUniformFinal,           // specular added, 0 (every input read)
    kUniformCount
};

// Which program draws: the stages, the alpha test, the kind of fog and, per stage, the inputs each of its terms
// L, P and Q weighs (bit term * kInputCount + input), whether it takes the dot product and
// whether it samples its texture.
inline constexpr uint32_t kStageDot3 = 1u << 24, kStageReadsTexture = 1u << 25;
struct ProgramKey {
    uint32_t stages = 0;
    bool alpha_test = false;
    uint32_t fog = 0;  // 0 none, 1 linear, 2 exponential (either kind)
    std::array<uint32_t, kProgramStages> masks{};
    bool operator<(const ProgramKey& o) const {
        return std::tie(stages, alpha_test, fog, masks) < std::tie(o.stages, o.alpha_test, o.fog, o.masks);
    }
    bool operator==(const ProgramKey& o) const {
        return stages == o.stages && alpha_test == o.alpha_test && fog == o.fog && masks == o.masks;
    }
};
// The key of a draw with `stages` stages of those terms.
ProgramKey ProgramKeyOf(uint32_t stages, bool alpha_test, uint32_t fog, const StageTerms* terms);

// The number of floats each uniform holds.
size_t UniformFloats(GlUniform uniform);

class GlPrograms {
public:
    GlPrograms() = default;
    ~GlPrograms();
    GlPrograms(const GlPrograms&) = delete;
    GlPrograms& operator=(const GlPrograms&) = delete;

    // Compiles the vertex program and links the programs of `first` on the current context;
    // false, with one log line, when the context lacks GLSL 1.20 or a program does not build.
    bool Build(const std::vector<ProgramKey>& first);
    bool Built() const { return built_; }
    // Makes the key's program current, linking it the first time. False (with the log line, and
    // every program gone) when it does not build: the device draws without programs from then on.
    bool Use(const ProgramKey& key);
    // Sets a uniform of the current program from `values` (UniformFloats of them, or fewer for
    // the arrays); sent only when it differs from what that program last had.
    void Set(GlUniform uniform, const float* values, size_t count);
    // Back to the fixed-function pipeline (other code drawing with GL expects it).
    void Release();
    // Forgets which program GL has current (other code drawing with GL may have changed it).
    void Forget();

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

    std::map<ProgramKey, Program> programs_;
    uint32_t vertex_shader_ = 0;
    Program* current_ = nullptr;
    ProgramKey current_key_;
    bool built_ = false;
};


}  // namespace platform
