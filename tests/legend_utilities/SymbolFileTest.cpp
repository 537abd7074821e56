// Finding symbol files that are not where the styles say: the default symbol
// folder, the user's choice remembered for one copy, cancelling.
#include "legend/LegendUtilities.h"
#include "platform/ui/Forms.h"
#include "tests/legend_utilities/CopyFixture.h"
#include "tests/simhost/LegendSamples.h"

namespace {

using copytest::CopyFixture;

// Fixture for copying legend entries whose point symbols name a symbol file, with helpers to build
// such entries and read back the file each copied value ended up with.
class SymbolFileFixture : public CopyFixture {
protected:
    // A unique-value entry whose values each have a point symbol style drawing
    // `symbol` from `file`.
    ole::Dispatch EntryWithSymbols(const std::string& file,
                                   std::initializer_list<const char*> values) {
        // Every value gets its own style, but all styles point at the same file. A test can
        // therefore tell whether the file is resolved once per copy or once per value.
        ole::Dispatch entry = Source("GeoMedia.UniqueValueLegendEntry");
        for (const char* value : values) {
            ole::Dispatch style = Source("GeoMedia.PointSymbolStyle");
            style.PutRef("Symbol", Symbol(file, "Baum"));
            ole::Dispatch u = Source("GeoMedia.UniqueValue");
            ole::Variant v = value;
            // The value goes in by reference through _put_Value, because that is the call the
            // entry is driven with here.
            u.Call("_put_Value", ole::ByRef(v));
            u.PutRef("Style", style);
            // Values are appended in list order, so the first value passed is read back as item 1.
            ole::Dispatch(entry.Get("UniqueValues")).Call("Append", u);
        }
        return entry;
    }
    // Follows value, style, symbol and filename in turn. The index is 1-based, as the tests use 1
    // to 3 for three values.
    static std::string FileOfValue(const ole::Dispatch& entry, int index) {
        ole::Dispatch value = ole::Dispatch(entry.Get("UniqueValues")).Get("Item", index);
        return ole::Dispatch(ole::Dispatch(value.Get("Style")).Get("Symbol"))
            .Get("Filename")
            .ToText();
    }
};

} // namespace

// The file is written where the style points, so the copy keeps that exact path and no open dialog
// appears.
TEST_F(SymbolFileFixture, AFileWhereTheStyleSaysIsUsedWithoutAsking) {
    WriteSymbols("e/Gefunden/natur.fsm");
    const std::string there = "E:\\Gefunden\\natur.fsm";
    // The copy is taken from a freshly built entry. Only the returned copy is inspected, not the
    // source.
    ole::Dispatch copy = kv::CopyLegendEntry(Host(), EntryWithSymbols(there, {"BW"}), "", 1.0);
    EXPECT_EQ(FileOfValue(copy, 1), there);
    EXPECT_TRUE(FileDialogs().empty());
}

// The styles name a moved file that is nowhere on disk. Both values still come back pointing at
// the default symbol folder's file, and no dialog appears, so the default folder is searched
// before asking.
TEST_F(SymbolFileFixture, AMissingFileFoundInTheDefaultFolderIsTakenFromThere) {
    ole::Dispatch copy = kv::CopyLegendEntry(
        Host(), EntryWithSymbols(copytest::MovedSymbols, {"BW", "GB"}), "", 1.0);
    EXPECT_EQ(FileOfValue(copy, 1), copytest::DefaultSymbols);
    EXPECT_EQ(FileOfValue(copy, 2), copytest::DefaultSymbols);
    EXPECT_TRUE(FileDialogs().empty());
}

// Three values share one missing path and the user is asked a single time. The chosen answer then
// serves all three values, and the source entry keeps its old path.
TEST_F(SymbolFileFixture, AFileMissingEverywhereIsAskedForOncePerCopy) {
    WriteSymbols("e/Gefunden/wald.fsm");
    const std::string chosen = "E:\\Gefunden\\wald.fsm";
    std::vector<std::string> titles, filters;
    // Records the dialog's title and filter, puts the chosen path into the dialog and returns
    // true, so the dialog counts as answered.
    auto answer = [&](ui::TOpenDialog& d) {
        titles.push_back(d.Title);
        filters.push_back(d.Filter);
        d.FileName = chosen;
        return true;
    };
    User.OnFileDialog(answer);
    ole::Dispatch source = EntryWithSymbols("D:\\Alt\\wald.fsm", {"BW", "GB", "GF"});
    ole::Dispatch copy = kv::CopyLegendEntry(Host(), source, "", 1.0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(FileOfValue(copy, i), chosen);
    ASSERT_EQ(titles.size(), 1u);
    // The title names only the file, not the folder it was expected in.
    EXPECT_EQ(titles[0], "Where is: wald.fsm?");
    EXPECT_EQ(filters[0], "Symbol files(*.fsm)|*.fsm;(*.*)|*.*");
    // The copy's styles are rewritten, never the source's. The source therefore still names the
    // missing path and can be copied again.
    EXPECT_EQ(FileOfValue(source, 1), "D:\\Alt\\wald.fsm") << "source changed";

    // The next copy has a memo of its own and asks again.
    User.OnFileDialog(answer);
    // The remembered answer belongs to one copy, so a second copy of the same source shows a
    // second dialog.
    kv::CopyLegendEntry(Host(), source, "", 1.0);
    EXPECT_EQ(titles.size(), 2u);
    // Both queued answers were used up, one per copy.
    EXPECT_EQ(User.Pending(), 0);
}

TEST_F(SymbolFileFixture, CancellingLeavesThePathAndAsksAgainNextTime) {
    const std::string missing = "D:\\Alt\\wald.fsm";
    // A copy context is opened by hand so that ResolveSymbolFile can be called on its own, outside
    // CopyLegendEntry.
    kv::OpenCopyContext(Host(), 1.0);
    // Two cancels are queued. Each resolve returns the missing path unchanged, and each one shows
    // a dialog, so a cancel is never remembered.
    User.CancelFile();
    User.CancelFile();
    EXPECT_EQ(kv::ResolveSymbolFile(missing), missing);
    EXPECT_EQ(kv::ResolveSymbolFile(missing), missing);
    EXPECT_EQ(FileDialogs().size(), 2u);

    // Once chosen, the memo answers, also for the same path in other letter case.
    WriteSymbols("e/Gefunden/wald.fsm");
    // The third dialog is answered. The next resolve, with the same path in other letter case, is
    // answered from the memo, which is why the dialog count stays at 3.
    User.ChooseFile("E:\\Gefunden\\wald.fsm");
    EXPECT_EQ(kv::ResolveSymbolFile(missing), "E:\\Gefunden\\wald.fsm");
    EXPECT_EQ(kv::ResolveSymbolFile("d:\\ALT\\Wald.FSM"), "E:\\Gefunden\\wald.fsm");
    EXPECT_EQ(FileDialogs().size(), 3u);

    // A cancelled file that the host cannot load ends the entry's copy.
    kv::ReleaseCopyContext();
    // With the hand-opened context released, CopyLegendEntry opens its own, shows a dialog and
    // gets a cancel. The style keeps a path the host cannot load, and the copy throws kv::Error.
    User.CancelFile();
    EXPECT_THROW(kv::CopyLegendEntry(Host(), EntryWithSymbols(missing, {"BW"}), "", 1.0),
                 kv::Error);
}

// A busy hourglass pointer would sit over the dialog. The resolve shows the default pointer while
// asking and puts the hourglass back afterwards.
TEST_F(SymbolFileFixture, ThePointerShapeBeforeTheDialogComesBack) {
    ui::Screen().SetCursor(ui::crHourGlass);
    ui::TCursor during = ui::crHourGlass;
    User.OnFileDialog([&](ui::TOpenDialog&) {
        during = ui::Screen().Cursor();
        // Returning false leaves the dialog unanswered; only the pointer shape seen inside it
        // matters here.
        return false;
    });
    kv::OpenCopyContext(Host(), 1.0);
    kv::ResolveSymbolFile("D:\\Alt\\wald.fsm");
    EXPECT_EQ(during, ui::crDefault);
    EXPECT_EQ(ui::Screen().Cursor(), ui::crHourGlass);
    // Resets the screen pointer so later tests start from the default.
    ui::Screen().SetCursor(ui::crDefault);
}
