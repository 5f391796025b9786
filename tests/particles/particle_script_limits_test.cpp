// What a particle script may cost: a script past the size bound is refused with one line (and a
// file past it is not even read), compiling holds a few times the script's size in heap, and an
// error in a script file is followed by a line naming the file and the line of the error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "particle_fixture.h"
#include "support/heap_meter.h"
#include "support/temp_dir.h"

namespace {

constexpr size_t kBound = CParticleEmitter::kMaxScriptBytes;
const std::string kTooLarge = "This script is larger than the 1048576 bytes a particle script may hold.";

// A valid script of exactly `bytes` bytes: a comment fills what the sequence leaves.
std::string ScriptOfSize(size_t bytes) {
    std::string script = OneSequence("LifeTime = 1\ninitial Size = 1") + "//";
    script.resize(bytes, 'x');
    return script;
}

// A script of about `bytes` bytes whose sequence repeats the line.
std::string RepeatedLines(const std::string& line, size_t bytes) {
    std::string lines = "LifeTime = 1\n";
    while (lines.size() + line.size() < bytes) lines += line;
    return OneSequence(lines);
}

}  // namespace

TEST(ParticleScriptLimits, AScriptPastTheBoundIsRefusedWithOneLine) {
    ParticleWorld w;
    {
        CParticleEmitter emitter;
        EXPECT_TRUE(emitter.Compile(ScriptOfSize(kBound).c_str())) << emitter.st_last_error;
        EXPECT_EQ(emitter.v_sequences.size(), 1u);
        EXPECT_TRUE(w.log.errors.empty());
    }
    CParticleEmitter emitter;
    EXPECT_FALSE(emitter.Compile(ScriptOfSize(kBound + 1).c_str()));
    EXPECT_EQ(emitter.st_last_error, kTooLarge);
    EXPECT_TRUE(emitter.v_sequences.empty());
    EXPECT_EQ(w.log.errors, std::vector<std::string>{kTooLarge});
}

TEST(ParticleScriptLimits, CompilingHoldsAFewTimesTheScriptsSize) {
    if (!HeapMeter::Available()) GTEST_SKIP() << "the heap is measured only in sanitized builds";
    ParticleWorld w;
    struct Case {
        const char* what;
        std::string script;
        size_t per_byte;
    };
    const Case cases[] = {
        // A token a byte: the most tokens a script can hold.
        {"punctuation", OneSequence(std::string(256 * 1024, '{')), 32},
        {"events", RepeatedLines("at 0 Size = 1\n", 256 * 1024), 20},
        {"fading events", RepeatedLines("fade so at 0.5 Alpha = 1\n", 256 * 1024), 20},
        {"properties", RepeatedLines("Loops = 1\n", 256 * 1024), 20},
    };
    for (const Case& c : cases) {
        size_t peak = 0;
        {
            CParticleEmitter emitter;
            HeapMeter meter;
            emitter.Compile(c.script.c_str());
            peak = meter.PeakBytes();
        }
        EXPECT_LE(peak, c.per_byte * c.script.size()) << c.what << ": " << c.script.size() << " bytes held " << peak;
    }
}

TEST(ParticleScriptFile, ACompileErrorIsFollowedByTheFileAndTheLine) {
    ParticleWorld w;
    TempDir dir;
    struct Case {
        std::string script;
        const char* error;
        const char* where;  // after the path
    };
    const Case cases[] = {
        {"ParticleSystem \"T\" 1 {\nEventSequence \"S\" {\nTexture \"smoke.dds\"\n}\n}\n", "Expected equals sign!",
         " at line 3."},
        {"ParticleSystem \"T\" 1 {\r\n  EventSequence \"S\" {\r\n\r\n  LifeTime = Random(1, x)\r\n}\r\n}\r\n",
         "Expecting second number within Random(...).", " at line 4."},
        // The end of the file is met on its last line.
        {"ParticleSystem \"T\" 1 {\nEventSequence \"S\" {\nLifeTime = 1\n", "Unexpected end-of-file.", " at line 4."},
        {"", "This script is too small to be valid.", " at line 1."},
        // Refused before a byte is read: no line of it is known.
        {ScriptOfSize(kBound + 1), kTooLarge.c_str(), "."},
    };
    for (const Case& c : cases) {
        w.log.errors.clear();
        dir.Write("effect.pss", c.script);
        const std::string path = dir.File("effect.pss");
        CParticleEmitter emitter;
        size_t peak = 0;
        {
            HeapMeter meter;
            // The script that made the emitter goes on: the file was found.
            EXPECT_TRUE(emitter.LoadScript(path.c_str())) << c.error;
            peak = meter.PeakBytes();
        }
        EXPECT_TRUE(emitter.v_sequences.empty()) << c.error;
        EXPECT_EQ(emitter.st_last_error, c.error);
        EXPECT_EQ(w.log.errors, (std::vector<std::string>{c.error, "In particle script " + path + c.where}));
        if (HeapMeter::Available()) {
            EXPECT_LT(peak, kBound / 4) << c.error;
        }
    }
    // A script compiled from text names no file.
    w.log.errors.clear();
    CParticleEmitter emitter;
    EXPECT_FALSE(emitter.Compile("ParticleSystem"));
    EXPECT_EQ(w.log.errors, std::vector<std::string>{"This script is too small to be valid."});
}
