// A fault that drawing finds again every frame is written to the log once, not every frame; a
// new cause is written, and so is the same fault again once its cause has gone and come back.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "library_world.h"
#include "scene/resource.h"
#include "scene/visual_multi.h"
#include "ui/pic.h"
#include "ui/thing_font.h"
#include "world/lightning.h"

namespace {

// Frames as the game runs them: a step, then a drawing of every thing.
void Frames(LibraryWorld& world, int n) {
    for (int k = 0; k < n; ++k) {
        world.Steps(1);
        world.list.RenderAll();
    }
}

// The lines written so far (errors and messages) that contain the text.
size_t Lines(const LibraryWorld& world, const std::string& text) {
    auto has = [&](const std::string& line) { return line.find(text) != std::string::npos; };
    return size_t(std::count_if(world.log.errors.begin(), world.log.errors.end(), has) +
                  std::count_if(world.log.messages.begin(), world.log.messages.end(), has));
}

CVisualMulti* AddModel(LibraryWorld& world, const char* file, int32_t type) {
    auto* model = world.Add<CVisualMulti>();
    model->SetResource(file, type);
    model->OnDeviceCreated();
    return model;
}

}  // namespace

TEST(DrawTimeMessages, AreWrittenOncePerCause) {
    LibraryWorld world;
    world.StartInterface();
    struct Row {
        const char* cause;
        std::function<void()> start;
        const char* line;
        // Changes the cause, or takes it away and brings it back: the line comes `again` times more.
        std::function<void()> change;
        size_t again;
    };
    CPic* pic = nullptr;
    CVisualMulti* textured = nullptr;
    CLightning* bolt = nullptr;
    CVisual* target = nullptr;
    const Row rows[] = {
        {"a fast font that does not exist",
         [&] {
             pic = world.Add<CPic>();
             world.Run("EntSetFastText(" + Id(pic) + ", 99, \"text\");\n");
         },
         "Fastfont index 99 does not exist.",
         // A second picture with another bad font: each line once, though they take turns.
         [&] { world.Run("EntSetFastText(" + Id(world.Add<CPic>()) + ", 98, \"text\");\n"); }, 0},
        {"the fast fonts start again", [] {}, "Fastfont index 98 does not exist.",
         [&] { world.fonts->ResetFastFonts(); }, 1},
        {"a missing MD2 model", [&] { AddModel(world, "missing.md2", kResMD2); }, "Anim 0 out of range.", [] {}, 0},
        {"a missing KDL model", [&] { AddModel(world, "missing.kdl", kResKDL); },
         "Model missing.kdl has no frames of animation!", [] {}, 0},
        {"the missing KDL model's animations", [] {}, "Anim 0 is out of range in KDL file.", [] {}, 0},
        {"a model's missing texture",
         [&] {
             textured = AddModel(world, "skinless.md2", kResMD2);
             textured->SetAnimTexture("no_such_skin.dds");
         },
         "no_such_skin.dds. (FILENOTFOUND)",
         // A device reset asks for the texture again.
         [&] {
             world.list.OnDeviceLostAll();
             world.manager->OnDeviceLost();
             world.manager->OnDeviceRestored();
             world.list.OnDeviceRestoredAll();
         },
         1},
        {"a lightning target that has gone",
         [&] {
             target = world.Add<CVisual>();
             bolt = world.Add<CLightning>();
             bolt->OnDeviceCreated();
             bolt->i_follow_id = target->i_id + 1000;
         },
         "Lightning unable to find target.",
         // Found, then gone again.
         [&] {
             bolt->i_follow_id = target->i_id;
             Frames(world, 30);
             bolt->i_follow_id = -1000;
         },
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cause);
        row.start();
        Frames(world, 50);
        EXPECT_EQ(Lines(world, row.line), 1u);
        row.change();
        Frames(world, 50);
        EXPECT_EQ(Lines(world, row.line), 1u + row.again);
    }
}
