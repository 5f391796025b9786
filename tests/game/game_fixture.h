#pragma once
// What the game's tests share: a fresh script engine as the context's, a temporary directory
// as the working directory (the game's directory), and the log captured.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/game_info.h"
#include "game/player_data.h"
#include "script/script_engine.h"
#include "shell/app_context.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/scoped_state.h"

class EngineScope {
public:
    EngineScope() : previous_(g_app.p_script_engine) {
        engine = std::make_unique<CScriptEngine>();
        g_app.p_script_engine = engine.get();
    }
    ~EngineScope() { g_app.p_script_engine = previous_; }
    CScript* Global() { return engine->FindScript(0); }
    std::unique_ptr<CScriptEngine> engine;

private:
    CScriptEngine* previous_;
};

// The run's player record, restored after the test.
class PlayerScope {
public:
    PlayerScope() : saved_(*g_game_info.p_player_data) {}
    ~PlayerScope() { *g_game_info.p_player_data = saved_; }

private:
    CPlayerData saved_;
};

class GameDirTest : public ::testing::Test {
protected:
    std::string ReadFile(const std::string& name) const { return dir.Read(name); }
    std::vector<uint8_t> ReadBytes(const std::string& name) const {
        const std::string s = dir.Read(name);
        return std::vector<uint8_t>(s.begin(), s.end());
    }
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        dir.Write(name, std::string(bytes.begin(), bytes.end()));
    }

    LogCapture log;
    TempDir dir;
    ScopedWorkingDir cwd{dir.path()};
    EngineScope engine;
};
