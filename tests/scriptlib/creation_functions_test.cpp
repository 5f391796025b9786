// Creating things through scripts on the running engine: each kind returns its id and bears
// its name, items see their own id in their scripts, and failures give -1 with their messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library_ent_world.h"
#include "particles/particle_emitter.h"
#include "scene/resource.h"
#include "world/lightning.h"
#include "world/weather.h"

namespace {

using Lines = std::vector<std::string>;

// Main logs "child <id>" on the item's first step, and Hello logs "hello <id>" when it is called
// as a function. Through i_my_id each line names the item that ran it, while OnCreate and OnKill
// do nothing.
const char* const kQuietScript = "void OnCreate()\n{\n}\nvoid Main()\n{\nLogMsg(\"child $i_my_id$\");\n}\n"
                                 "void Hello()\n{\nLogMsg(\"hello $i_my_id$\");\n}\nvoid OnKill()\n{\n}\n";

}  // namespace

// One script makes one of each kind (a scripted item, weather, lightning, a template item and a
// function item), then logs their five ids in that order.
TEST(CreationFunctions, EachKindReturnsItsIdAndName) {
    LibraryEntWorld w;
    const std::string child = w.Script("child.c", kQuietScript);
    w.Run("int s = CreateEntScript(\"Child\", \"" + child + "\");\nint e = CreateEntWeather(\"Storm\");\n"
          "vector3 a = MakeVector3(1.0, 50.0, 2.0);\nvector3 b = MakeVector3(3.0, 4.0, 5.0);\n"
          "int l = CreateLightning(\"\", a, b);\nint t = CreateEntityFromTemplate(\"garden\", \"GNOME\");\n"
          "int f = CreateScriptFunction(\"" + child + "\", \"hello\");\n"
          "LogMsg(\"$s$\");\nLogMsg(\"$e$\");\nLogMsg(\"$l$\");\nLogMsg(\"$t$\");\nLogMsg(\"$f$\");\n");
    // Six messages means the hello line plus the five ids. The streamed first message shows what
    // did run if the count differs.
    ASSERT_EQ(w.log.messages.size(), 6u) << w.log.messages[0];
    // The function ran inside the call, before the caller's next statement, as its own item.
    EXPECT_EQ(w.log.messages[0], "hello " + w.log.messages[5]);

    // LoggedInt(k) reads message k as an id. Index 1 is s, because index 0 is the hello line.
    auto* script_item = w.Find<CEntItem>(w.LoggedInt(1));
    ASSERT_NE(script_item, nullptr);
    EXPECT_STREQ(script_item->st_name, "Child");
    EXPECT_NE(script_item->i_script, -1);
    auto* weather = w.Find<CWeather>(w.LoggedInt(2));
    ASSERT_NE(weather, nullptr);
    EXPECT_STREQ(weather->st_name, "Storm");
    auto* bolt = w.Find<CLightning>(w.LoggedInt(3));
    ASSERT_NE(bolt, nullptr);
    EXPECT_EQ(bolt->v_start, Vector3(1, 50, 2));
    EXPECT_EQ(bolt->v_end, Vector3(3, 4, 5));
    auto* gnome = w.Find<CEntItem>(w.LoggedInt(4));
    ASSERT_NE(gnome, nullptr);
    EXPECT_STREQ(gnome->st_name, "Gnome");  // from the item record
    EXPECT_EQ(gnome->i_resource_type, kResXMesh);
    EXPECT_EQ(gnome->v_pos.x, 4.0f);
    EXPECT_EQ(gnome->v_pos.z, 5.0f);
    auto* function = w.Find<CEntItem>(w.LoggedInt(5));
    ASSERT_NE(function, nullptr);
    // A function item is named FUNCTION, not by any name given by the caller.
    EXPECT_STREQ(function->st_name, "FUNCTION");

    // The new items' own first steps: their scripts know their ids.
    w.ClearLog();
    // One step runs Main for the two script-bearing items, the scripted item and the function
    // item. Their order is not fixed, so both lists are sorted before comparing.
    w.Steps(1);
    Lines expected{"child " + std::to_string(script_item->i_id), "child " + std::to_string(function->i_id)};
    Lines got = w.log.messages;
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
}

// The Talker template loads an MD2 model, and its script logs "talker <id>" on the item's first
// step.
TEST(CreationFunctions, ATemplateItemsScriptSeesItsOwnId) {
    LibraryEntWorld w;
    w.Run("int t = CreateEntityFromTemplate(\"Garden\", \"Talker\");\nLogMsg(\"$t$\");\n");
    ASSERT_EQ(w.log.messages.size(), 1u);
    const std::string id = w.log.messages[0];
    auto* talker = w.Find<CEntItem>(std::stoi(id));
    ASSERT_NE(talker, nullptr);
    EXPECT_EQ(talker->i_resource_type, kResMD2);
    w.ClearLog();
    w.Steps(1);
    EXPECT_EQ(w.log.messages, Lines{"talker " + id});
}

// For each creator, a 31-character name is kept with no error. A 32-character name still makes the
// thing, but under the creator's default name ("" for a scripted item, "Weather" for weather), and
// it logs the too-long error.
TEST(CreationFunctions, NamesOf31CharactersAreKeptAnd32Refused) {
    LibraryEntWorld w;
    const std::string child = w.Script("silent.c", "void OnCreate()\n{\n}\nvoid Main()\n{\n}\nvoid OnKill()\n{\n}\n");
    struct Case {
        const char* call;  // %s: the name
        const char* default_name;
    };
    // The literal pieces join into one string; "CHILD" marks where the child script's path goes,
    // and it is replaced after the name is put in.
    const Case cases[] = {{"CreateEntScript(\"%s\", \"" "CHILD" "\")", ""}, {"CreateEntWeather(\"%s\")", "Weather"}};
    for (const Case& c : cases) {
        for (int length : {31, 32}) {
            const std::string name(size_t(length), 'q');
            std::string call = c.call;
            call.replace(call.find("%s"), 2, name);
            if (const size_t at = call.find("CHILD"); at != std::string::npos) call.replace(at, 5, child);
            // Exactly one message is asserted on every pass, so each Run must start from an empty
            // log.
            w.Run("int id = " + call + ";\nLogMsg(\"$id$\");\n");
            ASSERT_EQ(w.log.messages.size(), 1u) << call;
            CThing* thing = w.list.FindById(w.LoggedInt(0));
            ASSERT_NE(thing, nullptr) << call;
            if (length == 31) {
                EXPECT_EQ(thing->st_name, name) << call;
                EXPECT_TRUE(w.log.errors.empty()) << call;
            } else {
                EXPECT_STREQ(thing->st_name, c.default_name) << call;
                EXPECT_EQ(w.log.errors, Lines{name + " is too long a thing name. 32 is the max."}) << call;
            }
        }
    }
}

// Clearing the sky applies the new weather's states (its record still the cleared one) to the
// scene; a refused name leaves the scene's states as they were.
TEST(CreationFunctions, ANewWeatherClearsTheSkyOnlyUnderAnAcceptedName) {
    using platform::RenderState;
    // Each case first sets ambient to a known value, turns fog on and lighting off. An accepted
    // name changes all three (fog off, lighting on); a refused one leaves them as set.
    LibraryEntWorld w;
    constexpr uint32_t kEarlierAmbient = 0xFF123456;
    const struct {
        size_t name_length;
        bool applied;
    } cases[] = {{31, true}, {32, false}};
    for (const auto& c : cases) {
        w.device.SetRenderState(RenderState::Ambient, kEarlierAmbient);
        w.device.SetRenderState(RenderState::FogEnable, 1);
        w.device.SetRenderState(RenderState::Lighting, 0);
        w.Run("int id = CreateEntWeather(\"" + std::string(c.name_length, 'w') + "\");\n");
        // Only a change of the ambient value is checked, not what it becomes.
        EXPECT_EQ(w.device.GetRenderState(RenderState::Ambient) != kEarlierAmbient, c.applied) << c.name_length;
        EXPECT_EQ(w.device.GetRenderState(RenderState::FogEnable), c.applied ? 0u : 1u) << c.name_length;
        EXPECT_EQ(w.device.GetRenderState(RenderState::Lighting), c.applied ? 1u : 0u) << c.name_length;
    }
}

// The four failures are an unknown class, an unknown entity in a known class, a function from a
// missing script, and a scripted item from a missing script.
TEST(CreationFunctions, FailuresGiveMinusOneWithTheirMessages) {
    LibraryEntWorld w;
    const std::string missing = w.files.File("missing.c");
    w.Run("int a = CreateEntityFromTemplate(\"Nowhere\", \"Gnome\");\n"
          "int b = CreateEntityFromTemplate(\"Garden\", \"Nothing\");\n"
          "int c = CreateScriptFunction(\"" + missing + "\", \"hello\");\n"
          "int d = CreateEntScript(\"Empty\", \"" + missing + "\");\nLogMsg(\"$a$ $b$ $c$ $d$\");\n");
    ASSERT_EQ(w.log.messages.size(), 1u);
    const std::string line = w.log.messages[0];
    // Only the first three results must be -1. The fourth is the scripted item's id, because that
    // item is still made.
    EXPECT_EQ(line.rfind("-1 -1 -1 ", 0), 0u) << line;
    ASSERT_GE(w.log.errors.size(), 2u);
    EXPECT_EQ(w.log.errors[0], "CreateEntityFromTemplate> No class of Nowhere found.");
    EXPECT_EQ(w.log.errors[1], "CreateEntityFromTemplate> No entity with a name of Nothing exists in class Garden.");
    // A script that does not load leaves the scripted item without one; the function's item goes.
    auto* empty = w.Find<CEntItem>(std::stoi(line.substr(9)));
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(empty->st_name, "Empty");
    EXPECT_EQ(empty->i_script, -1);
    // Exactly one thing is marked for killing: the function item whose script failed to load.
    // After one step, no thing named FUNCTION remains.
    int killed = 0;
    for (ThingNode* node = w.list.p_first; node; node = node->p_next) killed += node->p_thing->b_kill;
    EXPECT_EQ(killed, 1);
    w.Steps(1);
    for (ThingNode* node = w.list.p_first; node; node = node->p_next) EXPECT_STRNE(node->p_thing->st_name, "FUNCTION");
}

// The list's b_deleting is set only around the call to Late. Every creator called from there must
// give -1, load no script and leave g_app.p_weather as it was.
TEST(CreationFunctions, ANewThingThatTheListRefusesIsNotUsed) {
    LibraryEntWorld w;
    const std::string child = w.Script("child.c", kQuietScript);
    const std::string path = w.Script("late.c", "void OnCreate()\n{\n}\nvoid Main()\n{\n}\nvoid Late()\n{\n"
                                                "int s = CreateEntScript(\"Child\", \"" + child + "\");\n"
                                                "int t = CreateEntityFromTemplate(\"Garden\", \"Talker\");\n"
                                                "int e = CreateEntWeather(\"Storm\");\nint f = CreateScriptFunction(\"" +
                                                    child + "\", \"hello\");\nLogMsg(\"$s$ $t$ $e$ $f$\");\n}\n");
    auto* runner = new CEntItem();
    w.list.AddThing(runner);
    ASSERT_NE(runner->LoadScript(path.c_str()), -1);
    CWeather* weather_before = g_app.p_weather;
    w.ClearLog();
    w.list.b_deleting = 1;  // as during shutdown
    runner->RunFunction("Late");
    w.list.b_deleting = 0;
    EXPECT_EQ(w.log.messages, Lines{"-1 -1 -1 -1"});
    EXPECT_EQ(w.engine.CountActiveScripts(), 2);  // script 0 and the runner's: no script was loaded for a refused item
    EXPECT_EQ(g_app.p_weather, weather_before);
}

// A readable file gives a running emitter that keeps its path and its one sequence. A missing file
// still gives an emitter, with no sequences, and both are named "Emitter".
TEST(CreationFunctions, ParticleEmittersKeepTheirNameAndStayWithoutAScript) {
    LibraryEntWorld w;
    w.files.Write("smoke.pss", "particlesystem \"Smoke\" 1.0 {\n  EventSequence \"Puff\" {\n    LifeTime = 1\n"
                               "    EmitRate = 10\n    NumParticles = 5\n  }\n}\n");
    const std::string smoke = w.files.File("smoke.pss");
    const std::string missing = w.files.File("missing.pss");
    w.Run("int a = CreateParticle(\"" + smoke + "\");\nint b = CreateParticle(\"" + missing + "\");\n"
          "LogMsg(\"$a$\");\nLogMsg(\"$b$\");\n");
    // The not-found line is logged while the second emitter is being created, so it comes before
    // both ids, which sit at indexes 1 and 2.
    ASSERT_EQ(w.log.messages.size(), 3u);  // the missing file is reported by the emitter first
    EXPECT_EQ(w.log.messages[0], "File " + missing + " not found, can't init particle system.");
    auto* running = w.Find<CParticleEmitter>(std::stoi(w.log.messages[1]));
    ASSERT_NE(running, nullptr);
    EXPECT_STREQ(running->st_name, "Emitter");
    EXPECT_TRUE(running->IsRunning());
    EXPECT_EQ(running->st_script_path, smoke);
    EXPECT_EQ(running->v_sequences.size(), 1u);
    auto* idle = w.Find<CParticleEmitter>(std::stoi(w.log.messages[2]));
    ASSERT_NE(idle, nullptr);
    EXPECT_TRUE(idle->v_sequences.empty());
    // The missing particle file is reported as a message, never as an error.
    EXPECT_TRUE(w.log.errors.empty()) << w.log.errors[0];
}

// Thirty items made from one script in one loop run one parse of it, each with its own id.
TEST(CreationFunctions, ItemsMadeFromOneScriptShareItsParse) {
    LibraryEntWorld w;
    const std::string child = w.Script("child.c", kQuietScript);
    // u_files_parsed counts script parses, so the difference after the loop shows how many files
    // were parsed.
    const uint64_t parsed = w.engine.u_files_parsed;
    w.Run("int n = 0;\nmore:\nCreateEntScript(\"Child\", \"" + child + "\");\nn += 1;\nif (n < 30)\n{\ngoto more;\n}\n");
    // The runner's own script, and the child's once.
    EXPECT_EQ(w.engine.u_files_parsed, parsed + 2);
    w.ClearLog();
    w.Steps(1);
    std::vector<std::string> said = w.log.messages;
    std::sort(said.begin(), said.end());
    // unique returning end means no two children logged the same id; together with the size of 30,
    // each item has its own id.
    EXPECT_EQ(std::unique(said.begin(), said.end()), said.end());
    EXPECT_EQ(said.size(), 30u);
    for (const std::string& line : said) EXPECT_EQ(line.rfind("child ", 0), 0u) << line;
}
