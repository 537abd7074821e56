// Every suite runs with the Austrian locale, so that decimal-comma faults show.
#include "platform/locale/Locale.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Leaks of system libraries that are not ours to mend: fontconfig keeps its caches for the
// life of the process (Qt's offscreen platform loads it for the window tests). Given here
// rather than through LSAN_OPTIONS, so every way of running a suite gets them.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    kv::SetUserLocale("de_AT.UTF-8");
    // Window tests never need a display.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
