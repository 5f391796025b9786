/*
 * Builds GLSL 1.20 programs for fixed-function state and keeps them for reuse. ProgramKeyOf packs
 * device state and a draw into a key. VertexSource turns the key's vertex bits into #define lines
 * ahead of a fixed body. FragmentSource writes each stage's arithmetic from BuildStageTerms.
 * GlPrograms shares programs by their combined source text and vertex shaders by vertex text:
 * Build loads the entry points and links the first keys, LinkLater links the rest a few at a time,
 * Use makes a key's program current and Set sends uniforms to it. A failure anywhere goes through
 * Fail, which deletes every program and shader and clears built_.
 */
#include "platform/gl_programs.h"

#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gl_proc.h"

namespace platform {

namespace {

// Indexed by GlUniform. Link looks up each name, getting -1 where the program declares none or the
// linker dropped it, and Set then skips that uniform.
const char* const kUniformNames[kUniformCount] = {
    "u_world_view", "u_projection", "u_normal_matrix", "u_material", "u_scene_ambient", "u_lights",
    "u_factor_terms", "u_fog", "u_fog_color", "u_alpha_reference"};

// Bound to indices 0 to kAttribCount-1 before each link, so every program takes each input at the
// GlAttribute index of the same name.
const char* const kAttributeNames[kAttribCount] = {"a_position", "a_normal", "a_diffuse", "a_specular",
                                                   "a_texcoord0", "a_texcoord1", "a_texcoord2"};

// Direct3D's vertex pipeline for directional lights (the others are lit on the CPU and come as
// vertex colours): in the view's space, which the view matrix reaches without a change of scale.
// The key's bits arrive as the macros above it, so each program keeps only its own work. Every
// coordinate and the fog distance are written, zero where the key has none, since the fragment
// program may read more than its own stages need (kFragmentInputSets); linking drops the rest.
const char* const kVertexBody = R"(
attribute vec4 a_position;
#if HAS_NORMAL
attribute vec3 a_normal;
#endif
#if HAS_DIFFUSE
attribute vec4 a_diffuse;
#endif
#if HAS_SPECULAR
attribute vec4 a_specular;
#endif
#if TEX0 == 2
attribute vec2 a_texcoord0;
#endif
#if TEX1 == 2
attribute vec2 a_texcoord1;
#endif
#if TEX2 == 2
attribute vec2 a_texcoord2;
#endif
uniform mat4 u_world_view;
uniform mat4 u_projection;
#if LIT
uniform mat3 u_normal_matrix;
uniform vec4 u_material[5];
uniform vec4 u_scene_ambient;
uniform vec4 u_lights[1 + 4 * LIGHTS];
#endif

#define MATERIAL(i, from) (from == 1 ? diffuse : from == 2 ? specular : u_material[i])

void main() {
    vec4 eye = u_world_view * a_position;
    gl_Position = u_projection * eye;
#if FOG && SCREEN
    gl_FogFragCoord = a_position.w;
#elif FOG
    gl_FogFragCoord = abs(eye.z);
#endif
#if HAS_DIFFUSE
    vec4 diffuse = a_diffuse;
#else
    vec4 diffuse = vec4(1.0);
#endif
#if HAS_SPECULAR
    vec4 specular = a_specular;
#else
    vec4 specular = vec4(0.0, 0.0, 0.0, 1.0);
#endif
#if LIT
#if HAS_NORMAL
    vec3 n = u_normal_matrix * a_normal;
#if NORMALIZE
    if (dot(n, n) > 0.0) n = normalize(n);
#endif
#else
    vec3 n = vec3(0.0);
#endif
    vec4 md = MATERIAL(0, FROM_DIFFUSE);
    vec4 ma = MATERIAL(1, FROM_AMBIENT);
    vec4 me = MATERIAL(3, FROM_EMISSIVE);
    vec3 ambient = u_scene_ambient.rgb;
    vec3 lit = vec3(0.0);
#if SPECULAR
    vec4 ms = MATERIAL(2, FROM_SPECULAR);
#if LOCAL_VIEWER
    vec3 to_eye = normalize(-eye.xyz);
#else
    vec3 to_eye = vec3(0.0, 0.0, -1.0);
#endif
    vec3 shine = vec3(0.0);
#endif
    for (int i = 0; i < LIGHTS; ++i) {
        vec3 to_light = u_lights[1 + 4 * i].xyz;
        ambient += u_lights[4 + 4 * i].rgb;
        float lambert = dot(n, to_light);
        if (lambert > 0.0) {
            lit += u_lights[2 + 4 * i].rgb * lambert;
#if SPECULAR && POWER
            shine += u_lights[3 + 4 * i].rgb * pow(max(dot(n, normalize(to_eye + to_light)), 0.0), u_material[4].x);
#elif SPECULAR
            shine += u_lights[3 + 4 * i].rgb;
#endif
        }
    }
    diffuse = clamp(vec4(ma.rgb * ambient + md.rgb * lit + me.rgb, md.a), 0.0, 1.0);
#if SPECULAR
    specular = vec4(clamp(ms.rgb * shine, 0.0, 1.0), 1.0);
#else
    specular = vec4(0.0, 0.0, 0.0, 1.0);
#endif
#endif
    gl_FrontColor = diffuse;
    gl_FrontSecondaryColor = specular;
#if TEX0 == 2
    gl_TexCoord[0] = vec4(a_texcoord0, 0.0, 1.0);
#else
    gl_TexCoord[0] = vec4(0.0, 0.0, 0.0, 1.0);
#endif
#if TEX1 == 2
    gl_TexCoord[1] = vec4(a_texcoord1, 0.0, 1.0);
#else
    gl_TexCoord[1] = vec4(0.0, 0.0, 0.0, 1.0);
#endif
#if TEX2 == 2
    gl_TexCoord[2] = vec4(a_texcoord2, 0.0, 1.0);
#else
    gl_TexCoord[2] = vec4(0.0, 0.0, 0.0, 1.0);
#endif
#if !FOG
    gl_FogFragCoord = 0.0;
#endif
}
)";

// A weight as GLSL: a float literal GLSL 1.20 reads as a float.
std::string Literal(float v) {
    // "%.9g" prints enough digits to give back the same float.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(v));
    std::string out = text;
    // Text with no '.', exponent or 'n' (as in inf or nan) gets ".0" appended, so 1 becomes "1.0"
    // while 0.5 and 1e+10 stay as printed.
    if (out.find_first_of(".en") == std::string::npos) out += ".0";
    return out;
}

// Equal components collapse to one argument: {0.5, 0.5, 0.5, 0.5} gives "vec4(0.5)".
std::string Vec4(const std::array<float, 4>& w) {
    if (w[0] == w[1] && w[1] == w[2] && w[2] == w[3]) return "vec4(" + Literal(w[0]) + ")";
    return "vec4(" + Literal(w[0]) + ", " + Literal(w[1]) + ", " + Literal(w[2]) + ", " + Literal(w[3]) + ")";
}

// Exact comparisons: only weights of exactly zero are dropped and only exactly one is written
// without a multiply.
bool IsZero(const std::array<float, 4>& w) { return w[0] == 0 && w[1] == 0 && w[2] == 0 && w[3] == 0; }
bool IsOne(const std::array<float, 4>& w) { return w[0] == 1 && w[1] == 1 && w[2] == 1 && w[3] == 1; }

// The stage states StageOps holds, in its order.
constexpr TextureStageState kStageOpStates[8] = {
    TextureStageState::ColorOp, TextureStageState::ColorArg0, TextureStageState::ColorArg1, TextureStageState::ColorArg2,
    TextureStageState::AlphaOp, TextureStageState::AlphaArg0, TextureStageState::AlphaArg1, TextureStageState::AlphaArg2};

// Every other stage state stays zero, so BuildStageTerms sees only these eight operations and
// arguments.
StageTerms TermsOf(const StageOps& ops, uint32_t texture_factor) {
    std::array<uint32_t, kTextureStageStateCount> stage{};
    for (uint32_t i = 0; i < 8; ++i) stage[uint32_t(kStageOpStates[i])] = ops[i];
    return BuildStageTerms(stage, texture_factor);
}

// One stage's code: its terms with their weights written in, those the texture factor sets
// read from u_factor_terms, and the texture sampled only where a term reads it. `reads_specular`
// is set when the stage reads the specular colour.
std::string StageCode(uint32_t stage, const StageOps& ops, bool* reads_specular) {
    // Built once with the texture factor at zero and once with every bit set. A constant weight
    // that differs between the two follows the factor, so it is read from u_factor_terms rather
    // than written in.
    const StageTerms terms = TermsOf(ops, 0), full = TermsOf(ops, 0xFFFFFFFFu);
    const std::string n = std::to_string(stage), t = "t" + n;
    // d is the diffuse colour, c the current colour left by the stage before, t<n> this stage's
    // texture sample and s the specular colour. The constant's text is never used, since it is
    // written as its weight alone.
    const std::string inputs[kInputCount] = {"d", "c", t, "s", "d.a", "c.a", t + ".a", ""};
    // The stage's result is l + p * q, or a mix with the dot product when dot3 is set.
    const StageTerm* parts[3] = {&terms.l, &terms.p, &terms.q};
    const StageTerm* full_parts[3] = {&full.l, &full.p, &full.q};
    std::string sums[3];
    bool texture[3] = {}, specular[3] = {};
    for (uint32_t term = 0; term < 3; ++term) {
        std::string& sum = sums[term];
        for (uint32_t input = 0; input < kInputCount; ++input) {
            const auto& w = parts[term]->weights[input];
            std::string part;
            if (input == kInputConstant) {
                // Each stage has three slots, one per term: stage 1's Q term reads
                // u_factor_terms[5].
                if (w != full_parts[term]->weights[input])
                    part = "u_factor_terms[" + std::to_string(stage * 3 + term) + "]";
                else if (!IsZero(w))
                    part = Vec4(w);
            } else if (!IsZero(w)) {
                // The alpha inputs are floats. With weight one they are widened with vec4(...) so
                // they add to vec4 sums; otherwise vec4 * float already gives a vec4.
                const bool alpha = input >= kInputDiffuseAlpha;
                part = IsOne(w) ? (alpha ? "vec4(" + inputs[input] + ")" : inputs[input]) : Vec4(w) + " * " + inputs[input];
                // Records which terms read the texture, so it is sampled only when a term that is
                // written out needs it.
                texture[term] |= input == kInputTexture || input == kInputTextureAlpha;
                specular[term] |= input == kInputSpecular;
            }
            // Inputs with zero weight give no part, so an input that no term weights leaves the
            // sum empty.
            if (part.empty()) continue;
            sum += (sum.empty() ? "" : " + ") + part;
        }
    }
    // A product with a side that is zero adds nothing.
    const bool product = !sums[1].empty() && !sums[2].empty();
    *reads_specular |= specular[0] || (product && (specular[1] || specular[2]));
    std::string code;
    // Texture reads in P or Q are dropped with the product when the other side is empty. A stage
    // whose only texture use was there then samples nothing.
    if (texture[0] || (product && (texture[1] || texture[2])))
        code += "    vec4 " + t + " = texture2D(u_texture" + n + ", gl_TexCoord[" + n + "].xy);\n";
    // The code assigns c at the end of every stage. The next stage's "c" is this result, and after
    // the last stage it is the colour that goes on to specular, fog and the alpha test.
    const std::string l = sums[0].empty() ? "vec4(0.0)" : sums[0];
    if (!product) return code + "    c = clamp(" + l + ", 0.0, 1.0);\n";
    const std::string p = "(" + sums[1] + ")", q = "(" + sums[2] + ")";
    // Nonzero dot3 weights choose, per channel, between the plain product and 4·dot(p.rgb, q.rgb)
    // in every channel. Weight one picks the dot product; for example
    // 4·dot((0.5,0.5,0),(0.5,0.5,0)) = 2.0, clamped to 1.0. P and Q go into named variables so
    // each is evaluated once.
    if (!IsZero(terms.dot3)) {
        code += "    vec4 p" + n + " = " + p + ", q" + n + " = " + q + ";\n";
        code += "    c = clamp(" + l + " + mix(p" + n + " * q" + n + ", vec4(4.0 * dot(p" + n + ".rgb, q" + n +
                ".rgb)), " + Vec4(terms.dot3) + "), 0.0, 1.0);\n";
        return code;
    }
    return code + "    c = clamp(" + l + " + " + p + " * " + q + ", 0.0, 1.0);\n";
}

// An expression that reads every input of `inputs`, each colour in full and each coordinate's
// u and v, as the programs of that set read them.
std::string ReadEveryInput(uint32_t inputs) {
    // For TexCoord0 | Fog this gives "(gl_Color + gl_TexCoord[0].xyxy + vec4(gl_FogFragCoord))".
    // The .xyxy swizzle reads both u and v and makes a vec4 that can be added.
    std::string sum = "gl_Color";
    if (inputs & FragmentInputs::Specular) sum += " + gl_SecondaryColor";
    for (uint32_t stage = 0; stage < kProgramStages; ++stage)
        if (inputs & (FragmentInputs::TexCoord0 << stage)) sum += " + gl_TexCoord[" + std::to_string(stage) + "].xyxy";
    if (inputs & FragmentInputs::Fog) sum += " + vec4(gl_FogFragCoord)";
    return "(" + sum + ")";
}

std::string Define(const char* name, uint32_t value) {
    return std::string("#define ") + name + " " + std::to_string(value) + "\n";
}

}  // namespace

// Keys with the same vertex bits give the same text, and Link then reuses the shader it already
// compiled for that text.
std::string VertexSource(const ProgramKey& key) {
    namespace V = VertexBits;
    const uint32_t v = key.vertex;
    auto bit = [&](uint32_t b) { return (v & b) ? 1u : 0u; };
    std::string source = "#version 120\n";
    source += Define("SCREEN", bit(V::Screen)) + Define("LIT", bit(V::Lit)) +
              Define("LIGHTS", (v & V::LightMask) >> V::LightShift) + Define("NORMALIZE", bit(V::Normalize)) +
              Define("LOCAL_VIEWER", bit(V::LocalViewer)) + Define("SPECULAR", bit(V::Specular)) +
              Define("POWER", bit(V::Power)) + Define("HAS_NORMAL", bit(V::HasNormal)) +
              Define("HAS_DIFFUSE", bit(V::HasDiffuse)) + Define("HAS_SPECULAR", bit(V::HasSpecular)) +
              Define("FOG", bit(V::Fog));
    const char* const sources[4] = {"FROM_DIFFUSE", "FROM_AMBIENT", "FROM_SPECULAR", "FROM_EMISSIVE"};
    // Two bits per colour from SourceShift, in the order diffuse, ambient, specular, emissive.
    // MATERIAL in the body reads 1 as the vertex diffuse, 2 as the vertex specular and 0 as the
    // u_material entry.
    for (uint32_t i = 0; i < 4; ++i) source += Define(sources[i], (v >> (V::SourceShift + 2 * i)) & 3);
    const char* const coords[kProgramStages] = {"TEX0", "TEX1", "TEX2"};
    // Only the value 2 declares and reads a_texcoord<n>. Any other value writes (0, 0, 0, 1).
    for (uint32_t i = 0; i < kProgramStages; ++i) source += Define(coords[i], (v >> (V::TexShift + 2 * i)) & 3);
    return source + kVertexBody;
}

// The stages, then the specular colour, fog and the alpha test as Direct3D applies them.
std::string FragmentSource(const ProgramKey& key) {
    namespace F = FragmentBits;
    const uint32_t f = key.fragment;
    // The stage count is two bits and may say 3, never more than kProgramStages.
    const uint32_t stages = std::min(f & F::StageMask, kProgramStages);
    const uint32_t fog = (f & F::FogMask) >> F::FogShift, alpha_func = (f & F::AlphaFuncMask) >> F::AlphaFuncShift;
    std::string body;
    bool reads_specular = false;
    // The body is written first, so the declarations below can be chosen by searching it.
    for (uint32_t stage = 0; stage < stages; ++stage) body += StageCode(stage, key.stages[stage], &reads_specular);
    const bool specular = (f & F::SpecularAdd) != 0;
    std::string source = "#version 120\n";
    // A sampler is declared only for a stage whose code samples it.
    for (uint32_t stage = 0; stage < stages; ++stage)
        if (body.find("u_texture" + std::to_string(stage)) != std::string::npos)
            source += "uniform sampler2D u_texture" + std::to_string(stage) + ";\n";
    // Sized stages * 3 so that every index stage * 3 + term that StageCode writes is in range.
    if (body.find("u_factor_terms") != std::string::npos) source += "uniform vec4 u_factor_terms[" + std::to_string(stages * 3) + "];\n";
    if (fog) source += "uniform vec4 u_fog;\nuniform vec4 u_fog_color;\n";
    if (alpha_func) source += "uniform vec4 u_alpha_reference;\n";
    source += "uniform float u_never;\n";
    // c starts as the diffuse colour, so with no stages the output is the vertex colour.
    source += "\nvoid main() {\n    vec4 d = gl_Color;\n";
    // s is declared when the specular colour is added or any stage reads it.
    if (specular || reads_specular) source += "    vec4 s = gl_SecondaryColor;\n";
    source += "    vec4 c = d;\n" + body;
    if (specular) source += "    c.rgb = clamp(c.rgb + s.rgb, 0.0, 1.0);\n";
    // Linear fog: factor = z * u_fog.x + u_fog.y, clamped. A factor of 0.25 gives a quarter of c
    // and three quarters of the fog colour. The exponential case takes both rates, so one program
    // covers either kind, with the unused rate left at zero.
    if (fog == 1)
        source += "    float z = gl_FogFragCoord;\n"
                  "    c.rgb = mix(u_fog_color.rgb, c.rgb, clamp(z * u_fog.x + u_fog.y, 0.0, 1.0));\n";
    else if (fog == 2)
        source += "    float z = gl_FogFragCoord;\n"
                  "    c.rgb = mix(u_fog_color.rgb, c.rgb, clamp(exp2(-z * u_fog.z - z * z * u_fog.w), 0.0, 1.0));\n";
    // Direct3D's comparisons, from Never (1) to Always (8), of the alpha in 0..255.
    static const char* const kPasses[9] = {"", "false", "a < r", "a == r", "a <= r", "a > r", "a != r", "a >= r", ""};
    // Func 0 and Always (8) write no test, and Never (1) discards every fragment. The alpha is
    // rounded to an integer first: c.a = 0.5 gives floor(128.0) = 128.
    if (alpha_func >= 1 && alpha_func <= 7)
        source += std::string("    float a = floor(c.a * 255.0 + 0.5), r = u_alpha_reference.x;\n    if (!(") +
                  kPasses[alpha_func] + ")) discard;\n";
    // GL starts a uniform at zero and u_never is never set, so the colour is always c; the
    // choice has the program read every input of its set (FragmentInputsOf).
    return source + "    gl_FragColor = u_never > 0.5 ? " + ReadEveryInput(FragmentInputsOf(source)) + " : c;\n}\n";
}

// Plain substring search on the source. gl_Color is not counted, since every program reads it.
uint32_t NamedFragmentInputs(const std::string& source) {
    uint32_t named = 0;
    if (source.find("gl_SecondaryColor") != std::string::npos) named |= FragmentInputs::Specular;
    for (uint32_t stage = 0; stage < kProgramStages; ++stage)
        if (source.find("gl_TexCoord[" + std::to_string(stage) + "]") != std::string::npos)
            named |= FragmentInputs::TexCoord0 << stage;
    if (source.find("gl_FogFragCoord") != std::string::npos) named |= FragmentInputs::Fog;
    return named;
}

// Returns the first listed set that holds every named input. Specular | TexCoord0 is in neither of
// the first two sets, so it gets the third, Specular | TexCoord0 | Fog.
uint32_t FragmentInputsOf(const std::string& fragment_source) {
    const uint32_t named = NamedFragmentInputs(fragment_source);
    for (const uint32_t set : kFragmentInputSets)
        if ((named & set) == named) return set;
    return named;
}

// These sizes match the shader arrays: the lights are (1 + 4 * 8) vec4s, or 132 floats, and the
// factor terms are 3 stages * 3 terms * 4, or 36 floats.
size_t UniformFloats(GlUniform uniform) {
    switch (uniform) {
        case kUniformWorldView:
        case kUniformProjection: return 16;
        case kUniformNormalMatrix: return 9;
        case kUniformMaterial: return 5 * 4;
        case kUniformLights: return (1 + 4 * kProgramLights) * 4;
        case kUniformFactorTerms: return kProgramStages * 3 * 4;
        default: return 4;
    }
}

// The && stops at the first entry point the context lacks and returns false. Entry points after it
// stay null.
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
    // Link runs only after Load succeeds, so with DeleteProgram still null nothing was created.
    if (!gl_.DeleteProgram) return;
    // Release comes first, so no program being deleted is still current.
    Release();
    for (const auto& [code, p] : linked_) gl_.DeleteProgram(p.name);
    for (const auto& [code, shader] : vertex_shaders_) gl_.DeleteShader(shader);
}

// Returns 0 on failure, a name GL never gives a shader, with up to 511 characters of the compile
// log in *failure.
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

// Programs are shared by vertex text followed by fragment text. A key that writes the same code as
// an earlier key, such as one that differs only in an argument no operation reads, is pointed at
// the existing program.
GlPrograms::Program* GlPrograms::Link(const ProgramKey& key, std::string* failure) {
    const std::string vertex_source = VertexSource(key), fragment_source = FragmentSource(key);
    const std::string code = vertex_source + fragment_source;
    if (const auto found = linked_.find(code); found != linked_.end()) return programs_[key] = &found->second;
    // operator[] inserts a zero name for new text. It is erased on failure so the map never keeps
    // a zero.
    GLuint& vertex = vertex_shaders_[vertex_source];
    if (!vertex) vertex = Compile(GL_VERTEX_SHADER, vertex_source, failure);
    if (!vertex) {
        vertex_shaders_.erase(vertex_source);
        return nullptr;
    }
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER, fragment_source, failure);
    // A failed fragment shader leaves the compiled vertex shader in its cache for other programs.
    if (!fragment) return nullptr;
    Program program;
    program.name = gl_.CreateProgram();
    gl_.AttachShader(program.name, vertex);
    gl_.AttachShader(program.name, fragment);
    // Bindings take effect at the link that follows, which is why they come before it.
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
        // The vertex shader is kept for reuse even when the link fails. Fail deletes it if the
        // caller gives up.
        gl_.DeleteProgram(program.name);
        return nullptr;
    }
    for (uint32_t u = 0; u < kUniformCount; ++u)
        program.locations[u] = gl_.GetUniformLocation(program.name, kUniformNames[u]);
    // Sampler units are set once at link time. glUniform1i acts on the current program, so this
    // one is made current for the loop, and then current_ or none is restored.
    gl_.UseProgram(program.name);
    for (int unit = 0; unit < int(kProgramStages); ++unit) {
        const int at = gl_.GetUniformLocation(program.name, ("u_texture" + std::to_string(unit)).c_str());
        if (at >= 0) gl_.Uniform1i(at, unit);
    }
    gl_.UseProgram(current_ ? current_->name : 0);
    // linked_ is a std::map, so the element's address stays valid as other programs are added.
    // programs_ holds these pointers, and Fail clears both maps together.
    return programs_[key] = &(linked_[code] = std::move(program));
}

bool GlPrograms::Build(const std::vector<ProgramKey>& first, const std::vector<ProgramKey>& later) {
    // Taken from the back, so the first given is the first linked.
    later_.assign(later.rbegin(), later.rend());
    std::string failure;
    const char* version = reinterpret_cast<const char*>(glGetString(GL_SHADING_LANGUAGE_VERSION));
    // Build reads the GLSL version string with the GL 1.1 glGetString. A null version or any
    // missing entry point is reported as "no GLSL".
    if (!gl_.Load() || !version) failure = "no GLSL";
    for (const ProgramKey& key : first)
        if (failure.empty() && !Link(key, &failure)) break;
    if (failure.empty()) {
        built_ = true;
        return true;
    }
    Fail(failure);
    return false;
}

// Keys already linked, through Use or as duplicates, are popped without counting. With count 2 and
// later_ holding A (already linked), B and C, B and C are linked. A failure clears built_ and
// later_, which ends the loop.
void GlPrograms::LinkLater(size_t count) {
    while (built_ && count > 0 && !later_.empty()) {
        const ProgramKey key = later_.back();
        later_.pop_back();
        if (programs_.count(key)) continue;
        std::string failure;
        if (!Link(key, &failure)) Fail(failure);
        --count;
    }
}

void GlPrograms::Fail(std::string failure) {
    // Log lines are joined so the message prints as one line.
    for (char& c : failure)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(stderr, "The GL programs could not be built (%s); drawing with the fixed-function pipeline.\r\n",
                 failure.c_str());
    Release();
    for (const auto& [code, p] : linked_) gl_.DeleteProgram(p.name);
    for (const auto& [code, shader] : vertex_shaders_) gl_.DeleteShader(shader);
    linked_.clear();
    vertex_shaders_.clear();
    programs_.clear();
    later_.clear();
    built_ = false;
}

bool GlPrograms::Use(const ProgramKey& key) {
    // Forget clears current_, so the next Use sends glUseProgram again even for the same key.
    if (current_ && current_key_ == key) return true;
    const auto found = programs_.find(key);
    Program* program = found != programs_.end() ? found->second : nullptr;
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

// A program must be current. The uniform is skipped when the program lacks it, or when the values
// match the last ones sent bit for bit, which is compared with memcmp.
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
        // Arrays go as count / 4 vec4s: 3 lights give (1 + 4 * 3) * 4 = 52 floats, or 13 vectors.
        default: gl_.Uniform4fv(at, GLsizei(count / 4), values); break;
    }
}

void GlPrograms::Release() {
    if (!current_) return;
    current_ = nullptr;
    gl_.UseProgram(0);
}

// Makes no GL call; it only makes the next Use send glUseProgram.
void GlPrograms::Forget() { current_ = nullptr; }

ProgramKey ProgramKeyOf(const DeviceStateBlock& state, const ProgramDraw& draw) {
    namespace V = VertexBits;
    namespace F = FragmentBits;
    const auto& rs = state.render_states;
    auto get = [&](RenderState s) { return rs[uint32_t(s)]; };
    const uint32_t fvf = draw.fvf;
    // XyzRhw vertices come already transformed, so they are never lit and fog reads their w
    // (SCREEN in the body).
    const bool screen = (fvf & Fvf::PositionMask) == Fvf::XyzRhw;
    const bool lighting = !screen && get(RenderState::Lighting) != 0;
    const bool shader_lit = lighting && !draw.cpu_lit;
    const uint32_t stages = std::min(draw.stages, kProgramStages);
    ProgramKey key;
    uint32_t v = 0;
    if (screen) v |= V::Screen;
    // Lit on the CPU, the vertices come with both colours.
    if ((fvf & Fvf::Diffuse) || (lighting && draw.cpu_lit)) v |= V::HasDiffuse;
    if ((fvf & Fvf::Specular) || (lighting && draw.cpu_lit)) v |= V::HasSpecular;
    if (draw.fog) v |= V::Fog;
    if (shader_lit) {
        v |= V::Lit;
        uint32_t lights = 0;
        // The count of enabled lights is capped by the draw's limit and by kProgramLights. Eight
        // fits the four-bit field and the size of the u_lights array.
        for (const auto& [index, slot] : state.lights) lights += slot.enabled ? 1 : 0;
        v |= std::min({lights, draw.max_lights, kProgramLights}) << V::LightShift;
        if (get(RenderState::NormalizeNormals)) v |= V::Normalize;
        if (fvf & Fvf::Normal) v |= V::HasNormal;
        if (get(RenderState::SpecularEnable)) {
            v |= V::Specular;
            if (get(RenderState::LocalViewer)) v |= V::LocalViewer;
            // With power zero, the body adds each light's specular colour unweighted and skips
            // pow.
            if (state.material.power > 0.0f) v |= V::Power;
        }
        const RenderState sources[4] = {RenderState::DiffuseMaterialSource, RenderState::AmbientMaterialSource,
                                        RenderState::SpecularMaterialSource, RenderState::EmissiveMaterialSource};
        for (uint32_t i = 0; i < 4; ++i) {
            // With ColorVertex off, every colour comes from the material. A source naming a vertex
            // colour that the format lacks also falls back to the material: Color1 without
            // Fvf::Diffuse gives kFromMaterial.
            const uint32_t from = get(RenderState::ColorVertex) ? get(sources[i]) : uint32_t(MaterialSource::Material);
            uint32_t bits = V::kFromMaterial;
            if (from == uint32_t(MaterialSource::Color1) && (fvf & Fvf::Diffuse)) bits = V::kFromDiffuse;
            if (from == uint32_t(MaterialSource::Color2) && (fvf & Fvf::Specular)) bits = V::kFromSpecular;
            v |= bits << (V::SourceShift + 2 * i);
        }
    }
    const uint32_t sets = (fvf & Fvf::TexCountMask) >> Fvf::TexCountShift;
    for (uint32_t unit = 0; unit < stages; ++unit) {
        // The low 16 bits are the coordinate set. An index past the sets the vertex carries gives
        // zero coordinates. The program reads a_texcoord<unit>, so the set this index picks is
        // what must be bound at that attribute.
        const uint32_t index = state.stage_states[unit][uint32_t(TextureStageState::TexCoordIndex)] & 0xFFFF;
        v |= (index < sets ? V::kVertexCoords : V::kZeroCoords) << (V::TexShift + 2 * unit);
    }
    key.vertex = v;

    // The stage count takes the low two bits of the fragment key.
    uint32_t f = stages;
    // A test that always passes is no test.
    const uint32_t alpha_func = std::clamp<uint32_t>(get(RenderState::AlphaFunc), 1, 8);
    // The field stays zero when the test is off or always passes, so these share a program.
    if (get(RenderState::AlphaTestEnable) && alpha_func != uint32_t(CompareFunc::Always))
        f |= alpha_func << F::AlphaFuncShift;
    f |= std::min(draw.fog, 2u) << F::FogShift;
    // SpecularAdd is set whether or not the vertices are lit. Without vertex specular the program
    // adds the black default.
    if (get(RenderState::SpecularEnable)) f |= F::SpecularAdd;
    key.fragment = f;
    // Stages past the drawn count keep zero operations, so keys never differ by stages that do not
    // draw.
    for (uint32_t unit = 0; unit < stages; ++unit)
        for (uint32_t i = 0; i < 8; ++i) key.stages[unit][i] = state.stage_states[unit][uint32_t(kStageOpStates[i])];
    return key;
}

}  // namespace platform
