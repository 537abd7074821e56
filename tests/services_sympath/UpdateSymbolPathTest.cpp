// The symbol path updater on both host models, through the path window as a
// person answers it.
#include "SymPathFixture.h"

#include "services/UpdateSymbolPath.h"

using namespace sympath;

namespace {

// The folders end in a backslash, so File(OldFolder) is "C:\Alt\Symbole\natur.fsm".
std::string File(const char* folder) {
    return std::string(folder) + "natur.fsm";
}

class UpdateSymbolPathTest : public SymPathFixture {
protected:
    // Runs the updater; the user types `path` (unless null) and presses OK, or aborts.
    void Run(const char* path, bool ok = true) {
        // Captured by value because the script runs later, inside Execute. Every run first checks
        // that the box opens preset to "C:\Orvana\Symbols\". A null path keeps that preset.
        User.OnModal("frmSelectPath", [path, ok](ui::Actor& a) {
            EXPECT_EQ(a.Get<ui::TEdit>("edPath").Text(), "C:\\Orvana\\Symbols\\");
            if (path) a.Type("edPath", path);
            a.Click(ok ? "btOK" : "btAbbrechen");
        });
        // Execute shows the path window modally, so the queued script runs during this call.
        ui::Ptr<kv::TUpdateSymbolPath> updater = ui::Make<kv::TUpdateSymbolPath>(nullptr);
        updater->SetGeoMedia(GeoMedia());
        updater->Execute();
    }
    static ole::Dispatch Symbol(const std::string& file, const char* name = "Baum") {
        // Wraps a host symbol object that names a file and a symbol in it. The fixture's file
        // defines only Baum and Mast.
        ole::Dispatch s(ole::ComPtr<ole::IDispatch>(sim::MakeSymbol(file, name)));
        return s;
    }
    static ole::Dispatch PointStyle(const std::string& file, const char* name = "Baum") {
        ole::Dispatch s = New("GeoMedia.PointSymbolStyle");
        s.PutRef("Symbol", Symbol(file, name));
        return s;
    }
    static std::string FileOf(const ole::Dispatch& style) {
        // Follows style.Symbol.Filename, the one place the legacy model stores a symbol's file.
        return ole::Dispatch(style.Get("Symbol")).Get("Filename").ToText();
    }
    ole::Dispatch Record(const ole::Dispatch& style) {
        ole::Dispatch e = New("GeoMedia.RecordLegendEntry");
        // A null style is not set, so the entry has no style at all.
        if (style) e.PutRef("Style", style);
        AddEntry(e);
        return e;
    }

    // Version 6: a style definition with the given style properties.
    static ole::Dispatch
    Definition(std::initializer_list<std::pair<const char*, ole::Variant>> props) {
        // Properties are added in the given order to the definition's StyleProperties collection.
        ole::Dispatch d = New("GeoMedia.StyleDefinition");
        ole::Dispatch set = d.Get("StyleProperties");
        for (const auto& p : props) set.Call("Add", p.first, p.second);
        return d;
    }
    // The renderer defaults to "FSM". The tests pass "TrueType" to show that definitions of other
    // renderers are left alone.
    static ole::Dispatch SymbolDefinition(const std::string& source, const char* renderer = "FSM") {
        return Definition(
            {{"StyleType", "Symbol Style"}, {"SymbolRendererName", renderer}, {"Source", source}});
    }
    static std::string Source(const ole::Dispatch& definition) {
        // Reads StyleProperties.Item("Source").Value, the "file;symbol" text the newer model
        // rewrites.
        return ole::Dispatch(ole::Dispatch(definition.Get("StyleProperties")).Get("Item", "Source"))
            .Get("Value")
            .ToText();
    }
    ole::Dispatch Generic(const ole::Dispatch& definition) {
        ole::Dispatch e = New("GeoMedia.LegendEntry");
        if (definition) e.PutRef("Style", definition);
        AddEntry(e);
        return e;
    }
};

} // namespace

// --- hosts up to version 5 ---------------------------------------------------------------

TEST_F(UpdateSymbolPathTest, LegacyModelRepointsEverySymbolOfEveryStyleKind) {
    // A version text starting with "05" selects the legacy model.
    App->Version = "05.00.01.07";
    ole::Dispatch point = PointStyle(File(OldFolder));
    Record(point);

    // An any style with point, area and text components: only the point one holds a symbol.
    ole::Dispatch any = New("GeoMedia.AnyStyle");
    ole::Dispatch anyPoint = PointStyle(File(OldFolder), "Mast");
    any.PutRef("PointStyle", anyPoint);
    any.PutRef("AreaStyle", New("GeoMedia.AreaStyle"));
    any.PutRef("TextStyle", New("GeoMedia.TextStyle"));
    Record(any);

    // A range entry without a style of its own; ranges with a patterned area style and none.
    ole::Dispatch range = New("GeoMedia.RangeLegendEntry");
    ole::Dispatch area = New("GeoMedia.PatternedAreaStyle");
    area.PutRef("Symbol", Symbol(File(OldFolder), "Mast"));
    ole::Dispatch r1 = New("GeoMedia.Range"), r2 = New("GeoMedia.Range");
    r1.PutRef("Style", area);
    ole::Dispatch(range.Get("Ranges")).Call("Append", r1);
    ole::Dispatch(range.Get("Ranges")).Call("Append", r2);
    AddEntry(range);

    // A unique-value entry whose values draw a patterned line of point symbols.
    ole::Dispatch unique = New("GeoMedia.UniqueValueLegendEntry");
    ole::Dispatch line = New("GeoMedia.PatternedLinearStyle");
    ole::Dispatch linePoint = PointStyle(File(OldFolder));
    line.PutRef("SymbolStyle", linePoint);
    ole::Dispatch value = New("GeoMedia.UniqueValue");
    value.PutRef("Style", line);
    unique.PutRef("Style", PointStyle(File(OldFolder)));
    ole::Dispatch(unique.Get("UniqueValues")).Call("Append", value);
    AddEntry(unique);

    AddEntry(New("GeoMedia.RasterLegendEntry"));
    Record(New("GeoMedia.SymbolFontStyle"));
    Record(ole::Dispatch()); // no style at all

    Run(NewFolder);

    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
    // All four styles that hold a symbol must now name the new file. The two names checked next
    // show the symbol names are kept.
    for (const ole::Dispatch* s : {&point, &anyPoint, &area, &linePoint}) {
        EXPECT_EQ(FileOf(*s), File(NewFolder));
    }
    EXPECT_EQ(ole::Dispatch(point.Get("Symbol")).Get("Name").ToText(), "Baum");
    EXPECT_EQ(ole::Dispatch(anyPoint.Get("Symbol")).Get("Name").ToText(), "Mast");
    EXPECT_EQ(FileOf(ole::Dispatch(unique.Get("Style"))), File(NewFolder));
    // One redraw after a completed walk.
    EXPECT_EQ(View().RefreshCount, 1);
}

TEST_F(UpdateSymbolPathTest, LegacyAnyStyleVisitsOnlyTheComponentsOfItsBits) {
    App->Version = "05.00";
    ole::Dispatch any = New("GeoMedia.AnyStyle");
    ole::Dispatch point = PointStyle(File(OldFolder));
    any.PutRef("PointStyle", point);
    any.PutRef("LinearStyle", New("GeoMedia.LinearStyle"));
    // With this StyleTypes value the point component is skipped, so its file keeps the old folder.
    any.Put("StyleTypes", 0x10); // the point component is there but not switched on
    Record(any);
    Run(NewFolder);
    EXPECT_EQ(FileOf(point), File(OldFolder));
}

// A reference already in the chosen folder with matching case must keep its very symbol object.
// One that differs only in case, "C:\NEU\...", is rewritten.
TEST_F(UpdateSymbolPathTest, LegacyReferenceInTheChosenFolderIsKeptOnlyWhenTheCaseMatches) {
    App->Version = "05.00";
    ole::Dispatch same = PointStyle(File(NewFolder));
    ole::Dispatch sameSymbol = same.Get("Symbol");
    ole::Dispatch otherCase = PointStyle("C:\\NEU\\Symbole\\natur.fsm");
    Record(same);
    Record(otherCase);
    Run(NewFolder);
    // The very same symbol object, written back.
    EXPECT_EQ(ole::Dispatch(same.Get("Symbol")).Object().Get(), sameSymbol.Object().Get());
    EXPECT_EQ(FileOf(otherCase), File(NewFolder));
}

// "Laterne" is not in the fixture's symbol file. The walk must stop at it with a host error naming
// it: the first entry is already rewritten, the last is untouched, there is no redraw, and the
// path window is closed.
TEST_F(UpdateSymbolPathTest, AMissingSymbolEndsTheWalkWithTheHostErrorAndNoRedraw) {
    App->Version = "05.00";
    ole::Dispatch first = PointStyle(File(OldFolder));
    ole::Dispatch missing = PointStyle(File(OldFolder), "Laterne");
    ole::Dispatch after = PointStyle(File(OldFolder));
    Record(first);
    Record(missing);
    Record(after);
    try {
        Run(NewFolder);
        ADD_FAILURE() << "no error";
    } catch (const ole::ComError& e) {
        EXPECT_NE(std::string(e.what()).find("Laterne"), std::string::npos) << e.what();
    }
    EXPECT_EQ(FileOf(first), File(NewFolder));
    EXPECT_EQ(FileOf(after), File(OldFolder));
    EXPECT_EQ(View().RefreshCount, 0);
    EXPECT_EQ(ui::Screen().FormCount(), 0); // the path window is gone
}

// --- hosts from version 6 on -------------------------------------------------------------

TEST_F(UpdateSymbolPathTest, SourceValuesAreRewrittenWithFileAndSymbolName) {
    // A version from 06 on selects the definition model, which rewrites Source texts in place of
    // symbol objects.
    App->Version = "06.01.00.01";
    struct Case {
        std::string Source, Expected;
    } cases[] = {
        {File(OldFolder) + ";Baum", File(NewFolder) + ";Baum"},
        {File(OldFolder), File(NewFolder) + ";"},                   // no ";": empty symbol name
        {File(OldFolder) + ";Baum;alt", File(NewFolder) + ";Baum"}, // after a second ";": dropped
        {File(NewFolder) + ";Mast", File(NewFolder) + ";Mast"},     // already there
        {"C:\\NEU\\Symbole\\natur.fsm;Mast", File(NewFolder) + ";Mast"},
        {"natur.fsm;Baum", File(NewFolder) + ";Baum"},
    };
    std::vector<ole::Dispatch> definitions;
    // Each definition goes into its own generic legend entry.
    for (const Case& c : cases) definitions.push_back(Generic(SymbolDefinition(c.Source)));
    Run(NewFolder);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Source(definitions[i].Get("Style")), cases[i].Expected) << cases[i].Source;
}

TEST_F(UpdateSymbolPathTest, PatternsComponentsAndSubEntriesAreReachedAndOtherRenderersLeftAlone) {
    // A two-digit major version must still select the newer model.
    App->Version = "10.00";
    ole::Dispatch patternPoint = SymbolDefinition(File(OldFolder) + ";Baum");
    ole::Dispatch fill =
        Definition({{"StyleType", "Pattern Fill Style"}, {"PointStyle", patternPoint}});
    Generic(fill);

    // A line pattern without its point style, and a component that is a symbol style.
    ole::Dispatch line =
        Definition({{"StyleType", "Pattern Line Style"}, {"PointStyle", ole::Nothing}});
    ole::Dispatch component = SymbolDefinition(File(OldFolder) + ";Mast");
    line.Call("AddComponent", component);
    Generic(line);

    ole::Dispatch font = SymbolDefinition(File(OldFolder) + ";Baum", "TrueType");
    Generic(font);

    // A thematic entry: its classes are sub-entries with their own definitions.
    ole::Dispatch parent = Generic(ole::Dispatch());
    ole::Dispatch classDefinition = SymbolDefinition(File(OldFolder) + ";Baum");
    ole::Dispatch sub = New("GeoMedia.LegendEntry");
    sub.PutRef("Style", classDefinition);
    ole::Dispatch(parent.Get("SubEntries")).Call("Append", sub);

    Run(NewFolder);
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
    EXPECT_EQ(Source(patternPoint), File(NewFolder) + ";Baum");
    EXPECT_EQ(Source(component), File(NewFolder) + ";Mast");
    // The TrueType definition keeps its old Source.
    EXPECT_EQ(Source(font), File(OldFolder) + ";Baum");
    EXPECT_EQ(Source(classDefinition), File(NewFolder) + ";Baum");
    EXPECT_EQ(View().RefreshCount, 1);
}

// --- both ----------------------------------------------------------------------------------

TEST_F(UpdateSymbolPathTest, TheVersionTextChoosesTheModel) {
    // A legacy version rewrites a symbol object; a newer one would not look at it.
    struct Case {
        const char* Version;
        bool Legacy;
    } cases[] = {{"05.00.01", true}, {"04", true}, {"06.00", false}, {"12.0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Version);
        // Cleared each round so entries from earlier versions are not walked again.
        View().Legend->Entries->Clear();
        App->Version = c.Version;
        ole::Dispatch definition = SymbolDefinition(File(OldFolder) + ";Baum");
        if (c.Legacy) {
            ole::Dispatch style = PointStyle(File(OldFolder));
            Record(style);
            Run(NewFolder);
            EXPECT_EQ(FileOf(style), File(NewFolder));
        } else {
            Generic(definition);
            Run(NewFolder);
            EXPECT_EQ(Source(definition), File(NewFolder) + ";Baum");
        }
    }
    // "6.1" must be rejected with kv::Error before the window opens. Four FormShown entries mean
    // only the four cases above showed it.
    App->Version = "6.1";
    ui::Ptr<kv::TUpdateSymbolPath> updater = ui::Make<kv::TUpdateSymbolPath>(nullptr);
    updater->SetGeoMedia(GeoMedia());
    EXPECT_THROW(updater->Execute(), kv::Error);
    EXPECT_TRUE(User.Entries(ui::LogKind::FormShown).size() == 4u) << User.LogText();
}

TEST_F(UpdateSymbolPathTest, AbortChangesNothingButRedraws) {
    ole::Dispatch definition = SymbolDefinition(File(OldFolder) + ";Baum");
    Generic(definition);
    // Aborting leaves the Source untouched but still redraws once.
    Run(NewFolder, false);
    EXPECT_EQ(Source(definition), File(OldFolder) + ";Baum");
    EXPECT_EQ(View().RefreshCount, 1);
}

TEST_F(UpdateSymbolPathTest, ATypedFolderWithoutClosingBackslashIsCompleted) {
    ole::Dispatch definition = SymbolDefinition(File(OldFolder) + ";Baum");
    Generic(definition);
    // The typed folder lacks the closing backslash, and the Source must still read
    // "C:\Neu\Symbole\natur.fsm;Baum".
    Run("C:\\Neu\\Symbole");
    EXPECT_EQ(Source(definition), File(NewFolder) + ";Baum");

    // A bare drive gains a backslash, a folder that ends in one is unchanged, and empty stays
    // empty.
    EXPECT_EQ(kv::CompleteSymbolFolder("C:"), "C:\\");
    EXPECT_EQ(kv::CompleteSymbolFolder("C:\\Neu\\"), "C:\\Neu\\");
    EXPECT_EQ(kv::CompleteSymbolFolder(""), "");
}

TEST_F(UpdateSymbolPathTest, AnEmptyPathRewritesNothing) {
    ole::Dispatch definition = SymbolDefinition(File(OldFolder) + ";Baum");
    Generic(definition);
    User.OnModal("frmSelectPath", [](ui::Actor& a) {
        // After entering the box and one backspace, the test expects it to be empty.
        a.Enter("edPath");
        a.Key("edPath", U'\b');
        EXPECT_EQ(a.Get<ui::TEdit>("edPath").Text(), "");
        a.Click("btOK");
    });
    ui::Ptr<kv::TUpdateSymbolPath> updater = ui::Make<kv::TUpdateSymbolPath>(nullptr);
    updater->SetGeoMedia(GeoMedia());
    // An empty confirmed path throws and leaves the definition as it was.
    EXPECT_THROW(updater->Execute(), kv::Error);
    EXPECT_EQ(Source(definition), File(OldFolder) + ";Baum");
}

TEST_F(UpdateSymbolPathTest, WithoutAnActiveMapWindowAConfirmedPathIsAClearError) {
    ole::Dispatch definition = SymbolDefinition(File(OldFolder) + ";Baum");
    Generic(definition);
    auto data = App->Document->AddDataWindow("Daten");
    for (bool dataWindow : {false, true}) {
        SCOPED_TRACE(dataWindow);
        // The first round has no active window, the second a data window. Both must give the same
        // message.
        App->Document->ActiveWindow = dataWindow ? data : nullptr;
        try {
            Run(NewFolder);
            ADD_FAILURE() << "no error";
        } catch (const kv::Error& e) {
            EXPECT_STREQ(e.what(),
                         "There is no active map window: the symbol paths were not updated.");
        }
        // Aborting needs no map window at all.
        EXPECT_NO_THROW(Run(nullptr, false));
    }
    EXPECT_EQ(Source(definition), File(OldFolder) + ";Baum");
    // No round redrew or changed anything.
    EXPECT_EQ(View().RefreshCount, 0);
}
