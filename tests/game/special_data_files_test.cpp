// Where the game expects a data file, a FIFO, a device or a directory is "not found" to every
// reader the game has, and none of them waits on it: text files, the archive, settings,
// textures and sprites, meshes, models, zones, weather, item files, particle scripts, scripts,
// sounds, fonts and saves all open their files through the same check.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/player_data.h"
#include "game_fixture.h"
#include "particles/particle_emitter.h"
#include "platform/audio.h"
#include "platform/audio_recording.h"
#include "platform/recording_device.h"
#include "platform/text_engine.h"
#include "platform/texture_loader.h"
#include "platform/xmesh_import.h"
#include "scene/md2_file.h"
#include "shell/settings.h"
#include "shell/text_parse.h"
#include "shell/zip_archive.h"
#include "support/special_files.h"
#include "world/item_manager.h"
#include "world/map.h"
#include "world/weather.h"
#include "world/weather_record.h"

namespace {

class SpecialDataFilesTest : public GameDirTest {};

bool LoadsSound(const char* path) {
    platform::AudioSystem audio(std::make_unique<platform::RecordingAudioOutput>());
    platform::AudioVoice voice = 0;
    return audio.Open() == platform::Result::Ok &&
           audio.CreateVoice(platform::AudioGroup::Effects, false, &voice) == platform::Result::Ok &&
           audio.Load(voice, path) == platform::Result::Ok;
}

TEST_F(SpecialDataFilesTest, AreNotFoundByAnyReaderAndHoldNoneUp) {
    const struct {
        const char* reader;
        std::function<bool(const char* path)> reads;
    } readers[] = {
        {"text file", [](const char* p) { return CTextParse().Open(p); }},
        {"archive", [](const char* p) { return CZipArchive().Open(p); }},
        {"settings", [](const char* p) { return CSettings().LoadFrom(p, nullptr); }},
        {"texture",
         [](const char* p) {
             platform::RecordingDevice device;
             platform::TexturePtr texture;
             return platform::CreateTextureFromFile(device, p, {}, &texture) == platform::Result::Ok;
         }},
        {"X mesh", [](const char* p) { platform::XMesh mesh; return platform::ImportXMesh(p, &mesh); }},
        {"MD2 model", [](const char* p) { Md2Model model; return ReadMd2File(p, &model); }},
        {"zone", [](const char* p) { return CMap().LoadZone(p); }},
        {"weather", [](const char* p) { WeatherRecord record; return LoadWeatherFile(&record, p); }},
        {"item category", [](const char* p) { return CItemManager().LoadCategoryFile(p) != 0; }},
        {"particle script", [](const char* p) { return CParticleEmitter().LoadScript(p); }},
        {"script", [this](const char* p) { return engine.engine->LoadScript(p, 0) != -1; }},
        {"sound", LoadsSound},
        {"font", [](const char* p) { return platform::RegisterFontFile(p); }},
        {"save", [](const char* p) { return CPlayerData().Load(p); }},
        {"save description",
         [](const char* p) {
             char description[CPlayerData::kDescriptionSize];
             return CPlayerData::ReadSaveDescription(description, p);
         }},
    };
    const std::vector<SpecialFile> specials = MakeSpecialFiles(dir);
    for (const auto& reader : readers) {
        for (const SpecialFile& special : specials) {
            // Saves are named relative to the game's directory, the working directory here.
            const bool save = std::string(reader.reader).rfind("save", 0) == 0;
            if (save && special.path[0] == '/' && special.path.rfind(dir.path(), 0) != 0) continue;
            const std::string path = save ? special.path.substr(dir.path().size()) : special.path;
            bool read = true;
            EXPECT_TRUE(ReturnsWithoutAWriter(dir.File("fifo"), [&] { read = reader.reads(path.c_str()); }))
                << reader.reader << " waited on " << special.kind;
            EXPECT_FALSE(read) << reader.reader << " read " << special.kind;
        }
    }
}

}  // namespace
