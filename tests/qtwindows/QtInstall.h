#pragma once
// The add-ins' window fixtures on the Qt backend (offscreen platform).
#include "platform/ui/Forms.h"
#include "tests/platform/uiqt/QtFixture.h"

#include <memory>
#include <string>

namespace qtwindows {

inline ui::TForm* FormNamed(const std::string& name) {
    for (int i = 0; i < ui::Screen().FormCount(); ++i)
        if (ui::Screen().Forms(i)->Name() == name) return ui::Screen().Forms(i);
    return nullptr;
}

// A window fixture with the Qt backend installed around each test.
template <class Base> class QtWindowsTest : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        FBackend = std::make_unique<uiqt::BackendScope>(uiqt::Kind::Qt);
        // Installing made the person at the screen the user; the script acts here.
        ui::SetUser(&this->User);
    }
    void TearDown() override {
        ui::qt::SetHostMainWindow(nullptr, 0);
        FBackend.reset();
        ui::SetUser(&this->User);
        Base::TearDown();
    }

private:
    std::unique_ptr<uiqt::BackendScope> FBackend;
};

} // namespace qtwindows
