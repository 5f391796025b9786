#pragma once
// Shared set-up of the animated model resource tests: a recording device in the application
// context, models loaded from bytes written to a file of their own, and the vertices a draw
// handed the device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/recording_device.h"
#include "scene/resource_anim_vertex.h"
#include "shell/app_context.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

// Vertex i of a recorded draw of model vertices.
inline ModelVertex DrawnVertex(const platform::RecordedDraw& draw, uint32_t i) {
    ModelVertex v;
    std::memcpy(&v, draw.vertices.data() + size_t(i) * sizeof v, sizeof v);
    return v;
}

// Resource is the model class, made with resource type `type`.
template <class Resource>
class ModelResourceTest : public ::testing::Test {
protected:
    ModelResourceTest(int32_t type, const char* default_file) : type_(type), default_file_(default_file) {}

    void SetUp() override {
        previous_ = g_app.p_device;
        g_app.p_device = &device_;
    }
    void TearDown() override { g_app.p_device = previous_; }

    // A resource named after a file holding `bytes`, with one reference, not yet loaded.
    std::unique_ptr<Resource> Load(const std::vector<uint8_t>& bytes, const char* file = nullptr) {
        if (!file) file = default_file_;
        dir_.Write(file, std::string(bytes.begin(), bytes.end()));
        auto r = std::make_unique<Resource>();
        r->SetName(dir_.File(file).c_str());
        r->i_type = type_;
        r->AddRef();
        return r;
    }

    LogCapture log_;
    TempDir dir_;
    platform::RecordingDevice device_;
    platform::Device* previous_ = nullptr;

private:
    int32_t type_;
    const char* default_file_;
};
