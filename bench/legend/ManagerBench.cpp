// The legend manager window copying a whole named legend into the active map window's
// legend ("copy all"), driven through the scripted user: the source legend is chosen,
// every entry is answered in the new legend entry window with connection "DKM" and the
// suggested feature class, each copy made at a scale factor of 2 and inserted at the
// top. 10, 100, 400 and 1,000 record entries on the demo GeoWorkspace, host version 5.
#include "bench/legend/LegendDesk.h"
#include "legend/LMFormHaupt.h"
#include "legend/LMFormNeu.h"

#include <benchmark/benchmark.h>

namespace {

using namespace legendbench;

struct Office {
    ole::ComPtr<sim::TApplication> App;
    sim::TLegend* Target = nullptr;
    std::vector<ole::ComPtr<ole::IDispatch>> TargetBefore;
};

// The demo opened by a host of version 5, with a named legend "Quelle" of `entries`
// record entries (parcels and communities, the demo's own styles, alternating).
Office Open(int entries) {
    Office o;
    o.App = ole::Make<sim::TApplication>();
    o.App->Version = "05.01.00.00";
    o.App->OpenGeoWorkspace(DemoWorkspace());
    sim::TGeoWorkspace& doc = *o.App->Document;
    std::vector<ole::ComPtr<ole::IDispatch>> samples;
    for (const auto& item : doc.Legends->Items()) {
        auto* legend = sim::HostImpl<sim::TLegend>(item.Get());
        if (legend->Name != "Kataster") continue;
        for (const auto& e : legend->Entries->Items()) {
            const std::string title = ole::Dispatch(e).Get("Title").ToText();
            if (title == "DKM_GST" || title == "DKM_KAT_GEM") samples.push_back(e);
        }
    }
    doc.Legends->Add(sim::AsDispatch(RepeatedLegend("Quelle", samples, entries, doc)));
    o.Target = doc.ActiveWindow->MapView->Legend.Get();
    o.TargetBefore = o.Target->Entries->Items();
    return o;
}

void BM_CopyAllThroughWindow(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    Office o = Open(entries);
    Desk& d = TheDesk();
    for (auto _ : state) {
        state.PauseTiming();
        o.Target->Entries->Clear();
        for (const auto& e : o.TargetBefore) o.Target->Entries->Add(e);
        d.User.ClearLog();
        for (int i = 0; i < entries; ++i)
            d.User.OnModal("frmLMNeu", [](ui::Actor& a) {
                if (a.Get<ui::TComboBox>("cbConnection").Text() != "DKM")
                    a.Choose("cbConnection", "DKM");
                a.Click("btOK");
            });
        d.User.OnModal("frmLMHaupt", [](ui::Actor& a) {
            a.Choose("cbLegende", "Quelle");
            a.Click("btHinzuAlle");
        });
        auto form = ui::Make<kv::TfrmLMHaupt>(nullptr);
        form->FApplication1 = kv::TGMApplication(o.App.Get());
        state.ResumeTiming();
        form->ShowModal();
    }
    const int copied = o.Target->Entries->Count() - static_cast<int>(o.TargetBefore.size());
    if (copied != entries || d.User.Pending() != 0)
        state.SkipWithError(("copied " + std::to_string(copied) + " of " + std::to_string(entries) +
                             "; the user saw:\n" + d.User.LogText())
                                .c_str());
    state.counters["per entry"] = PerItem(state, entries);
}
BENCHMARK(BM_CopyAllThroughWindow)
    ->Arg(10)
    ->Arg(100)
    ->Arg(400)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond);

} // namespace
