// The legend manager window through the person at the screen: the source lists,
// the copy loops and the copy of one entry into the active map window's legend.
#include "LegendFixture.h"

#include "platform/locale/Locale.h"
#include "simhost/ComWorkspaceFile.h"
#include "simhost/LegendStore.h"
#include "simhost/data/WorkspaceFile.h"

#include <gtest/gtest.h>

using namespace legendtest;

namespace {

using Strings = std::vector<std::string>;

class LMFormHauptTest : public LegendFixture {};

// The legend combo lists map windows first, then named legends, then the master legend. The list
// box below it shows the entries of whichever item is chosen.
TEST_F(LMFormHauptTest, LegendListOfMapWindowsNamedLegendsAndMasterLegend) {
    // The data window never shows up in cbLegende, so only map windows count as legend sources
    // there.
    App->Document->AddDataWindow("Daten");
    App->Document->AddMapWindow("Karte 2")->MapView->Legend->Entries->Add(
        RecordEntry("Zwei").Object());
    // Map is the fixture's "Karte 1". Because it is the active window, its legend is the copy
    // target that lbLeZiel shows.
    App->Document->ActiveWindow = Map;
    AddLegend("L1", {RecordEntry("Eins")});
    AddLegend("L2", {RecordEntry("A"), RecordEntry("B")});
    App->Document->MasterLegend->Entries->Add(RecordEntry("Meister").Object());
    Target().Entries->Add(RecordEntry("Bestand").Object());

    OpenWindow([&](ui::Actor& a) {
        auto& w = *Window;
        EXPECT_EQ(Items(w.cbGeoWorkspace->Items()), Strings{"Gemeinde"}); // version 06: no browsing
        EXPECT_EQ(w.edGeoworkspace->Text(), "Gemeinde");
        EXPECT_EQ(w.edMapView->Text(), "Karte 1");
        EXPECT_EQ(Items(w.lbLeZiel->Items()), Strings{"Bestand"});
        EXPECT_EQ(Items(w.cbLegende->Items()),
                  (Strings{"Karte 1", "Karte 2", "L1", "L2", "Master Legende"}));
        // These values match list positions: "Karte 2", the last map window, sits at index 1, and
        // "L2", the last named legend, sits at index 3.
        EXPECT_EQ(w.FOffsetNamed, 1);
        EXPECT_EQ(w.FOffsetMaster, 3);
        EXPECT_EQ(w.edScalefactor->Text(), "1");
        // No target entry is selected yet, so removing is off.
        EXPECT_FALSE(w.btRemoveEntries->Enabled());
        // Sized around the Close button at the bottom right.
        EXPECT_EQ(w.ClientWidth(), w.btOK->Left() + w.btOK->Width() + 8);
        EXPECT_EQ(w.ClientHeight(), w.btOK->Top() + w.btOK->Height() + 6);
        // The first legend is chosen: the target's own entries.
        EXPECT_EQ(Items(w.lbLeQuelle->Items()), Strings{"Bestand"});
        // The source list has one entry, which enables copy-all. Copy-one stays off until an entry
        // in that list is selected.
        EXPECT_TRUE(w.btHinzuAlle->Enabled());
        EXPECT_FALSE(w.btHinzuEins->Enabled());

        // The legends are chosen out of list order, so the source list must follow the chosen item
        // itself and not the item next to the previous choice.
        const struct {
            const char* Legend;
            Strings Entries;
        } cases[] = {
            {"L2", {"A", "B"}},
            {"Master Legende", {"Meister"}},
            {"Karte 2", {"Zwei"}},
            {"L1", {"Eins"}},
        };
        for (const auto& c : cases) {
            a.Choose("cbLegende", c.Legend);
            EXPECT_EQ(Items(w.lbLeQuelle->Items()), c.Entries) << c.Legend;
        }
        // Selecting any source entry is enough to enable copying one entry.
        a.Select("lbLeQuelle", {0});
        EXPECT_TRUE(w.btHinzuEins->Enabled());

        // A typed name that is no legend lists nothing.
        a.Type("cbLegende", "L3");
        // The unknown name is dropped from the combo's text, and both copy buttons turn off
        // together with the empty list.
        EXPECT_EQ(w.cbLegende->Text(), "");
        EXPECT_TRUE(w.lbLeQuelle->Items().Items().empty());
        EXPECT_FALSE(w.btHinzuAlle->Enabled());
        EXPECT_FALSE(w.btHinzuEins->Enabled());
    });
    // No message box may appear anywhere in the walk above.
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
}

// Only a host version whose leading number is below six gets the extra "Browse..." item. Text
// without a leading number, including an empty version, counts as a current host.
TEST_F(LMFormHauptTest, BrowsingIsOfferedBelowVersionSix) {
    const struct {
        const char* Version;
        Strings Items;
    } cases[] = {
        {"05.00.00.12", {"Gemeinde", "Browse..."}},
        {"06.01.00.01", {"Gemeinde"}},
        {"10.00", {"Gemeinde"}},
        {"V6", {"Gemeinde"}}, // no number: a current host
        {"", {"Gemeinde"}},
    };
    // The window is opened once per version, so each case starts from a freshly built combo.
    for (const auto& c : cases) {
        App->Version = c.Version;
        OpenWindow([&](ui::Actor&) {
            EXPECT_EQ(Items(Window->cbGeoWorkspace->Items()), c.Items) << c.Version;
            // Without added windows or legends, the legend combo holds just the fixture's map
            // window and the master legend.
            EXPECT_EQ(Window->cbLegende->Items().Count(), 2) << c.Version;
        });
    }
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
}

// A GeoWorkspace file of a neighbouring community for the second host instance.
class BrowseTest : public LMFormHauptTest {
protected:
    // The base SetUp must run first so App exists. Registering the host classes and installing the
    // file loader lets "Browse..." start a second host instance that reads the files written
    // below. The version below six makes "Browse..." appear in the combo.
    void SetUp() override {
        LMFormHauptTest::SetUp();
        sim::RegisterHostClasses();
        sim::SetGeoWorkspaceLoader(sim::FileGeoWorkspaceLoader());
        App->Version = "05.00.00.12";
    }
    // Writes a GeoWorkspace named "Nachbargemeinde" whose one connection points at the fixture's
    // Kataster warehouse. With withLegends it gets an active map window "Übersicht" and a named
    // legend "Bestand" holding one DKM_GST entry. Without it, there is only a data window and so
    // no legend source at all. Returns the full path.
    std::string WriteNeighbour(const std::string& file, bool withLegends) {
        sim::Workspace ws;
        ws.Name = "Nachbargemeinde";
        ws.CoordinateSystem = searchtest::GkM31;
        sim::ConnectionDef c;
        c.Name = "Kataster";
        c.Path = Kataster->Warehouse()->Path();
        ws.Connections.push_back(c);
        sim::WindowDef window;
        window.Type = withLegends ? sim::kMapWindow : sim::kDataWindow;
        window.Caption = "Übersicht";
        window.Active = true;
        ws.Windows.push_back(window);
        std::string path = (FDir / file).string();
        sim::SaveWorkspace(ws, path);
        // The named legend is added in a second pass: the saved file is loaded as a document, the
        // legend is appended, and the legend world is saved back to the same path.
        if (withLegends) {
            auto doc = sim::LoadGeoWorkspaceFile(path);
            auto legend = ole::Make<sim::TLegend>();
            legend->Name = "Bestand";
            legend->Entries->Add(RecordEntry("DKM_GST").Object());
            doc->Legends->Add(sim::AsDispatch(legend));
            sim::SaveLegendWorld(*doc, path);
        }
        return path;
    }
};

// The file-dialog answers are consumed in order by the four "Browse..." choices below: the
// neighbour file, the empty file, a cancel and a file that does not exist. The single Answer() is
// the reply for the one copy made by copy-all.
TEST_F(BrowseTest, ABrowsedGeoWorkspaceIsReadInASecondHostThatClosesWithTheWindow) {
    const std::string first = WriteNeighbour("nachbar.gws", true);
    const std::string empty = WriteNeighbour("leer.gws", false);
    ole::ComPtr<host::DGMApplication> second, third;
    User.ChooseFile(first);
    User.ChooseFile(empty);
    User.CancelFile();
    User.ChooseFile((FDir / "fehlt.gws").string());
    Answer();
    OpenWindow([&](ui::Actor& a) {
        auto& w = *Window;
        a.Choose("cbGeoWorkspace", "Browse...");
        // FApplication2 holds the second host instance that the browse created.
        second = w.FApplication2;
        ASSERT_TRUE(second);
        // The browsed file's name goes just before "Browse..." and becomes the combo's text.
        EXPECT_EQ(Items(w.cbGeoWorkspace->Items()),
                  (Strings{"Gemeinde", "nachbar.gws", "Browse..."}));
        EXPECT_EQ(w.cbGeoWorkspace->Text(), "nachbar.gws");
        // No master legend of another GeoWorkspace.
        EXPECT_EQ(Items(w.cbLegende->Items()), (Strings{"Übersicht", "Bestand"}));
        a.Choose("cbLegende", "Bestand");
        EXPECT_EQ(Items(w.lbLeQuelle->Items()), Strings{"DKM_GST"});
        // The entry of the other GeoWorkspace is copied into the own one.
        a.Click("btHinzuAlle");
        // Target() still refers to the own host's active map legend, so the copy crosses from the
        // second instance into the first.
        EXPECT_EQ(Titles(Target()), Strings{"DKM_GST"});

        // A GeoWorkspace with neither map windows nor named legends lists nothing.
        a.Choose("cbGeoWorkspace", "Browse...");
        // Each browse replaces FApplication2 with a new instance, which is why second and third
        // are kept apart.
        third = w.FApplication2;
        EXPECT_EQ(Items(w.cbGeoWorkspace->Items()), (Strings{"Gemeinde", "leer.gws", "Browse..."}));
        EXPECT_TRUE(w.cbLegende->Items().Items().empty());
        EXPECT_TRUE(w.lbLeQuelle->Items().Items().empty());
        EXPECT_FALSE(w.btHinzuAlle->Enabled());
        EXPECT_FALSE(w.btHinzuEins->Enabled());

        // Cancelling the dialog goes back to the own GeoWorkspace.
        a.Choose("cbGeoWorkspace", "Browse...");
        // After the cancel, the legend combo shows the own GeoWorkspace's two sources again:
        // "Karte 1" and "Master Legende".
        EXPECT_EQ(w.cbGeoWorkspace->Text(), "Gemeinde");
        EXPECT_EQ(w.cbLegende->Items().Count(), 2);

        // A file that cannot be opened: the own GeoWorkspace, no message, browsing again possible.
        a.Choose("cbGeoWorkspace", "Browse...");
        EXPECT_EQ(w.cbGeoWorkspace->Text(), "Gemeinde");
        // The failed open also drops the earlier browsed name from the list, leaving only the own
        // entry and "Browse...".
        EXPECT_EQ(Items(w.cbGeoWorkspace->Items()), (Strings{"Gemeinde", "Browse..."}));
        EXPECT_FALSE(w.FApplication2);
        EXPECT_EQ(Items(w.cbLegende->Items()), (Strings{"Karte 1", "Master Legende"}));
    });
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
    // Browsing again releases the earlier instance without closing it.
    EXPECT_FALSE(sim::HostImpl<sim::TApplication>(second.Get())->QuitCalled);
    // The instance replaced by the failed open was not quit either.
    EXPECT_FALSE(sim::HostImpl<sim::TApplication>(third.Get())->QuitCalled);
    // Every queued file answer and reply has been used up.
    EXPECT_EQ(User.Pending(), 0);
}

// Unlike replaced instances, the instance still held when the window closes is told to quit.
TEST_F(BrowseTest, TheSecondHostClosesWhenTheWindowCloses) {
    User.ChooseFile(WriteNeighbour("nachbar.gws", true));
    ole::ComPtr<host::DGMApplication> second;
    OpenWindow([&](ui::Actor& a) {
        a.Choose("cbGeoWorkspace", "Browse...");
        second = Window->FApplication2;
    });
    ASSERT_TRUE(second);
    EXPECT_TRUE(sim::HostImpl<sim::TApplication>(second.Get())->QuitCalled);
}

// Copy-all asks about the source entries from last to first, and each copy is inserted at the top
// of the target. GWR_ADRESSEN gives [GWR, Bestand], then WIDMUNG gives [WIDMUNG, GWR, Bestand],
// then DKM_GST gives [DKM_GST, WIDMUNG, GWR, Bestand]. The result keeps the source order above the
// existing entry.
TEST_F(LMFormHauptTest, CopyAllKeepsTheSourceOrderAtTheTopOfTheTarget) {
    AddLegend("L1", {RecordEntry("DKM_GST"), RecordEntry("WIDMUNG"), RecordEntry("GWR_ADRESSEN")});
    Target().Entries->Add(RecordEntry("Bestand").Object());
    // One reply per source entry, since each copy opens the dialog once.
    for (int i = 0; i < 3; ++i) Answer();
    OpenWindow([&](ui::Actor& a) {
        a.Choose("cbLegende", "L1");
        a.Click("btHinzuAlle");
        // The target list box only appends each copied title in the order the copies ran. It is
        // not re-read from the legend.
        EXPECT_EQ(Items(Window->lbLeZiel->Items()),
                  (Strings{"Bestand", "GWR_ADRESSEN", "WIDMUNG", "DKM_GST"}));
        // The window is enabled again once the loop ends.
        EXPECT_TRUE(Window->Enabled());
    });
    EXPECT_EQ(Seen, (Strings{"GWR_ADRESSEN", "WIDMUNG", "DKM_GST"}));
    EXPECT_EQ(Titles(Target()), (Strings{"DKM_GST", "WIDMUNG", "GWR_ADRESSEN", "Bestand"}));
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();

    // Each copy is bound to its feature class, loaded, and the legend and map view refreshed.
    auto* copy = sim::HostImpl<sim::TEntryCommon>(Target().Entries->At(1).Get());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->LoadDataCalls, 1);
    ole::Dispatch entry(Target().Entries->At(1));
    EXPECT_EQ(entry.Get("GeometryFieldName").ToText(), "Geometry");
    EXPECT_FALSE(entry.Get("RecordSet").IsNothing());
    // One legend refresh and one map view refresh per copied entry: three in all.
    EXPECT_EQ(Target().UpdateCount, 3);
    EXPECT_EQ(View().UpdateCount, 3);
    // A successful run leaves the status text empty, and the busy state was used at least once
    // along the way.
    EXPECT_EQ(App->StatusText, "");
    EXPECT_GT(App->BusyCalls, 0);
}

// The first legend, which is the target's own, stays chosen, so source and target are the same
// legend. Indices 1 and 3 are B and D. D is copied first and B second, each at the top, which
// leaves "Kopie B" above "Kopie D".
TEST_F(LMFormHauptTest, CopySelectedWithinTheTargetLegendWalksFromTheLastToTheFirst) {
    for (const char* t : {"A", "B", "C", "D", "E"}) Target().Entries->Add(RecordEntry(t).Object());
    // Each reply sets the feature class and title for one copy, in the order the dialogs come up.
    Answer({.Feature = "DKM_GST", .Title = "Kopie D"});
    Answer({.Feature = "DKM_GST", .Title = "Kopie B"});
    OpenWindow([&](ui::Actor& a) {
        a.Select("lbLeQuelle", {1, 3});
        a.Click("btHinzuEins");
        auto& list = *Window->lbLeQuelle;
        EXPECT_EQ(list.SelCount(), 0);
        EXPECT_TRUE(Window->btHinzuEins->Enabled()); // until the selection changes
        // The target list box appends the source titles D and B, not the titles given in the
        // replies.
        EXPECT_EQ(Items(Window->lbLeZiel->Items()), (Strings{"A", "B", "C", "D", "E", "D", "B"}));
    });
    EXPECT_EQ(Seen, (Strings{"D", "B"}));
    EXPECT_EQ(Titles(Target()), (Strings{"Kopie B", "Kopie D", "A", "B", "C", "D", "E"}));
}

// The loop visits only the three entries present at the start, C, B, A, even though copies grow
// the legend. The aborted reply for B inserts nothing, and the loop still goes on to A.
TEST_F(LMFormHauptTest, CopyAllWithinTheTargetLegendAndAnAbortedEntry) {
    for (const char* t : {"A", "B", "C"}) Target().Entries->Add(RecordEntry(t).Object());
    Answer({.Feature = "DKM_GST", .Title = "Kopie C"});
    Answer({.Abort = true});
    Answer({.Feature = "DKM_GST", .Title = "Kopie A"});
    OpenWindow([&](ui::Actor& a) { a.Click("btHinzuAlle"); });
    EXPECT_EQ(Seen, (Strings{"C", "B", "A"}));
    EXPECT_EQ(Titles(Target()), (Strings{"Kopie A", "Kopie C", "A", "B", "C"}));
}

// The attribute field is shown only for range, unique-value and thematic entries. Each of those
// titles loses its " by …", " nach …" or " über …" tail in the feature name, so all three become
// "WIDMUNG".
TEST_F(LMFormHauptTest, TheAttributeFieldFollowsTheKindOfTheSourceEntry) {
    ole::Dispatch range = NewHost("GeoMedia.RangeLegendEntry");
    range.Put("Title", "WIDMUNG by FLAECHE");
    range.Put("AttributeFieldName", "FLAECHE");
    ole::Dispatch unique = NewHost("GeoMedia.UniqueValueLegendEntry");
    unique.Put("Title", "WIDMUNG nach Bezeichnung");
    unique.Put("AttributeFieldName", "bez_lang");
    ole::Dispatch raster = NewHost("GeoMedia.RasterLegendEntry");
    raster.Put("Title", "Orthofoto");
    auto standard = ole::Make<sim::TLegendEntry>();
    standard->SetValue("Title", "DKM_GST");
    auto thematic = ole::Make<sim::TLegendEntry>();
    thematic->SetValue("Title", "WIDMUNG über KG");
    // This property makes a plain TLegendEntry count as a thematic one.
    thematic->PropertySet->Set("LegendEntryType", "Unique Value Thematic");
    thematic->PropertySet->Set("Thematic Attribute Field", "NUMMER");
    // The second Set replaces the first, so "KG" is the value expected below.
    thematic->PropertySet->Set("Thematic Attribute Field", "KG");

    const struct {
        ole::Dispatch Entry;
        bool Shown;
        const char* FeatureName;
        const char* FieldName;
        const char* Field; // preselected
    } cases[] = {
        {RecordEntry("DKM_GST"), false, "DKM_GST", "", ""},
        {raster, false, "Orthofoto", "", ""},
        {ole::Dispatch(sim::AsDispatch(standard)), false, "DKM_GST", "", ""},
        {range, true, "WIDMUNG", "FLAECHE", "FLAECHE"},
        {unique, true, "WIDMUNG", "bez_lang", "BEZ_LANG"},
        {ole::Dispatch(sim::AsDispatch(thematic)), true, "WIDMUNG", "KG", "KG"},
    };
    for (const auto& c : cases) {
        // Clearing the legend each round leaves the case entry as the only source for copy-all.
        Target().Entries->Clear();
        Target().Entries->Add(c.Entry.Object());
        User.OnModal("frmLMNeu", [&](ui::Actor& a) {
            auto& neu = static_cast<kv::TfrmLMNeu&>(a.Form());
            EXPECT_EQ(neu.FieldVisible(), c.Shown) << c.FeatureName;
            EXPECT_EQ(neu.stField->Visible(), c.Shown);
            EXPECT_EQ(neu.FFeatureNameQ, c.FeatureName);
            EXPECT_EQ(neu.FFieldNameQ, c.FieldName);
            // For the unique-value entry, the combo's preselected text is "BEZ_LANG" in upper
            // case, while FFieldNameQ keeps "bez_lang".
            EXPECT_EQ(neu.cbField->Text(), c.Field);
            EXPECT_EQ(neu.GeometryTypes(), 39);
            a.Click("BitBtn2");
        });
        OpenWindow([&](ui::Actor& a) { a.Click("btHinzuAlle"); });
        // Leaving the dialog through BitBtn2 inserts nothing, so the count stays at one.
        EXPECT_EQ(Target().Entries->Count(), 1);
    }
    // Every modal handler registered in the loop ran exactly once.
    EXPECT_EQ(User.Pending(), 0);
}

TEST_F(LMFormHauptTest, FailuresOfOneCopyAreReportedAndTheLoopGoesOn) {
    for (const char* t : {"DKM_GST", "WIDMUNG"}) Target().Entries->Add(RecordEntry(t).Object());
    // The exact conversion message is taken from StrToFloat itself, so the expected message text
    // below matches it whatever the wording.
    std::string conversion;
    try {
        kv::StrToFloat("zwei");
    } catch (const std::exception& e) {
        conversion = e.what();
    }
    Answer();
    Answer();
    OpenWindow([&](ui::Actor& a) {
        // The unparsable scale factor makes each of the two copies fail on its own.
        Window->edScalefactor->SetText("zwei"); // as a pasted text stands before the check
        a.Click("btHinzuAlle");
        // Copies that failed are not listed.
        EXPECT_EQ(Items(Window->lbLeZiel->Items()), (Strings{"DKM_GST", "WIDMUNG"}));
    });
    // One message per failed entry, both with the same cause, shows the loop carried on after the
    // first failure.
    EXPECT_EQ(MessageTextsOnly(), (Strings{"Cannot copy the LegendEntry!:\r" + conversion,
                                           "Cannot copy the LegendEntry!:\r" + conversion}));
    EXPECT_EQ(User.Messages()[0].Icon, ui::MessageIcon::Information);
    EXPECT_EQ(User.Messages()[0].Buttons, std::vector<ui::TModalResult>{ui::mrOk});
    EXPECT_EQ(Titles(Target()), (Strings{"DKM_GST", "WIDMUNG"}));
    // The status text of the interrupted copy stays.
    EXPECT_EQ(App->StatusText, "create LegendEntry for DKM_GST");
}

// CreateLegendEntry is called directly with FLegendEntryQ set to a new host object of the given
// ProgID. It returns false for each case and reports one message carrying the cause.
TEST_F(LMFormHauptTest, ACopyThatFailsIsReportedWithItsCauseAndInsertsNothing) {
    Target().Entries->Add(RecordEntry("DKM_GST").Object());
    const struct {
        const char* Connection;
        const char* Feature;
        const char* Scale;
        const char* Source; // ProgID of the source entry
        bool WithMapWindow;
        const char* Cause;
    } cases[] = {
        {"Nirgends", "DKM_GST", "1", "GeoMedia.RecordLegendEntry", true,
         "connection 'Nirgends' not found"},
        {"Queries", "Fehlt", "1", "GeoMedia.RecordLegendEntry", true, "query 'Fehlt' not found"},
        {"Kataster", "DKM_GST", "1", "GeoMedia.AreaStyle", true,
         "legend entries of the kind 'AreaStyle' cannot be copied"},
        {"Kataster", "DKM_GST", "1", "GeoMedia.RecordLegendEntry", false, "Kein MapWindow aktiv!"},
    };
    OpenWindow([&](ui::Actor&) {
        for (const auto& c : cases) {
            // Clearing the log before each case leaves exactly one message to check.
            User.ClearLog();
            Window->edScalefactor->SetText(c.Scale);
            Window->FLegendEntryQ = NewHost(c.Source);
            // The last case has no active map window, which gives the German "no MapWindow" cause.
            App->Document->ActiveWindow = c.WithMapWindow ? Map : nullptr;
            std::string geometryField;
            EXPECT_FALSE(
                Window->CreateLegendEntry(c.Connection, c.Feature, geometryField, "", "X"));
            EXPECT_EQ(MessageTextsOnly(),
                      Strings{std::string("Cannot copy the LegendEntry!:\r") + c.Cause});
        }
    });
    // None of the failed calls touched the target legend.
    EXPECT_EQ(Titles(Target()), Strings{"DKM_GST"});
}

// Without an active map window, the map view field and target list are empty, but the sources are
// still offered. The one queued reply is for the single copy attempted.
TEST_F(LMFormHauptTest, WithoutAnActiveMapWindowTheSourcesAreListedAndCopiesReportIt) {
    AddLegend("L1", {RecordEntry("DKM_GST")});
    App->Document->ActiveWindow = nullptr;
    Answer();
    OpenWindow([&](ui::Actor& a) {
        EXPECT_EQ(Window->edMapView->Text(), "");
        EXPECT_TRUE(Window->lbLeZiel->Items().Items().empty());
        EXPECT_EQ(Items(Window->cbGeoWorkspace->Items()), Strings{"Gemeinde"});
        a.Choose("cbLegende", "L1");
        a.Click("btHinzuAlle");
    });
    EXPECT_EQ(MessageTextsOnly(), Strings{"Cannot copy the LegendEntry!:\rKein MapWindow aktiv!"});
    EXPECT_EQ(Target().Entries->Count(), 0);
}

// The transform failure is only reported. The copy is still inserted at the top with the title
// from the reply and the geometry field "Geometry".
TEST_F(LMFormHauptTest, AnUntransformableFeatureClassIsCopiedAfterAMessage) {
    Target().Entries->Add(RecordEntry("DKM_GST").Object());
    View().Epsg = 999999; // a system the coordinate operations do not know
    Answer({.Title = "Parzellen 2"});
    OpenWindow([&](ui::Actor& a) { a.Click("btHinzuAlle"); });
    EXPECT_EQ(MessageTextsOnly(), Strings{"Cannot transform\rthe FeatureClass"});
    ASSERT_EQ(Titles(Target()), (Strings{"Parzellen 2", "DKM_GST"}));
    EXPECT_EQ(ole::Dispatch(Target().Entries->At(1)).Get("GeometryFieldName").ToText(), "Geometry");
}

TEST_F(LMFormHauptTest, QueriesBindTheirRecordsetAndAnInvalidSourceIsNotInserted) {
    Target().Entries->Add(RecordEntry("Alle Parzellen").Object());
    // The reply points the copy at the Queries connection, so its recordset comes from the query
    // "Alle Parzellen".
    Answer({.Connection = "Queries", .Feature = "Alle Parzellen", .Title = "Kopie"});
    OpenWindow([&](ui::Actor& a) {
        a.Click("btHinzuAlle");
        // A query without geometry is offered nowhere; copied into the legend it is
        // not transformed, and the host does not validate it: nothing is inserted.
        std::string geometryField = "alt";
        // At(2) is now the original "Alle Parzellen" entry, since the copy sits at index 1.
        Window->FLegendEntryQ = ole::Dispatch(Target().Entries->At(2));
        EXPECT_TRUE(Window->CreateLegendEntry("Queries", "Akten", geometryField, "", "Akten"));
        // The call reports success, yet it resets the passed-in geometry field from "alt" to
        // empty.
        EXPECT_EQ(geometryField, "");
    });
    // This transform notice is the only message of the whole test.
    EXPECT_EQ(MessageTextsOnly(), Strings{"Cannot transform\rthe FeatureClass"});
    ASSERT_EQ(Titles(Target()), (Strings{"Kopie", "Alle Parzellen"}));
    ole::Dispatch copy(Target().Entries->At(1));
    EXPECT_EQ(copy.Get("GeometryFieldName").ToText(), "Geometry");
    // The copy's recordset reaches back to its query through the "Name" extension.
    ole::Dispatch query = ole::Dispatch(copy.Get("RecordSet")).Call("GetExtension", "Name");
    EXPECT_EQ(query.Get("Name").ToText(), "Alle Parzellen");
}

// A generic range-thematic source with two classes is copied. The reply chooses a different
// attribute field, "KG", for the copy.
TEST_F(LMFormHauptTest, GenericThematicEntriesAreRebuiltThroughTheClassification) {
    auto source = ole::Make<sim::TLegendEntry>();
    source->SetValue("Title", "WIDMUNG by FLAECHE");
    source->PropertySet->Set("LegendEntryType", "Range Thematic");
    source->PropertySet->Set("Thematic Attribute Field", "FLAECHE");
    for (const char* title : {"klein", "groß"}) {
        auto sub = ole::Make<sim::TLegendEntry>();
        // The class entries' property sets are emptied first, so each holds only the four class
        // properties set next. Their class values are 0 and 100.
        sub->PropertySet->Items.clear();
        sub->PropertySet->Set("Class Type", 1);
        sub->PropertySet->Set("Class", std::string(title) == "klein" ? 0.0 : 100.0);
        sub->PropertySet->Set("Title", title);
        sub->PropertySet->Set("DisplayVisible", 1);
        sub->SetValue("Style", sim::AsDispatch(ole::Make<sim::TStyleDefinition>()));
        source->SubEntries->Add(sim::AsDispatch(sub));
    }
    AddLegend("L1", {ole::Dispatch(sim::AsDispatch(source))});
    Answer({.Field = "KG"});
    OpenWindow([&](ui::Actor& a) {
        a.Choose("cbLegende", "L1");
        a.Click("btHinzuAlle");
    });
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
    ASSERT_EQ(Target().Entries->Count(), 1);
    auto* copy = sim::HostImpl<sim::TLegendEntry>(Target().Entries->At(1).Get());
    ASSERT_TRUE(copy);
    // The copy is a new entry, not the source object itself.
    EXPECT_NE(copy, source.Get());
    // Classified by the field chosen for the copy.
    EXPECT_EQ(copy->PropertySet->Get("Thematic Attribute Field").ToText(), "KG");
    EXPECT_EQ(source->PropertySet->Get("Thematic Attribute Field").ToText(), "FLAECHE");
    ASSERT_EQ(copy->SubEntries->Count(), 2);
    Strings titles;
    for (const auto& item : copy->SubEntries->Items()) {
        auto* sub = sim::HostImpl<sim::TLegendEntry>(item.Get());
        ASSERT_TRUE(sub);
        titles.push_back(sub->PropertySet->Get("Title").ToText());
        // Each rebuilt class is loaded once and bound to a recordset, and the classes keep the
        // source order.
        EXPECT_EQ(sub->LoadDataCalls, 1);
        EXPECT_FALSE(ole::Dispatch(item).Get("RecordSet").IsNothing());
    }
    EXPECT_EQ(titles, (Strings{"klein", "groß"}));
    // The source keeps its own classes.
    EXPECT_EQ(source->SubEntries->Count(), 2);
    // The source's own classes were never loaded.
    EXPECT_EQ(sim::HostImpl<sim::TLegendEntry>(source->SubEntries->At(1).Get())->LoadDataCalls, 0);
}

// The symbol path button opens frmSelectPath as a modal form. Cancelling it brings the legend
// window back to the front without any message.
TEST_F(LMFormHauptTest, TheSymbolPathButtonRunsTheUpdaterAndComesBackToTheFront) {
    std::string caption;
    User.OnModal("frmSelectPath", [&](ui::Actor& a) {
        caption = a.Form().Caption();
        a.Click("btAbbrechen");
    });
    OpenWindow([&](ui::Actor& a) {
        a.Click("btSymbol");
        EXPECT_EQ(ui::Screen().FrontForm(), Window);
    });
    EXPECT_EQ(caption, "set new path:");
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
}

} // namespace
