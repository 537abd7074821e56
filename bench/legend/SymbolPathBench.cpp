// The symbol path updater over the active map view's legend, driven whole through the
// path window (the scripted user types the folder and presses OK): 100, 1,000 and
// 4,000 entries, in the classic model of version 5 (symbol objects in styles) and in
// the generic model of version 6 ("Source" texts of style definitions). Each run
// re-points every reference, to the other of two folders holding the same files.
#include "bench/legend/LegendDesk.h"
#include "services/UpdateSymbolPath.h"
#include "simhost/ComLegend.h"
#include "simhost/ComMap.h"
#include "simhost/LegendModel.h"

#include <benchmark/benchmark.h>

namespace {

using namespace legendbench;

ole::Dispatch New(const char* progId) {
    return ole::Dispatch(sim::CreateHostObject(progId));
}

ole::Dispatch Symbol(const char* name) {
    return ole::Dispatch(sim::AsDispatch(sim::MakeSymbol(SymbolFile, name)));
}

ole::Dispatch PointSymbol(const char* name) {
    ole::Dispatch s = New("GeoMedia.PointSymbolStyle");
    s.Put("Size", 2.5);
    s.PutRef("Symbol", Symbol(name));
    return s;
}

ole::Dispatch PatternedArea(const char* name) {
    ole::Dispatch s = New("GeoMedia.PatternedAreaStyle");
    s.Put("SymbolSize", 3.0);
    s.PutRef("Symbol", Symbol(name));
    return s;
}

ole::Dispatch Any() {
    ole::Dispatch s = New("GeoMedia.AnyStyle");
    s.PutRef("PointStyle", PointSymbol("Grenzpunkt"));
    ole::Dispatch line = New("GeoMedia.PatternedLinearStyle");
    line.PutRef("SymbolStyle", PointSymbol("Mast"));
    s.PutRef("LinearStyle", line);
    s.PutRef("AreaStyle", PatternedArea("Baum"));
    s.PutRef("TextStyle", New("GeoMedia.TextStyle"));
    return s;
}

// The k-th entry of a generated legend: record entries with symbol-bearing styles of
// every kind, a range and a unique-value entry with four classes each.
ole::Dispatch ClassicEntry(int k) {
    auto record = [](ole::Dispatch style) {
        ole::Dispatch e = New("GeoMedia.RecordLegendEntry");
        e.PutRef("Style", style);
        return e;
    };
    switch (k % 5) {
    case 0: return record(PointSymbol("Baum"));
    case 1: return record(PatternedArea("Baum"));
    case 2: return record(Any());
    case 3: {
        ole::Dispatch e = New("GeoMedia.RangeLegendEntry");
        ole::Dispatch ranges = e.Get("Ranges");
        for (int i = 0; i < 4; ++i) {
            ole::Dispatch r = New("GeoMedia.Range");
            r.PutRef("Style", PatternedArea("Baum"));
            ranges.Call("Append", r);
        }
        return e;
    }
    default: {
        ole::Dispatch e = New("GeoMedia.UniqueValueLegendEntry");
        ole::Dispatch values = e.Get("UniqueValues");
        for (int i = 0; i < 4; ++i) {
            ole::Dispatch u = New("GeoMedia.UniqueValue");
            ole::Variant value = std::to_string(i);
            u.Call("_put_Value", ole::ByRef(value));
            u.PutRef("Style", i % 2 ? PointSymbol("Mast") : PatternedArea("Baum"));
            values.Call("Append", u);
        }
        return e;
    }
    }
}

struct Case {
    ole::ComPtr<sim::TApplication> App;
    ole::ComPtr<sim::TWindow> Map;
};

Case MakeCase(int entries, bool generic) {
    TheDesk();
    Case c;
    c.App = ole::Make<sim::TApplication>();
    c.App->Version = generic ? "06.01.00.01" : "05.01.00.00";
    c.App->Document = ole::Make<sim::TGeoWorkspace>("Gemeinde", 31255);
    c.Map = c.App->Document->AddMapWindow("Karte 1");
    auto& legend = *c.Map->MapView->Legend->Entries;
    for (int k = 0; k < entries; ++k) {
        ole::Dispatch e = ClassicEntry(k);
        legend.Add(generic ? sim::ToGenericEntry(e.Object().Get()) : e.Object());
    }
    return c;
}

void BM_UpdateSymbolPath(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    const bool generic = state.range(1) == 6;
    Case c = MakeCase(entries, generic);
    Desk& d = TheDesk();
    bool toOther = true;
    for (auto _ : state) {
        const char* folder = toOther ? OtherFolder : "C:\\Orvana\\Symbols\\";
        toOther = !toOther;
        d.User.OnModal("frmSelectPath", [folder](ui::Actor& a) {
            a.Type("edPath", folder);
            a.Click("btOK");
        });
        ui::Ptr<kv::TUpdateSymbolPath> updater = ui::Make<kv::TUpdateSymbolPath>(nullptr);
        updater->SetGeoMedia(kv::TGMApplication(c.App.Get()));
        updater->Execute();
        state.PauseTiming();
        d.User.ClearLog();
        state.ResumeTiming();
    }
    state.counters["per entry"] = PerItem(state, entries);
    state.SetLabel(generic ? "version 6, style definitions" : "version 5, symbol objects");
}
BENCHMARK(BM_UpdateSymbolPath)
    ->ArgsProduct({{100, 1000, 4000}, {5, 6}})
    ->Unit(benchmark::kMillisecond);

} // namespace
