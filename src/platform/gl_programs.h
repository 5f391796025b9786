#pragma once
// The GLSL 1.20 programs the GL device draws through: one vertex program (positions through the
// world and view or straight from the screen, Direct3D's directional lighting, the material
// sources, texture coordinates) and fragment programs chosen by two things only, the number of
// texture stages that draw (0 to 3) and whether the alpha test is on. Everything else (the
// stages' operations and arguments, fog, the alpha reference and function, the lights) is a
// uniform, so a new state combination never asks for a program that was not built at start.
// Every program writes and reads the same varyings, so a software renderer sets up its
// triangles one way for all of them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <GL/gl.h>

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

// The number of floats each uniform holds.
size_t UniformFloats(GlUniform uniform);

class GlPrograms {
public:
    GlPrograms() = default;
    ~GlPrograms();
    GlPrograms(const GlPrograms&) = delete;
    GlPrograms& operator=(const GlPrograms&) = delete;

    // Compiles and links every program on the current context; false, with one log line, when
    // the context lacks GLSL 1.20 or a program does not build.
    bool Build();
    bool Built() const { return built_; }
    // Makes the program for the stage count and alpha test current.
    void Use(uint32_t stages, bool alpha_test);
    // Sets a uniform of the current program from `values` (UniformFloats of them, or fewer for
    // the arrays); sent only when it differs from what that program last had.
    void Set(GlUniform uniform, const float* values, size_t count);
    // Back to the fixed-function pipeline (other code drawing with GL expects it).
    void Release();
    // Forgets what each program was given (after another context may have changed it).
    void Forget();

    const GlProgramFunctions& Functions() const { return gl_; }

private:
    struct Program {
        uint32_t name = 0;
        std::array<int, kUniformCount> locations{};
        std::array<std::vector<float>, kUniformCount> last;
    };
    GlProgramFunctions gl_;
    std::vector<Program> programs_;
    uint32_t vertex_shader_ = 0;
    Program* current_ = nullptr;
    bool built_ = false;
};


}  // namespace platform
