// The game's bundled scripts: the start script parses and the mower's particle scripts compile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/mow_functions.h"
#include "game_fixture.h"
#include "particles/particle_emitter.h"
#include "platform/byte_io.h"
#include "script/script_engine.h"
#include "scriptlib/registration.h"
#include "support/log_capture.h"
#include "platform/file_reader.h"

namespace {

const std::string kGameDir = std::string(PELLOVAR_CONTENT_DIR) + "/";

TEST(BundledScripts, MowerParticleScriptsCompile) {
    for (const char* name : {"smoke", "grass", "damage_smoke", "fire_mower"}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(platform::ReadWholeFile(kGameDir + "script/" + name + ".pss", 5000, &bytes)) << name;
        const std::string text(bytes.begin(), bytes.end());
        LogCapture log;
        CParticleEmitter emitter;
        EXPECT_TRUE(emitter.Compile(text.c_str())) << name << ": " << emitter.st_last_error;
        EXPECT_EQ(emitter.v_sequences.size(), 1u) << name;
    }
}

TEST(BundledScripts, StartScriptParsesWithoutErrors) {
    LogCapture log;
    EngineScope scope;
    CScriptEngine& engine = *scope.engine;
    // Every function it calls is one the game registers.
    Add3DFunctions();
    AddMowFunctions();
    const int slot = engine.NewScript();
    ASSERT_GE(slot, 0);
    // As the scripted item that runs it gives it its own id (CEntItem::LoadScript).
    engine.GetScript(slot)->AddVar("i_my_id", VAR_INT);
    EXPECT_EQ(engine.LoadScript((kGameDir + "script/init.c").c_str(), slot), slot);
    EXPECT_TRUE(log.errors.empty()) << log.errors.front();
    EXPECT_GE(engine.GetScript(slot)->FindFunction("MAIN"), 0);
    // The scripted item also runs these; a missing one would be an error.
    EXPECT_GE(engine.GetScript(slot)->FindFunction("ONCREATE"), 0);
    EXPECT_GE(engine.GetScript(slot)->FindFunction("ONKILL"), 0);
}

}  // namespace
