// The save file's readers hold heap in proportion to the file: its description as the load menu
// shows it and the whole save into the record and the globals, fed the inputs the save fuzzer
// found hardest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/player_data.h"
#include "script/script.h"
#include "game_fixture.h"
#include "support/worst_input.h"

namespace {

class ReaderBounds : public GameDirTest {};

TEST_F(ReaderBounds, SaveFileDescribedThenLoaded) {
    CScript* global = engine.Global();
    ASSERT_NE(global, nullptr);
    global->GetVar(global->AddVar("G_I_LEVEL", VAR_INT))->SetInt(7);
    global->GetVar(global->AddVar("G_ST_NAME", VAR_WCHAR))->SetText(u"Hedge", 5);
    ExpectHeapWithinInputBound("save", 16, 64 * 1024, [&](const std::vector<uint8_t>& bytes) {
        WriteBytes("worst.sav", bytes);
        char description[CPlayerData::kDescriptionSize];
        CPlayerData::ReadSaveDescription(description, "worst.sav");
        CPlayerData player;
        player.Load("worst.sav");
    });
}

}  // namespace
