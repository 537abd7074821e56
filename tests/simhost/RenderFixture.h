#pragma once
// The host fixture with a symbol file on drive C: ("C:\Orvana\Symbols\natur.fsm",
// symbols "Baum", a circle of the symbol's half size, and "Mast"), for the
// tests of the map and legend pictures.
#include "HostFixture.h"
#include "platform/base/WinPath.h"

#include <fstream>

namespace simtest {

class RenderFixture : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        std::filesystem::create_directories(FDir / "C" / "Orvana" / "Symbols");
        std::ofstream(FDir / "C" / "Orvana" / "Symbols" / "natur.fsm")
            << "FSM 1\nsymbol Baum\n  circle 0 0 1\nend\nsymbol Mast\n  disc 0 0 0.5\nend\n";
        kv::SetDriveFolder('C', (FDir / "C").string());
    }
    void TearDown() override {
        kv::ResetDriveFolders();
        HostFixture::TearDown();
    }
    sim::TLegend& Legend() { return *Map->MapView->Legend; }
};

} // namespace simtest
