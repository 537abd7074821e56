#pragma once
// The legend manager's windows on a stand-in host: the search fixtures' warehouse
// ("Kataster": DKM_KAT_GEM, DKM_GST, WIDMUNG, GWR_ADRESSEN, AZ) as the host's one
// connection, the map window "Karte 1" (active) whose legend is the target, named
// legends added per test, a "Queries" folder, and the person at the screen.
//
//     OpenWindow([&](ui::Actor& a) { a.Choose("cbLegende", "L1"); a.Click("btHinzuAlle"); });
#include "host/HostIds.h"
#include "legend/LMFormHaupt.h"
#include "legend/LMFormNeu.h"
#include "platform/automation/Font.h"
#include "simhost/ComLegend.h"
#include "tests/search/SearchFixture.h"

#include <string>
#include <vector>

namespace legendtest {

inline ole::Dispatch NewHost(const std::string& progId) {
    return ole::Dispatch(sim::CreateHostObject(progId));
}

// A record entry titled `title` with an area style.
inline ole::Dispatch RecordEntry(const std::string& title) {
    ole::Dispatch e = NewHost("GeoMedia.RecordLegendEntry");
    e.Put("Title", title);
    ole::Dispatch style = NewHost("GeoMedia.AreaStyle");
    style.Put("ForeColor", 0x00C0FF);
    e.PutRef("Style", style);
    return e;
}

inline std::vector<std::string> Titles(const sim::TLegend& legend) {
    std::vector<std::string> out;
    for (const auto& e : legend.Entries->Items())
        out.push_back(ole::Dispatch(e).Get("Title").ToText());
    return out;
}

inline std::vector<std::string> Items(const ui::TStrings& list) {
    return list.Items();
}

// What the person does in the new legend entry window (empty: keep the suggestion).
struct EntryAnswer {
    std::string Connection = {};
    std::string Feature = {};
    std::string Field = {};
    std::string Title = {};
    bool Abort = false;
};

class LegendFixture : public searchtest::SearchFixture {
protected:
    void SetUp() override {
        SearchFixture::SetUp();
        Kataster = AddWarehouse("Kataster");
        auto w = Kataster->Warehouse();
        ole::ComPtr<sim::TQueryFolder> queries = App->Document->AddQueryFolder("Queries");
        queries->AddQuery(
            ole::Make<sim::TQuery>("Alle Parzellen", [w] { return w->OpenTable("DKM_GST"); }));
        queries->AddQuery(ole::Make<sim::TQuery>("Akten", [w] { return w->OpenTable("AZ"); }));
        App->Document->AddQueryFolder("Features");
    }

    sim::TLegend& Target() const { return *Map->MapView->Legend; }
    // A named legend of the GeoWorkspace with the given entries.
    ole::ComPtr<sim::TLegend> AddLegend(const std::string& name,
                                        const std::vector<ole::Dispatch>& entries) {
        auto legend = ole::Make<sim::TLegend>();
        legend->Name = name;
        for (const ole::Dispatch& e : entries) legend->Entries->Add(e.Object());
        App->Document->Legends->Add(sim::AsDispatch(legend));
        return legend;
    }

    // Opens the window as the add-in object does and lets `script` act on it.
    void OpenWindow(ui::ScriptedUser::Script script) {
        auto form = ui::Make<kv::TfrmLMHaupt>(nullptr);
        form->FApplication1 = GeoMedia();
        User.OnModal("frmLMHaupt", [&](ui::Actor& a) {
            Window = &static_cast<kv::TfrmLMHaupt&>(a.Form());
            script(a);
        });
        form->ShowModal();
        Window = nullptr;
    }

    // The person's answer in the new legend entry window for the next entry: the
    // suggested choices, except for what is given; `Seen` records the source titles.
    void Answer(EntryAnswer answer = EntryAnswer()) {
        User.OnModal("frmLMNeu", [this, answer](ui::Actor& a) {
            auto& neu = static_cast<kv::TfrmLMNeu&>(a.Form());
            Seen.push_back(neu.edTitleQ->Text());
            if (answer.Abort) {
                a.Click("BitBtn2");
                return;
            }
            if (!answer.Connection.empty()) a.Choose("cbConnection", answer.Connection);
            if (!answer.Feature.empty()) a.Choose("cbFeature", answer.Feature);
            if (!answer.Field.empty()) a.Choose("cbField", answer.Field);
            if (!answer.Title.empty()) a.Type("edTitle", answer.Title);
            a.Click("btOK");
        });
    }

    std::vector<std::string> MessageTextsOnly() const {
        std::vector<std::string> out;
        for (const ui::LogEntry& e : User.Messages()) out.push_back(e.Text);
        return out;
    }

    ole::ComPtr<sim::TConnection> Kataster;
    kv::TfrmLMHaupt* Window = nullptr; // while it is open
    std::vector<std::string> Seen;
};

} // namespace legendtest
