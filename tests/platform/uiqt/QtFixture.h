#pragma once
// The two backends of the window toolkit side by side: a test runs headless, or with the
// Qt backend on the offscreen platform, where the scripted user's actions arrive at the
// peers as real widget events.
#include "platform/ui/Backend.h"
#include "platform/ui/Ui.h"
#include "platform/ui/qt/QtBackend.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace uiqt {

enum class Kind { Headless, Qt };

inline std::string KindName(Kind k) {
    return k == Kind::Qt ? "Qt" : "Headless";
}

// Installs the chosen backend for one test and puts the headless toolkit back after it.
class BackendScope {
public:
    explicit BackendScope(Kind kind) {
        if (kind != Kind::Qt) return;
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "kvtest";
        static char* argv[] = {name, nullptr};
        ui::qt::InstallBackend(argc, argv);
    }
    ~BackendScope() { ui::qt::UninstallBackend(); }
    BackendScope(const BackendScope&) = delete;
    BackendScope& operator=(const BackendScope&) = delete;
};

} // namespace uiqt
