// The particle-script compiler: its error messages in the order it checks, one script compiled to
// its full description, number values and the tokenizer's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include "particle_fixture.h"
#include "particles/particle_range.h"
#include "particles/particle_token.h"
#include "scene/manager.h"
#include "support/scoped_state.h"

namespace {

// One failing script and the single message it must raise, checked both as the emitter's last
// error and as the only logged error line.
struct ErrorCase {
    std::string script;
    const char* message;
};

// A sequence block around the lines.
std::string Seq(const char* lines) { return OneSequence(lines); }

}  // namespace

// Each case compiles on a fresh emitter after the error log is cleared, so a failed compile must
// leave no sequences, must not run, and must log exactly one error equal to st_last_error.
TEST(ParticleCompiler, EveryErrorMessageInItsOrder) {
    ParticleWorld w;
    // Ends right after a sequence property, so the end of the tokens is hit inside the sequence
    // parser rather than in the system block.
    const std::string seq_eof = "ParticleSystem \"T\" 1 { EventSequence \"S\" { LifeTime = 1";
    // Grouped as the compiler meets them: system block, sequence block, then value parsers. The
    // last group has two faults per script. In "initial Size = 1 LifeTime 5", the rule that
    // properties may not follow events fires before the missing equals sign after LifeTime is ever
    // seen.
    const ErrorCase cases[] = {
        {"", "This script is too small to be valid."},
        {"ParticleSystem", "This script is too small to be valid."},
        {"Particles \"T\" 1 {}", "First word must be ParticleSystem"},
        {"ParticleSystem T 1 {}", "Must name particle system"},
        {"ParticleSystem \"T\" v1 {}", "Must have version number"},
        {"ParticleSystem \"T\" 1 ( }", "Missing opening brace for ParticleSystem block"},
        {"ParticleSystem \"T\"", "Unexpected end-of-file."},
        {"ParticleSystem \"T\" 1 {", "Unexpected end-of-file."},
        {seq_eof, "Unexpected end-of-file."},
        {"ParticleSystem \"T\" 1 { Gravity = XYZ(0,0,0) }", "Unexpected \"GRAVITY\" in Particle System Block!"},
        {"ParticleSystem \"T\" 1 { EventSequence \"S\" { } Position = XYZ(0,0,0) }",
         "Cannot specify any particle system properties after specifying sequences."},
        {"ParticleSystem \"T\" 1 { Position XYZ(0,0,0) }", "Expected equals sign!"},
        {"ParticleSystem \"T\" 1 { EventSequence S { } }", "Must name particle sequence block!"},
        {"ParticleSystem \"T\" 1 { EventSequence \"S\" ( } }", "Expected opening brace for particle sequence block!"},
        {Seq("initial Size = 1\nLifeTime = 1"), "Cannot specify any sequence properties after specifying events."},
        {Seq("Texture = smoke.dds"), "Expected filename after texture sequence property."},
        {Seq("Texture= \"smoke.dds\""), "Expected equals sign!"},
        {Seq("initial = 1"), "Expecting particle property after time specifier!"},
        {Seq("fade so at 1 EventTimer = 0"), "Fading is not supported on this event."},
        {Seq("Size = 1"), "Unexpected \"SIZE\" in Sequence Block!"},
        {Seq("fade at 1 Size = 1"), "Expecting \"so\" after \"fade\"."},
        {Seq("fade so initial Size = 1"), "Cannot use \"fade so\" modifier on \"initial\" times."},
        {Seq("fade so Size = 1").c_str(),
         "Expected time specifier: \"[fade so] at\", \"initial\", or \"[fade so] final\""},
        {Seq("LifeTime = XYZ(1,1,1)"), "Expecting either Random(...) or a number value."},
        {Seq("LifeTime = Random 1, 2)"), "Expecting opening paren after Random keyword."},
        {Seq("LifeTime = Random(a, 2)"), "Expecting first number within Random(...)."},
        {Seq("LifeTime = Random(1 2)"), "Expecting comma within Random(...)."},
        {Seq("LifeTime = Random(1, )"), "Expecting second number within Random(...)."},
        {Seq("LifeTime = Random(1, 2"), "Missing close paren on Random(...)."},
        {Seq("Gravity = 1"), "Expecting XYZ(...)!"},
        {Seq("Gravity = XYZ 1, 2, 3)"), "Expecting ( after XYZ!"},
        {Seq("Gravity = XYZ(1, 2 3)"), "Vector components must be seperated by a comma."},
        {Seq("initial Color = XYZ(1,1,1)"), "Expecting RGBA(...)!"},
        {Seq("initial Color = RGBA 1,1,1,1)"), "Expecting ( after RGBA!"},
        {Seq("initial Color = RGBA(1, 1, 1)"), "Color components must be seperated by a comma."},
        {Seq("Gravity = XYZ(1, 2, 3, 4)"), "Expecting ) to close vector."},
        {Seq("initial Color = RGBA(1, 1, 1, 1, 1)"), "Expecting ) to close vector."},
        {Seq("SourceBlendMode = ONE"), "Expecting alpha blend mode (D3DBLEND_ZERO, D3DBLEND_ONE, etc.)."},
        {Seq("DestBlendMode = D3DBLEND_ONEX"), "Invalid alpha blending mode!"},
        {Seq("initial Size 1"), "Expecting = after property."},
        {Seq("initial Velocity = 1"), "Expecting XYZ(...)!"},
        // Two errors at once: the one checked first is the one raised.
        {Seq("initial Size = 1 LifeTime 5"), "Cannot specify any sequence properties after specifying events."},
        {Seq("fade so at 1 EventTimer 0"), "Fading is not supported on this event."},
        {"ParticleSystem \"T\" 1 { EventSequence \"S\" { } Position XYZ(0,0,0) }",
         "Cannot specify any particle system properties after specifying sequences."},
        {Seq("fade initial Size = 1"), "Expecting \"so\" after \"fade\"."},
    };
    for (const ErrorCase& c : cases) {
        w.log.errors.clear();
        CParticleEmitter emitter;
        EXPECT_FALSE(emitter.Compile(c.script.c_str())) << c.script;
        EXPECT_EQ(emitter.st_last_error, c.message) << c.script;
        EXPECT_TRUE(emitter.v_sequences.empty()) << c.script;
        EXPECT_FALSE(emitter.IsRunning());
        // ASSERT rather than EXPECT, so an empty error log stops the loop before errors[0] is
        // read.
        ASSERT_EQ(w.log.errors.size(), 1u) << c.script;
        EXPECT_EQ(w.log.errors[0], c.message);
    }
}

TEST(ParticleCompiler, SystemBlockMessagesAreAlsoLoggedAsMessagesAndCutTo255) {
    ParticleWorld w;
    CParticleEmitter emitter;
    // The 400-letter word is far longer than the 255 allowed. The checks below pin the length, the
    // opening "Unexpected \"WW" and the closing "W\" in Particle System Block!". The cut therefore
    // falls inside the word, not on either end of the message.
    const std::string word(400, 'W');
    EXPECT_FALSE(emitter.Compile(("ParticleSystem \"T\" 1 { " + word + " }").c_str()));
    EXPECT_EQ(emitter.st_last_error.size(), 255u);
    EXPECT_EQ(emitter.st_last_error.substr(0, 14), "Unexpected \"WW");
    const std::string tail = "W\" in Particle System Block!";
    EXPECT_EQ(emitter.st_last_error.substr(emitter.st_last_error.size() - tail.size()), tail);
    // Besides being the last error, the same cut text also reaches the ordinary message log.
    EXPECT_TRUE(w.log.HasMessage(emitter.st_last_error));
    // A "%s" in a script stays text.
    EXPECT_FALSE(emitter.Compile(OneSequence("%s%n%s").c_str()));
    // The script text appears upper-cased and verbatim, so format sequences in a script are not
    // expanded when the message is built.
    EXPECT_EQ(emitter.st_last_error, "Unexpected \"%S%N%S\" in Sequence Block!");
}

// The factory is given the word with letters around it ("MYSIZES"), so it matches by containment.
// "MYREDCOLORS" still yields RedColor and "MYVELOCITYXS" yields VelocityX, so the more specific
// words are tested before COLOR and VELOCITY.
TEST(ParticleCompiler, EventParsersCheckTheirWordAndTheFactoryKnowsElevenClasses) {
    struct Case {
        const char* word;
        const char* type;
        const char* message;
    } cases[] = {
        {"SIZE", typeid(CParticleEvent_Size).name(), "Expecting Size!"},
        {"EVENTTIMER", typeid(CParticleEvent_EventTimer).name(), "Expecting EventTimer!"},
        {"REDCOLOR", typeid(CParticleEvent_RedColor).name(), "Expecting RedColor!"},
        {"GREENCOLOR", typeid(CParticleEvent_GreenColor).name(), "Expecting GreenColor!"},
        {"BLUECOLOR", typeid(CParticleEvent_BlueColor).name(), "Expecting BlueColor!"},
        {"ALPHA", typeid(CParticleEvent_Alpha).name(), "Expecting Alpha!"},
        {"COLOR", typeid(CParticleEvent_Color).name(), "Expecting Color!"},
        {"VELOCITYX", typeid(CParticleEvent_VelocityX).name(), "Expecting VelocityX!"},
        {"VELOCITYY", typeid(CParticleEvent_VelocityY).name(), "Expecting VelocityY!"},
        {"VELOCITYZ", typeid(CParticleEvent_VelocityZ).name(), "Expecting VelocityZ!"},
        {"VELOCITY", typeid(CParticleEvent_Velocity).name(), "Expecting Velocity!"},
    };
    for (const Case& c : cases) {
        auto event = CreateParticleEvent(std::string("MY") + c.word + "S");
        ASSERT_TRUE(event) << c.word;
        EXPECT_STREQ(typeid(*event).name(), c.type);
        // EventTimer is the one class that cannot fade, matching the compile error "Fading is not
        // supported on this event."
        EXPECT_EQ(event->CanFade(), std::string(c.word) != "EVENTTIMER");
        // Each parser first checks that the current token is its own word; a foreign word makes it
        // throw its "Expecting ...!" message.
        ParticleTokenList tokens{{"OTHER", kTokOther}, {"=", kTokEquals}, {"1", kTokNumber}};
        ParticleTokenIt it = tokens.begin();
        try {
            event->Parse(it, tokens.end());
            ADD_FAILURE() << c.word;
        } catch (const ParticleScriptError& e) {
            EXPECT_EQ(e.text, c.message);
        }
        // The word, then the end of the tokens.
        ParticleTokenList cut{{c.word, kTokOther}};
        it = cut.begin();
        try {
            event->Parse(it, cut.end());
            ADD_FAILURE() << c.word;
        } catch (const ParticleScriptError& e) {
            EXPECT_EQ(e.text, "Unexpected end-of-file.");
        }
    }
    // TEXTURE is a sequence property, not an event, so the factory knows no class for it and
    // returns null.
    EXPECT_EQ(CreateParticleEvent("TEXTURE"), nullptr);
}

TEST(ParticleCompiler, CompilesAScriptToItsFullDescription) {
    ParticleWorld w;
    // The global manager pointer is cleared for this test and restored on scope exit. The CManager
    // below then takes its place, and the texture the compile loads can be looked up through it.
    ScopedValue<CManager*> in_manager(g_app.p_manager, nullptr);
    CManager manager;  // registers itself
    // Keywords are matched in any case ("particlesystem", "d3dblend_one"), // comments are
    // skipped, and the unbalanced text after the system's closing brace is never read.
    const char* script = R"(// A test effect
particlesystem "Full" 1.5 {
  Position = XYZ(9, 9, 9)
  Position = XYZ(Random(1, 3), 2, Random(5, 4))  // the second one wins
  EventSequence "First" {
    Texture = "textures\spark.dds"
    SourceBlendMode = d3dblend_one
    DestBlendMode = D3DBLEND_INVSRCALPHA
    LifeTime = Random(2, 3)
    EmitRate = Random(10, 20)
    NumParticles = 50.9
    Loops = Random(1, 3.9)
    SpawnDir = XYZ(0, 1, 0)
    EmitRadius = XYZ(Random(-1, 1), 0, 0)
    Gravity = XYZ(0, -9.8, 0)
    fade so final Size = 4
    at 1 Alpha = 0.5
    initial Size = 1
    fade so at 0.5 Color = RGBA(1, 0, 0, 1)
    fade so at Random(1, 2) Size = 2
    at 2.5 Size = 7
    initial Color = RGBA(1, 1, 1, 1)
    fade so at 1 VelocityX = 3
    initial Velocity = XYZ(1, 2, 3)
  }
  EventSequence "Second" {
    DestBlendMode = D3DBLEND_SRCALPHASAT
    final Size = 2
  }
}
trailing text "never closed)";
    CParticleEmitter emitter;
    const bool ok = emitter.Compile(script);
    ASSERT_TRUE(ok) << emitter.st_last_error;
    EXPECT_EQ(emitter.st_last_error, "0 error(s), you're good to go!");
    // With kMid, each Random(a, b) resolves here to a + |b - a| * kMid. Random(1, 3) gives 1 + 2 *
    // kMid, and Random(5, 4) gives 5 + kMid.
    const float mid = kMid;
    // Only the second Position counts: its bounds (1 and 4) replace the 9s of the first.
    EXPECT_FLOAT_EQ(emitter.vec_origin_min.x, 1);
    EXPECT_FLOAT_EQ(emitter.vec_origin_max.z, 4);
    EXPECT_FLOAT_EQ(emitter.vec_origin.x, 1 + 2 * mid);
    EXPECT_FLOAT_EQ(emitter.vec_origin.y, 2);
    EXPECT_FLOAT_EQ(emitter.vec_origin.z, 5 + mid);  // reversed bounds go upward from the first
    ASSERT_EQ(emitter.v_sequences.size(), 2u);

    const CParticleEventSequence& s = *emitter.v_sequences[0];
    ASSERT_NE(s.i_texture_id, 0);
    // The name is stored without its quotes and keeps the single backslash.
    EXPECT_STREQ(manager.Find(s.i_texture_id)->GetName(), "textures\\spark.dds");
    // Blend modes map to the Direct3D D3DBLEND values: ONE is 2 and INVSRCALPHA is 6.
    EXPECT_EQ(s.i_src_blend, 2);
    EXPECT_EQ(s.i_dest_blend, 6);
    EXPECT_EQ(s.f_lifetime_min, 2);
    EXPECT_EQ(s.f_lifetime_max, 3);
    EXPECT_EQ(s.f_emit_rate_min, 10);
    EXPECT_EQ(s.f_emit_rate_max, 20);
    // 50.9 is truncated to 50; Loops takes the upper end of Random(1, 3.9), truncated to 3.
    EXPECT_EQ(s.i_num_particles, 50);
    EXPECT_EQ(s.i_loops, 3);
    // A Random inside an XYZ keeps its own min and max per component; plain components have min
    // equal to max.
    EXPECT_EQ(s.vec_emit_radius_min, Vector3(-1, 0, 0));
    EXPECT_EQ(s.vec_emit_radius_max, Vector3(1, 0, 0));
    EXPECT_EQ(s.vec_gravity_min, Vector3(0, -9.8f, 0));
    EXPECT_EQ(s.vec_gravity_max, Vector3(0, -9.8f, 0));

    // Sorted by time, file order kept among equal times, each linked to the next fading event
    // of its own class, past the later ones that do not fade.
    struct Expected {
        const char* type;
        float time;
        bool fade;
    } expected[] = {
        {typeid(CParticleEvent_Size).name(), 0, false},          {typeid(CParticleEvent_Color).name(), 0, false},
        {typeid(CParticleEvent_Velocity).name(), 0, false},      {typeid(CParticleEvent_Color).name(), 0.5f, true},
        {typeid(CParticleEvent_Alpha).name(), 1, false},         {typeid(CParticleEvent_VelocityX).name(), 1, true},
        {typeid(CParticleEvent_Size).name(), 1 + mid, true},     {typeid(CParticleEvent_Size).name(), 2.5f, false},
        {typeid(CParticleEvent_Size).name(), 3, true},
    };
    ASSERT_EQ(s.v_events.size(), 9u);
    for (int k = 0; k < 9; ++k) {
        const Expected& e = expected[k];
        const CParticleEvent& event = *s.v_events[size_t(k)];
        EXPECT_STREQ(typeid(event).name(), e.type) << k;
        EXPECT_FLOAT_EQ(event.f_time, e.time) << k;
        EXPECT_EQ(event.b_fade != 0, e.fade) << k;
    }
    // Also maps a null p_next_fade to -1, since no event pointer in the list is null.
    auto index_of = [&](const CParticleEvent* e) {
        for (size_t k = 0; k < s.v_events.size(); ++k)
            if (s.v_events[k].get() == e) return int(k);
        return -1;
    };
    // Traced: Size at 0 links to the fading Size at 1 + kMid (6), skipping nothing. The Size at 1
    // + kMid and the Size at 2.5 both link to the final Size (8), skipping the non-fading 2.5.
    // Color at 0 links to the fading Color at 0.5 (3). Velocity links to nothing, because
    // VelocityX is another class.
    const int links[] = {6, 3, -1, -1, -1, -1, 8, 8, -1};
    for (int k = 0; k < 9; ++k) EXPECT_EQ(index_of(s.v_events[size_t(k)]->p_next_fade), links[k]) << k;
    // Index 2 is the initial Velocity and index 3 the fading Color, per the table above; the
    // Color's RGBA(1, 0, 0, 1) has its red at 1 and its green at 0.
    const auto* velocity = static_cast<const CParticleEvent_Velocity*>(s.v_events[2].get());
    EXPECT_EQ(velocity->vec_value_min, Vector3(1, 2, 3));
    const auto* red = static_cast<const CParticleEvent_Color*>(s.v_events[3].get());
    EXPECT_EQ(red->col_value_max.r, 1);
    EXPECT_EQ(red->col_value_max.g, 0);

    // The second block: final before any LifeTime is time 0; the saturated source alpha cannot
    // be a destination factor, so the nearest one is used, with one log line.
    const CParticleEventSequence& t = *emitter.v_sequences[1];
    ASSERT_EQ(t.v_events.size(), 1u);
    EXPECT_EQ(t.v_events[0]->f_time, 0);
    // 5 is D3DBLEND_SRCALPHA, the substitute for SRCALPHASAT.
    EXPECT_EQ(t.i_dest_blend, 5);
    EXPECT_EQ(t.i_num_particles, 100);
    EXPECT_EQ(t.i_loops, -1);
    EXPECT_EQ(t.i_texture_id, 0);
    EXPECT_TRUE(w.log.HasMessage("D3DBLEND_SRCALPHASAT cannot be a destination blend mode; D3DBLEND_SRCALPHA is used."));
    // The substitution goes only to the message log, never to the errors.
    EXPECT_TRUE(w.log.errors.empty());

    // A failed compile drops the sequences and gives the texture back.
    const int32_t texture = s.i_texture_id;
    EXPECT_FALSE(emitter.Compile("ParticleSystem"));
    EXPECT_TRUE(emitter.v_sequences.empty());
    EXPECT_FALSE(manager.Exists(texture));
}

// ParticleNumberValue reads the leading decimal number and ignores the rest. "5abc" gives 5, "1e"
// gives 1 because a bare exponent is dropped, and "3e+2x" gives 300. Text with no leading number,
// such as "-", "-inf" or "0x10", gives 0.
TEST(ParticleCompiler, NumberValues) {
    struct Case {
        const char* text;
        float value;
    } cases[] = {{"1e3", 1000}, {"5abc", 5},    {"-", 0},        {"0x10", 0},  {"-inf", 0},
                 {"2.5", 2.5f}, {"-.5", -0.5f}, {"1e", 1},       {"3e+2x", 300}, {"7.", 7},
                 {"-12e-1", -1.2f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(ParticleNumberValue(c.text), c.value) << c.text;
    // The values as scripts give them: Loops and NumParticles keep the upper end, truncated;
    // a negative NumParticles is 0.
    ParticleWorld w;
    CParticleEmitter emitter;
    ASSERT_TRUE(emitter.Compile(OneSequence("Loops = Random(1, 3.9)\nNumParticles = 50").c_str()));
    EXPECT_EQ(emitter.v_sequences[0]->i_loops, 3);
    EXPECT_EQ(emitter.v_sequences[0]->i_num_particles, 50);
    // -2.7 truncates toward zero to -2. Random(9, -3.5) takes its second value as the upper end
    // even though it is the smaller one, and a negative count becomes 0.
    ASSERT_TRUE(emitter.Compile(OneSequence("Loops = -2.7\nNumParticles = Random(9, -3.5)").c_str()));
    EXPECT_EQ(emitter.v_sequences[0]->i_loops, -2);
    EXPECT_EQ(emitter.v_sequences[0]->i_num_particles, 0);
    // Too large for an int: Loops saturates at INT_MAX, and NumParticles at the emitter's own
    // limit.
    ASSERT_TRUE(emitter.Compile(OneSequence("Loops = 1e30\nNumParticles = 1e30").c_str()));
    EXPECT_EQ(emitter.v_sequences[0]->i_loops, 2147483647);
    EXPECT_EQ(emitter.v_sequences[0]->i_num_particles, CParticleEmitter::kMaxParticles);
    // final is the LifeTime's upper end as parsed so far.
    ASSERT_TRUE(emitter.Compile(OneSequence("final Size = 1").c_str()));
    EXPECT_EQ(emitter.v_sequences[0]->v_events[0]->f_time, 0);
    ASSERT_TRUE(emitter.Compile(OneSequence("LifeTime = Random(2, 3)\nfinal Size = 1").c_str()));
    EXPECT_EQ(emitter.v_sequences[0]->v_events[0]->f_time, 3);
}

// Traced: A takes 60000 and B 30000, leaving 10000. C's second NumParticles (20000) overrides 1e9
// but only 10000 fit, and the message numbers it sequence 3 from 1. D's default 100 and E's 5 get
// 0. Each sequence still gets a pool, sized to exactly what it was granted.
TEST(ParticleCompiler, ThePoolsOfOneEmitterShareAHundredThousandParticles) {
    ParticleWorld w;
    // The third sequence gets what the first two left, the ones after it (the default 100
    // included) nothing; one line says so. The next compile starts afresh.
    CParticleEmitter* e = w.AddEmitter("ParticleSystem \"T\" 1 {\n"
                                       "EventSequence \"A\" { NumParticles = 60000 }\n"
                                       "EventSequence \"B\" { NumParticles = 30000 }\n"
                                       "EventSequence \"C\" { NumParticles = 1e9 NumParticles = 20000 }\n"
                                       "EventSequence \"D\" { }\n"
                                       "EventSequence \"E\" { NumParticles = 5 }\n}\n");
    const int32_t expected[] = {60000, 30000, 10000, 0, 0};
    ASSERT_EQ(e->v_sequences.size(), 5u) << e->st_last_error;
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(e->v_sequences[k]->i_num_particles, expected[k]) << k;
        ASSERT_TRUE(e->v_sequences[k]->p_pool) << k;
        EXPECT_EQ(e->v_sequences[k]->p_pool->i_capacity, expected[k]) << k;
    }
    EXPECT_EQ(w.log.messages, std::vector<std::string>{"The sequences of one particle system hold at most 100000 "
                                                       "particles: sequence 3 gets 10000 of its 20000, and those "
                                                       "after it what is left."});
    EXPECT_TRUE(w.log.errors.empty());
    // A recompile forgets the earlier sequences' shares, so one sequence can take the whole
    // 100000.
    ASSERT_TRUE(e->Compile(OneSequence("NumParticles = 100000").c_str()));
    EXPECT_EQ(e->v_sequences[0]->p_pool->i_capacity, 100000);
}

// Parentheses and commas split words even without spaces, and "Texture=" stays one token because
// no space separates it. Quoted strings keep their case and any "//" inside them. "//rest" is
// dropped up to the end of the line, while a lone "/" becomes its own token. An unclosed quote
// runs to the end of the text.
TEST(ParticleTokenizer, WordsStringsCommentsAndClasses) {
    ParticleTokenList tokens;
    std::string text = "Texture= \"a b//c\" XYZ (1,2) lifetime//rest\nword/x \"open";
    TokenizeParticleScript(text, tokens);
    const std::vector<std::pair<std::string, int>> expected = {
        {"TEXTURE=", kTokTexture}, {"\"a b//c\"", kTokQuoted}, {"XYZ", kTokXyz},   {"(", kTokOpenParen},
        {"1", kTokNumber},         {",", kTokComma},           {"2", kTokNumber},  {")", kTokCloseParen},
        {"LIFETIME", kTokNumericProperty}, {"WORD", kTokOther}, {"/", kTokOther},  {"X", kTokOther},
        {"\"open", kTokQuoted},
    };
    ASSERT_EQ(tokens.size(), expected.size());
    for (size_t k = 0; k < tokens.size(); ++k) {
        EXPECT_EQ(tokens[k].st_text, expected[k].first) << k;
        EXPECT_EQ(tokens[k].i_type, expected[k].second) << k;
    }
    // Classes by containment, in the classifier's order.
    const std::pair<const char*, int> words[] = {
        {"=1", kTokEquals},          {"so", kTokSo},           {"also", kTokOther},
        {"at", kTokAt},              {"d3dblend_srcalpha", kTokBlendName},
        {"mylifetimes", kTokNumericProperty}, {"fadeout", kTokFade}, {"initialsize", kTokInitial},
        {"positions", kTokPosition}, {"eventtimer", kTokScalarEventProperty}, {"redcolor", kTokColorEventProperty},
        {"alpha", kTokColorEventProperty}, {"velocityz", kTokVelocityEventProperty}, {".5", kTokOther},
        {"destblendmode", kTokBlendProperty}, {"emitradius", kTokVectorProperty}, {"RandomXYZ", kTokRandom},
    };
    for (const auto& [word, type] : words) {
        std::string token = word;
        EXPECT_EQ(ClassifyParticleToken(token), type) << word;
    }
    // Every double quote is removed, not only the outer pair: "\"a\"b\"" becomes "ab".
    EXPECT_EQ(StripQuotes("\"a\"b\""), "ab");
}
