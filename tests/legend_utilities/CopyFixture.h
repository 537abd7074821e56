#pragma once
// A target host that counts the objects it is asked to make, source objects made
// by a second host instance started by ProgID, drive C: mapped to a
// temporary folder with a symbol file in the default symbol folder, drive D: to an
// empty one, and a scripted user for the symbol-file dialog.
#include "host/Application.h"
#include "host/HostIds.h"
#include "legend/LegendUtilities.h"
#include "platform/automation/AutoObject.h"
#include "platform/automation/ComServer.h"
#include "platform/automation/SafeArray.h"
#include "platform/base/WinPath.h"
#include "platform/registry/Registry.h"
#include "platform/ui/User.h"
#include "simhost/ComApplication.h"
#include "simhost/ComLegend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>
#include <vector>

namespace copytest {

inline constexpr char SymbolText[] = "FSM 1\n"
                                     "symbol Baum\n  circle 0 0.3 0.6\nend\n"
                                     "symbol Mast\n  disc 0 0 0.1\nend\n";
inline constexpr char DefaultSymbols[] = "C:\\Orvana\\Symbols\\natur.fsm";
inline constexpr char MovedSymbols[] = "D:\\Alt\\natur.fsm"; // not there: missing

// A sequence of doubles as a safe array of variants, and back.
inline ole::Variant Doubles(std::initializer_list<double> values, std::int32_t lowerBound = 0) {
    auto array = ole::SafeArray::Variants(static_cast<std::int32_t>(values.size()), lowerBound);
    std::int32_t i = lowerBound;
    for (double v : values) array.Put(i++, v);
    return ole::Variant(array);
}

inline std::vector<double> DoublesOf(const ole::Variant& v) {
    std::vector<double> out;
    const ole::SafeArray& a = v.Array();
    for (std::int32_t i = a.LBound(); i <= a.UBound(); ++i) out.push_back(a.Get(i).ToDouble());
    return out;
}

// The add-in's host as the copier sees it: only object creation (id 25), passed on
// to a stand-in application and recorded.
class TCountingHost : public ole::AutoObject, public host::DGMApplication {
public:
    explicit TCountingHost(ole::ComPtr<sim::TApplication> app)
        : AutoObject(Table()), App(std::move(app)) {}
    ole::ComPtr<sim::TApplication> App;
    std::vector<std::string> Created;
    std::vector<ole::ComPtr<ole::IDispatch>> Objects;

    static const ole::MemberTable& Table() {
        static const ole::Members<TCountingHost> table{
            {.Name = "CreateService",
             .Id = 25,
             .Params = 1,
             .Call = [](TCountingHost& h, ole::Args& a) -> ole::Variant {
                 h.Created.push_back(a[0].ToText());
                 h.Objects.push_back(h.App->CreateService(a[0].ToText()));
                 return ole::Variant(h.Objects.back());
             }},
        };
        return table;
    }
    // True when `object` is one this host made.
    bool Made(const ole::Dispatch& object) const {
        for (const auto& o : Objects)
            if (o.Get() == object.Object().Get()) return true;
        return false;
    }

protected:
    void* FindInterface(const ole::Guid& iid) override {
        if (iid == host::DGMApplication::IID) return static_cast<host::DGMApplication*>(this);
        return AutoObject::FindInterface(iid);
    }
};

class CopyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("kvcopy-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir / "c" / "Orvana" / "Symbols");
        std::filesystem::create_directories(FDir / "d");
        std::filesystem::create_directories(FDir / "e" / "Gefunden");
        WriteSymbols("c/Orvana/Symbols/natur.fsm");
        kv::SetDriveFolder('C', (FDir / "c").string());
        kv::SetDriveFolder('D', (FDir / "d").string());
        kv::SetDriveFolder('E', (FDir / "e").string());
        TargetApp = ole::Make<sim::TApplication>();
        Target = ole::Make<TCountingHost>(TargetApp);
        reg::UseMemoryRegistry();
        sim::RegisterHostClasses();
        SourceHost = ole::CreateOleObject("GeoMedia.Application");
    }
    void TearDown() override {
        kv::ReleaseCopyContext();
        Target.Reset();
        TargetApp.Reset();
        SourceHost = ole::Dispatch();
        kv::ResetDriveFolders();
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }

    void WriteSymbols(const std::string& relative) const {
        std::filesystem::create_directories((FDir / relative).parent_path());
        std::ofstream(FDir / relative) << SymbolText;
    }
    kv::TGMApplication Host() const {
        return kv::TGMApplication(static_cast<host::DGMApplication*>(Target.Get()));
    }
    // An object of the source side.
    ole::Dispatch Source(const char* progId) const {
        return SourceHost.Call(host::AppDispId::CreateService, progId);
    }
    ole::Dispatch Symbol(const std::string& file, const char* name) const {
        return ole::Dispatch(sim::AsDispatch(sim::MakeSymbol(file, name)));
    }
    // A style copied inside a copy context of its own, as one entry's copy would.
    ole::Dispatch CopyInContext(const ole::Dispatch& style, double scale = 2.0) {
        kv::OpenCopyContext(Host(), scale);
        ole::Dispatch copy = kv::CopyStyle(style);
        kv::ReleaseCopyContext();
        return copy;
    }
    std::vector<ui::LogEntry> FileDialogs() const { return User.Entries(ui::LogKind::FileDialog); }

    std::filesystem::path FDir;
    ole::ComPtr<sim::TApplication> TargetApp;
    ole::Dispatch SourceHost; // the second instance
    ole::ComPtr<TCountingHost> Target;
    ui::ScriptedUser User;
    ui::UserScope Scope{User};
};

} // namespace copytest
