#pragma once
// A host with one GeoWorkspace and an active map window whose legend the tests
// fill, drive C: mapped to a temporary folder with symbol files in the old and
// the new symbol folder, an in-memory registry and a scripted user.
#include "platform/automation/Dispatch.h"
#include "platform/base/WinPath.h"
#include "platform/registry/Registry.h"
#include "platform/ui/User.h"
#include "services/GMUtilities.h"
#include "simhost/ComApplication.h"
#include "simhost/ComLegend.h"
#include "simhost/ComMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace sympath {

// Drive-C paths that resolve to FDir/Alt/Symbole and FDir/Neu/Symbole once SetUp has mapped the
// drive. The closing backslash lets tests append a file name directly.
inline constexpr char OldFolder[] = "C:\\Alt\\Symbole\\";
inline constexpr char NewFolder[] = "C:\\Neu\\Symbole\\";
inline constexpr char SymbolText[] = "FSM 1\n"
                                     "symbol Baum\n  circle 0 0.3 0.6\nend\n"
                                     "symbol Mast\n  disc 0 0 0.1\nend\n";

class SymPathFixture : public ::testing::Test {
protected:
    void SetUp() override {
        reg::UseMemoryRegistry();
        // The process id and the test name in the folder name keep parallel runs and successive
        // tests from sharing files.
        FDir = std::filesystem::temp_directory_path() /
               ("kvsympath-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        for (const char* folder : {"Alt/Symbole", "Neu/Symbole"}) {
            std::filesystem::create_directories(FDir / folder);
            std::ofstream(FDir / folder / "natur.fsm") << SymbolText;
        }
        // Mapped after the files exist, so every C: path the code under test opens already points
        // at real symbol files.
        kv::SetDriveFolder('C', FDir.string());
        App = ole::Make<sim::TApplication>();
        App->Document = ole::Make<sim::TGeoWorkspace>("Gemeinde", 31255);
        Map = App->Document->AddMapWindow("Karte 1");
    }
    void TearDown() override {
        // The map window goes before the application that created it. The drive is unmapped only
        // after both are released.
        Map.Reset();
        App.Reset();
        kv::ResetDriveFolders();
        std::error_code ec;
        // The error_code overload is used, so a folder that cannot be removed does not throw out
        // of TearDown.
        std::filesystem::remove_all(FDir, ec);
    }

    kv::TGMApplication GeoMedia() const { return kv::TGMApplication(App.Get()); }
    ole::Dispatch AppDisp() const { return ole::Dispatch(static_cast<ole::IDispatch*>(App.Get())); }
    sim::TMapView& View() const { return *Map->MapView; }
    void AddEntry(const ole::Dispatch& entry) { View().Legend->Entries->Add(entry.Object()); }
    static ole::Dispatch New(const char* progId) {
        return ole::Dispatch(sim::CreateHostObject(progId));
    }

    std::filesystem::path FDir;
    ole::ComPtr<sim::TApplication> App;
    ole::ComPtr<sim::TWindow> Map;
    ui::ScriptedUser User;
    // Declared after User because members are built in declaration order, so Scope never sees an
    // unbuilt User.
    ui::UserScope Scope{User};
};

} // namespace sympath
