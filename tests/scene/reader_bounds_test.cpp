// The model readers hold heap in proportion to their file, fed the inputs their fuzzers found
// hardest.
#include <gtest/gtest.h>

#include <vector>

#include "scene/kdl_file.h"
#include "scene/md2_file.h"
#include "support/log_capture.h"
#include "support/worst_input.h"

TEST(ReaderBounds, Md2Model) {
    LogCapture log;
    ExpectHeapWithinInputBound("md2", 16, 64 * 1024, [](const std::vector<uint8_t>& bytes) {
        Md2Model model;
        ParseMd2(bytes.data(), bytes.size(), "worst.md2", &model);
    });
}

TEST(ReaderBounds, KdlModel) {
    LogCapture log;
    ExpectHeapWithinInputBound("kdl", 16, 64 * 1024, [](const std::vector<uint8_t>& bytes) {
        CKDLData model;
        ParseKdl(bytes.data(), bytes.size(), "worst.kdl", &model);
    });
}
