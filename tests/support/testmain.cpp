#include "app/wiring.h"
#include "core/application.h"
#include "tests/support/xdisplay.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

bool listingOnly(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) return true;
    return false;
}

} // namespace

// Widgets run offscreen unless a test run asks otherwise (ctest's discovery runs this too).
// A test program of what the user sees (VEK_TEST_XVFB=1) runs on a private X display instead.
int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("VEK_TEST_XVFB") && !listingOnly(argc, argv) && !xdisplay::start())
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || listingOnly(argc, argv))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    VekApplication app(argc, argv);
    wireWindows();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
