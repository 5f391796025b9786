#include "platform/gl_programs.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gl_proc.h"

namespace platform {

namespace {

const char* const kUniformNames[kUniformCount] = {
    "u_world_view", "u_projection", "u_normal_matrix", "u_flags", "u_has", "u_texcoords", "u_material",
    "u_from_diffuse", "u_from_specular", "u_scene_ambient", "u_lights", "u_terms", "u_dot3", "u_fog",
    "u_fog_color", "u_alpha_test", "u_final"};

const char* const kAttributeNames[kAttribCount] = {"a_position", "a_normal", "a_diffuse", "a_specular",
                                                   "a_texcoord0", "a_texcoord1", "a_texcoord2"};

// Direct3D's vertex pipeline for directional lights (the others are lit on the CPU and come as
// vertex colours): in the view's space, which the view matrix reaches without a change of scale.
const char* const kVertexSource = R"(#version 120
attribute vec4 a_position;
attribute vec3 a_normal;
attribute vec4 a_diffuse;
attribute vec4 a_specular;
attribute vec2 a_texcoord0;
attribute vec2 a_texcoord1;
attribute vec2 a_texcoord2;
uniform mat4 u_world_view;
uniform mat4 u_projection;
uniform mat3 u_normal_matrix;
uniform vec4 u_flags;
uniform vec4 u_has;
uniform vec4 u_texcoords;
uniform vec4 u_material[5];
uniform vec4 u_from_diffuse;
uniform vec4 u_from_specular;
uniform vec4 u_scene_ambient;
uniform vec4 u_lights[33];

vec4 Source(int i, vec4 material, vec4 diffuse, vec4 specular) {
    return mix(mix(material, diffuse, u_from_diffuse[i]), specular, u_from_specular[i]);
}

void main() {
    vec4 eye = u_world_view * a_position;
    gl_Position = u_projection * eye;
    gl_FogFragCoord = u_flags.x > 0.5 ? a_position.w : abs(eye.z);
    vec4 diffuse = u_has.y > 0.5 ? a_diffuse : vec4(1.0);
    vec4 specular = u_has.z > 0.5 ? a_specular : vec4(0.0, 0.0, 0.0, 1.0);
    if (u_flags.y > 0.5) {
        vec3 n = u_has.x > 0.5 ? u_normal_matrix * a_normal : vec3(0.0);
        if (u_flags.z > 0.5 && dot(n, n) > 0.0) n = normalize(n);
        vec4 md = Source(0, u_material[0], diffuse, specular);
        vec4 ma = Source(1, u_material[1], diffuse, specular);
        vec4 ms = Source(2, u_material[2], diffuse, specular);
        vec4 me = Source(3, u_material[3], diffuse, specular);
        vec3 to_eye = u_flags.w > 0.5 ? normalize(-eye.xyz) : vec3(0.0, 0.0, -1.0);
        vec3 ambient = u_scene_ambient.rgb;
        vec3 lit = vec3(0.0);
        vec3 shine = vec3(0.0);
        for (int i = 0; i < 8; ++i) {
            if (float(i) >= u_lights[0].x) break;
            vec3 to_light = u_lights[1 + 4 * i].xyz;
            ambient += u_lights[4 + 4 * i].rgb;
            float lambert = dot(n, to_light);
            if (lambert > 0.0) {
                lit += u_lights[2 + 4 * i].rgb * lambert;
                float highlight = max(dot(n, normalize(to_eye + to_light)), 0.0);
                shine += u_lights[3 + 4 * i].rgb * (u_material[4].x > 0.0 ? pow(highlight, u_material[4].x) : 1.0);
            }
        }
        diffuse = clamp(vec4(ma.rgb * ambient + md.rgb * lit + me.rgb, md.a), 0.0, 1.0);
        specular = vec4(clamp(ms.rgb * shine * u_has.w, 0.0, 1.0), 1.0);
    }
    gl_FrontColor = diffuse;
    gl_FrontSecondaryColor = specular;
    gl_TexCoord[0] = vec4(u_texcoords.x > 0.5 ? a_texcoord0 : vec2(0.0), 0.0, 1.0);
    gl_TexCoord[1] = vec4(u_texcoords.y > 0.5 ? a_texcoord1 : vec2(0.0), 0.0, 1.0);
    gl_TexCoord[2] = vec4(u_texcoords.z > 0.5 ? a_texcoord2 : vec2(0.0), 0.0, 1.0);
}
)";

// The stages as weighted sums (see stage_terms.h), each term reading only the inputs its key
// says it weighs, then the specular colour, fog and the alpha test as Direct3D applies them.
const char* const kFragmentHead = R"(
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform vec4 u_terms[STAGES * 24 + 1];
uniform vec4 u_dot3[STAGES + 1];
uniform vec4 u_fog;
uniform vec4 u_fog_color;
uniform vec4 u_alpha_test;
uniform vec4 u_final;

void main() {
    vec4 d = gl_Color;
    vec4 s = gl_SecondaryColor;
    vec4 c = d;
    vec4 t;
)";

const char* const kFragmentTail = R"(
    vec4 color = vec4(clamp(c.rgb + s.rgb * u_final.x, 0.0, 1.0), c.a);
    float z = gl_FogFragCoord;
#if FOG == 1
    color.rgb = mix(u_fog_color.rgb, color.rgb, clamp(z * u_fog.x + u_fog.y, 0.0, 1.0));
#elif FOG == 2
    color.rgb = mix(u_fog_color.rgb, color.rgb, clamp(exp2(-z * u_fog.z - z * z * u_fog.w), 0.0, 1.0));
#endif
#if ALPHA_TEST
    float a = floor(color.a * 255.0 + 0.5);
    vec3 order = vec3(float(a < u_alpha_test.x), float(a == u_alpha_test.x), float(a > u_alpha_test.x));
    if (dot(order, u_alpha_test.yzw) < 0.5) discard;
#endif
    // Reads every input in every program, so all of them interpolate the same set.
    gl_FragColor = color + u_final.y * (gl_TexCoord[0] + gl_TexCoord[1] + gl_TexCoord[2] + vec4(z));
}
)";

// One stage's code: the terms with the inputs their key bits name.
std::string StageCode(uint32_t stage, uint32_t mask) {
    static const char* const kInputs[kInputCount] = {"d", "c", "t", "s", "d.a", "c.a", "t.a", ""};
    const std::string n = std::to_string(stage);
    std::string code;
    if (mask & kStageReadsTexture) code += "    t = texture2D(u_texture" + n + ", gl_TexCoord[" + n + "].xy);\n";
    const char* const names[3] = {"l", "p", "q"};
    for (uint32_t term = 0; term < 3; ++term) {
        std::string sum;
        for (uint32_t input = 0; input < kInputCount; ++input) {
            if (!(mask & (1u << (term * kInputCount + input)))) continue;
            const std::string weight = "u_terms[" + std::to_string(stage * 24 + term * 8 + input) + "]";
            if (!sum.empty()) sum += " + ";
            sum += input == kInputConstant ? weight : weight + " * " + kInputs[input];
        }
        code += std::string("    vec4 ") + names[term] + n + " = " + (sum.empty() ? "vec4(0.0)" : sum) + ";\n";
    }
    const std::string l = "l" + n, p = "p" + n, q = "q" + n;
    if (mask & kStageDot3)
        code += "    c = clamp(" + l + " + mix(" + p + " * " + q + ", vec4(4.0 * dot(" + p + ".rgb, " + q +
                ".rgb)), u_dot3[" + n + "]), 0.0, 1.0);\n";
    else
        code += "    c = clamp(" + l + " + " + p + " * " + q + ", 0.0, 1.0);\n";
    return code;
}

}  // namespace

size_t UniformFloats(GlUniform uniform) {
    switch (uniform) {
        case kUniformWorldView:
        case kUniformProjection: return 16;
        case kUniformNormalMatrix: return 9;
        case kUniformMaterial: return 5 * 4;
        case kUniformLights: return (1 + 4 * kProgramLights) * 4;
        case kUniformTerms: return kProgramStages * 24 * 4;
        case kUniformDot3: return kProgramStages * 4;
        default: return 4;
    }
}

bool GlProgramFunctions::Load() {
    return LoadGlProc(&VertexAttribPointer, "glVertexAttribPointer") &&
           LoadGlProc(&EnableVertexAttribArray, "glEnableVertexAttribArray") &&
           LoadGlProc(&DisableVertexAttribArray, "glDisableVertexAttribArray") &&
           LoadGlProc(&UseProgram, "glUseProgram") && LoadGlProc(&CreateShader, "glCreateShader") &&
           LoadGlProc(&ShaderSource, "glShaderSource") && LoadGlProc(&CompileShader, "glCompileShader") &&
           LoadGlProc(&GetShaderiv, "glGetShaderiv") && LoadGlProc(&GetShaderInfoLog, "glGetShaderInfoLog") &&
           LoadGlProc(&DeleteShader, "glDeleteShader") && LoadGlProc(&CreateProgram, "glCreateProgram") &&
           LoadGlProc(&AttachShader, "glAttachShader") && LoadGlProc(&BindAttribLocation, "glBindAttribLocation") &&
           LoadGlProc(&LinkProgram, "glLinkProgram") && LoadGlProc(&GetProgramiv, "glGetProgramiv") &&
           LoadGlProc(&GetProgramInfoLog, "glGetProgramInfoLog") && LoadGlProc(&DeleteProgram, "glDeleteProgram") &&
           LoadGlProc(&GetUniformLocation, "glGetUniformLocation") && LoadGlProc(&Uniform1i, "glUniform1i") &&
           LoadGlProc(&Uniform4fv, "glUniform4fv") && LoadGlProc(&UniformMatrix3fv, "glUniformMatrix3fv") &&
           LoadGlProc(&UniformMatrix4fv, "glUniformMatrix4fv");
}

GlPrograms::~GlPrograms() {
    if (!gl_.DeleteProgram) return;
    Release();
    for (const auto& [key, p] : programs_) gl_.DeleteProgram(p.name);
    if (vertex_shader_) gl_.DeleteShader(vertex_shader_);
}

GLuint GlPrograms::Compile(GLenum type, const std::string& source, std::string* failure) {
    const GLuint shader = gl_.CreateShader(type);
    const char* text = source.c_str();
    gl_.ShaderSource(shader, 1, &text, nullptr);
    gl_.CompileShader(shader);
    GLint ok = 0;
    gl_.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) return shader;
    char log[512] = {};
    gl_.GetShaderInfoLog(shader, sizeof log, nullptr, log);
    *failure = log;
    gl_.DeleteShader(shader);
    return 0;
}

GlPrograms::Program* GlPrograms::Link(const ProgramKey& key, std::string* failure) {
    std::string source = "#version 120\n#define STAGES " + std::to_string(key.stages) + "\n#define ALPHA_TEST " +
                         std::to_string(key.alpha_test ? 1 : 0) + "\n#define FOG " + std::to_string(key.fog) + "\n" +
                         kFragmentHead;
    for (uint32_t stage = 0; stage < key.stages; ++stage) source += StageCode(stage, key.masks[stage]);
    source += kFragmentTail;
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, source, failure);
    if (!fragment) return nullptr;
    Program program;
    program.name = gl_.CreateProgram();
    gl_.AttachShader(program.name, vertex_shader_);
    gl_.AttachShader(program.name, fragment);
    for (uint32_t a = 0; a < kAttribCount; ++a) gl_.BindAttribLocation(program.name, a, kAttributeNames[a]);
    gl_.LinkProgram(program.name);
    // The program keeps what it was linked from.
    gl_.DeleteShader(fragment);
    GLint ok = 0;
    gl_.GetProgramiv(program.name, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        gl_.GetProgramInfoLog(program.name, sizeof log, nullptr, log);
        *failure = log;
        gl_.DeleteProgram(program.name);
        return nullptr;
    }
    for (uint32_t u = 0; u < kUniformCount; ++u)
        program.locations[u] = gl_.GetUniformLocation(program.name, kUniformNames[u]);
    gl_.UseProgram(program.name);
    for (int unit = 0; unit < int(kProgramStages); ++unit)
        gl_.Uniform1i(gl_.GetUniformLocation(program.name, ("u_texture" + std::to_string(unit)).c_str()), unit);
    gl_.UseProgram(current_ ? current_->name : 0);
    return &(programs_[key] = std::move(program));
}

bool GlPrograms::Build(const std::vector<ProgramKey>& first) {
    std::string failure;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    if (!gl_.Load() || !version) failure = "no GLSL";
    else vertex_shader_ = Compile(GL_VERTEX_SHADER, kVertexSource, &failure);
    for (const ProgramKey& key : first)
        if (failure.empty() && !Link(key, &failure)) break;
    if (failure.empty()) {
        built_ = true;
        return true;
    }
    Fail(failure);
    return false;
}

void GlPrograms::Fail(std::string failure) {
    for (char& c : failure)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "The GL programs could not be built (%s); drawing with the fixed-function pipeline.\r\n",
                 failure.c_str());
    Release();
    for (const auto& [key, p] : programs_) gl_.DeleteProgram(p.name);
    programs_.clear();
    built_ = false;
}

bool GlPrograms::Use(const ProgramKey& key) {
    if (current_ && current_key_ == key) return true;
    const auto found = programs_.find(key);
    Program* program = found != programs_.end() ? &found->second : nullptr;
    if (!program) {
        std::string failure;
        program = Link(key, &failure);
        if (!program) {
            Fail(failure);
            return false;
        }
    }
    current_ = program;
    current_key_ = key;
    gl_.UseProgram(program->name);
    return true;
}

void GlPrograms::Set(GlUniform uniform, const float* values, size_t count) {
    Program& p = *current_;
    const int at = p.locations[uniform];
    if (at < 0) return;
    std::vector<float>& last = p.last[uniform];
    if (last.size() == count && std::memcmp(last.data(), values, count * sizeof(float)) == 0) return;
    last.assign(values, values + count);
    switch (uniform) {
        case kUniformWorldView:
        case kUniformProjection: gl_.UniformMatrix4fv(at, 1, GL_FALSE, values); break;
        case kUniformNormalMatrix: gl_.UniformMatrix3fv(at, 1, GL_FALSE, values); break;
        default: gl_.Uniform4fv(at, GLsizei(count / 4), values); break;
    }
}

void GlPrograms::Release() {
    if (!current_) return;
    current_ = nullptr;
    gl_.UseProgram(0);
}

void GlPrograms::Forget() { current_ = nullptr; }

ProgramKey ProgramKeyOf(uint32_t stages, bool alpha_test, uint32_t fog, const StageTerms* terms) {
    ProgramKey key;
    key.fog = fog;
    key.stages = std::min(stages, kProgramStages);
    key.alpha_test = alpha_test;
    const uint32_t all = (1u << kInputCount) - 1, p_bits = all << kInputCount, q_bits = p_bits << kInputCount;
    const uint32_t texture = (1u << kInputTexture) | (1u << kInputTextureAlpha);
    for (uint32_t stage = 0; stage < key.stages; ++stage) {
        uint32_t mask = 0;
        const StageTerm* parts[3] = {&terms[stage].l, &terms[stage].p, &terms[stage].q};
        for (uint32_t term = 0; term < 3; ++term)
            for (uint32_t input = 0; input < kInputCount; ++input) {
                const auto& w = parts[term]->weights[input];
                if (w[0] != 0 || w[1] != 0 || w[2] != 0 || w[3] != 0) mask |= 1u << (term * kInputCount + input);
            }
        // A product with a side that is zero adds nothing.
        if (!(mask & p_bits) || !(mask & q_bits)) mask &= ~(p_bits | q_bits);
        const auto& dot3 = terms[stage].dot3;
        if (dot3[0] != 0 || dot3[3] != 0) mask |= kStageDot3;
        if (mask & (texture | texture << kInputCount | texture << (2 * kInputCount))) mask |= kStageReadsTexture;
        key.masks[stage] = mask;
    }
    return key;
}


}  // namespace platform
