#pragma once
// What every legend benchmark works on: drive C: and D: mapped to folders under
// $KV_BENCH_DIR (default /tmp) holding the same symbol files, an in-memory registry
// with the host's classes, a target host (the one copies are made in), a second host
// instance started by ProgID, and a scripted user for the windows.
#include "bench/BenchData.h"
#include "demo/DemoGenerator.h"
#include "host/HostIds.h"
#include "platform/automation/ComServer.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/SafeArray.h"
#include "platform/base/WinPath.h"
#include "platform/registry/Registry.h"
#include "platform/ui/User.h"
#include "services/GMUtilities.h"
#include "simhost/ComApplication.h"
#include "simhost/ComLegend.h"
#include "simhost/LegendStore.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

namespace legendbench {

namespace fs = std::filesystem;

inline constexpr char SymbolText[] = "FSM 1\n"
                                     "symbol Baum\n  circle 0 0.3 0.6\n  line 0 -0.3 0 -1\nend\n"
                                     "symbol Mast\n  disc 0 0 0.1\nend\n"
                                     "symbol Grenzpunkt\n  circle 0 0 0.8\n  disc 0 0 0.25\nend\n";
inline constexpr char SymbolFile[] = "C:\\Orvana\\Symbols\\natur.fsm";
inline constexpr char OtherFolder[] = "D:\\Symbole\\";

// Where a style's objects come from: the target host itself or the second instance.
enum Side { SameHost = 0, SecondHost = 1 };
inline const char* SideName(int side) {
    return side == SameHost ? "same host" : "second host";
}

struct Desk {
    fs::path Dir;
    ole::ComPtr<sim::TApplication> Target;
    ole::Dispatch Second; // "GeoMedia.Application", started by ProgID
    ui::ScriptedUser User;

    kv::TGMApplication Host() const { return kv::TGMApplication(Target.Get()); }
    ole::Dispatch New(int side, const std::string& progId) const {
        if (side == SameHost) return ole::Dispatch(Target->CreateService(progId));
        return Second.Call(host::AppDispId::CreateService, progId);
    }
    // A symbol of the standard symbol file, loaded by the side's own service.
    ole::Dispatch Symbol(int side, const char* name) const {
        ole::Dispatch service = New(side, "GeoMedia.SymbolFileService");
        service.Call("Load", SymbolFile);
        return service.Call("GetSymbol", name);
    }
};

inline Desk& TheDesk() {
    static Desk* desk = [] {
        auto* d = new Desk; // lives as long as the program: host objects outlive main's locals
        d->Dir = kvbench::BenchDir("kvbench-legend");
        for (const char* folder : {"c/Orvana/Symbols", "d/Symbole"}) {
            fs::create_directories(d->Dir / folder);
            std::ofstream(d->Dir / folder / "natur.fsm") << SymbolText;
        }
        kv::SetDriveFolder('C', (d->Dir / "c").string());
        kv::SetDriveFolder('D', (d->Dir / "d").string());
        static ui::UserScope scope(d->User);
        reg::UseMemoryRegistry();
        sim::RegisterHostClasses();
        d->Target = ole::Make<sim::TApplication>();
        d->Second = ole::CreateOleObject("GeoMedia.Application");
        return d;
    }();
    return *desk;
}

// The demo GeoWorkspace (generated once into <Dir>/demo), its file.
inline fs::path DemoDir() {
    return TheDesk().Dir / "demo";
}
inline std::string DemoWorkspace() {
    const fs::path file = DemoDir() / "demo.gws";
    if (!fs::exists(file)) {
        demo::Options o;
        o.OutDir = DemoDir().string();
        demo::Generate(o);
    }
    return file.string();
}

// A legend named `name` of `count` entries: copies of `samples`, over and over, read
// back from their stored form as a GeoWorkspace file would give them (bound to the
// queries of `doc`).
inline ole::ComPtr<sim::TLegend>
RepeatedLegend(const std::string& name, const std::vector<ole::ComPtr<ole::IDispatch>>& samples,
               int count, const sim::TGeoWorkspace& doc) {
    const std::string json = sim::EntriesToJson(samples);
    auto legend = ole::Make<sim::TLegend>();
    legend->Name = name;
    while (legend->Entries->Count() < count)
        for (auto& e : sim::EntriesFromJson(json, "samples", &doc))
            if (legend->Entries->Count() < count) legend->Entries->Add(e);
    return legend;
}

// Time per item when each iteration handles `items` of them.
inline benchmark::Counter PerItem(const benchmark::State& state, int items) {
    return benchmark::Counter(static_cast<double>(state.iterations()) * items,
                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

inline ole::Variant Doubles(std::initializer_list<double> values) {
    auto a = ole::SafeArray::Variants(static_cast<std::int32_t>(values.size()));
    std::int32_t i = 0;
    for (double v : values) a.Put(i++, v);
    return ole::Variant(std::move(a));
}

} // namespace legendbench
