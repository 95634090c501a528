#include "app/wiring.h"
#include "core/application.h"

#include <gtest/gtest.h>

// Widgets run offscreen unless a test run asks otherwise (ctest's discovery runs this too).
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    VekApplication app(argc, argv);
    wireWindows();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
