// Copies of whole legend entries of every kind, made by the target host, with the
// copy context closed on every path.
#include "legend/LegendUtilities.h"
#include "platform/automation/Font.h"
#include "tests/legend_utilities/CopyFixture.h"
#include "tests/simhost/LegendSamples.h"

namespace {

using copytest::CopyFixture;

// Reads the named collection from the entry and returns its element at `index`; these tests read
// the copies' collections from 1 upwards, so 1 is the first range or value.
ole::Dispatch Item(const ole::Dispatch& entry, const char* collection, int index) {
    return ole::Dispatch(entry.Get(collection)).Get("Item", index);
}
// The collection's Count as an int, used to check that a copy keeps exactly the number of ranges,
// unique values or sub-entries of its source.
int CountOf(const ole::Dispatch& entry, const char* collection) {
    return ole::Dispatch(entry.Get(collection)).Get("Count").ToInt();
}

// Adds builders for source-side entries and styles, and a shortcut to the entry copy with the
// fixture's counting target host.
class EntryCopyFixture : public CopyFixture {
protected:
    // The style is made by the source host instance, so `Target->Made` tells a copy from it; the
    // colour lets a test see which style ended where.
    ole::Dispatch Area(int colour) {
        ole::Dispatch s = Source("GeoMedia.AreaStyle");
        s.Put("ForeColor", colour);
        return s;
    }
    // A range entry with ranges of the given descriptions, each with its own area
    // style coloured by its position (1, 2, ...).
    ole::Dispatch RangeEntry(std::initializer_list<const char*> descriptions) {
        // Range k, counted from 1, spans 100·(k−1) to 100·k and gets Include = k and an area style
        // coloured k; for {"klein", "mittel", "groß"} the third range runs 200 to 300 with colour
        // 3, so a test can check the order by these numbers.
        ole::Dispatch entry = Source("GeoMedia.RangeLegendEntry");
        entry.Put("AttributeFieldName", "FLAECHE");
        int k = 0;
        for (const char* d : descriptions) {
            ++k;
            ole::Dispatch r = Source("GeoMedia.Range");
            ole::Variant lo = 100.0 * (k - 1), hi = 100.0 * k;
            // The bounds go in through by-reference calls, while the tests read them back as the
            // RangeMinimum and RangeMaximum properties.
            r.Call("_Put_RangeMinimum", ole::ByRef(lo));
            r.Call("_put_RangeMaximum", ole::ByRef(hi));
            r.Put("Description", d);
            r.Put("Include", k);
            r.PutRef("Style", Area(k));
            // Appending in loop order makes the collection order the order of `descriptions`.
            ole::Dispatch(entry.Get("Ranges")).Call("Append", r);
        }
        return entry;
    }
    // An empty `field` keeps the source's attribute field name; a scale of 0.0 is refused with
    // kv::Error, as the last test shows.
    ole::Dispatch Copy(const ole::Dispatch& source, const std::string& field = "",
                       double scale = 2.0) {
        return kv::CopyLegendEntry(Host(), source, field, scale);
    }
};

} // namespace

// Every property but the title is copied; the title font is cloned at its size of 9 although the
// scale is 2; the style becomes a new object. The target host makes exactly two objects, the entry
// and then the area style, so the font clone does not pass through it.
TEST_F(EntryCopyFixture, RecordEntryGetsItsPropertiesAndADeepCopyOfItsStyle) {
    ole::FontDesc desc;
    desc.Size = ole::Currency::FromDouble(9);
    ole::Dispatch titleFont(ole::CreateFont(desc));
    ole::Dispatch source = Source("GeoMedia.RecordLegendEntry");
    source.Put("Title", "Parzellen");
    source.Put("DisplayMode", 2);
    source.Put("Locatable", 1);
    source.Put("Selected", true);
    source.Put("Subtitle", "Stand 2020");
    source.PutRef("TitleFont", titleFont);
    source.Put("TitleFontColor", 0x0000FF);
    source.Put("SubtitleFontColor", 0x00FF00);
    source.Put("Visible", false);
    source.Call("SetDisplayScaleRange", 100.0, 5000.0);
    ole::Dispatch style = Area(0x00C0FF);
    source.PutRef("Style", style);

    ole::Dispatch copy = Copy(source);
    // The checks below all read the copy, so the test stops here if there is none.
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.Get("Type").ToText(), "RecordLegendEntry");
    EXPECT_EQ(Target->Created,
              (std::vector<std::string>{"GeoMedia.RecordLegendEntry", "GeoMedia.AreaStyle"}));
    EXPECT_TRUE(Target->Made(copy));
    EXPECT_EQ(copy.Get("Title").ToText(), ""); // the caller gives the title
    EXPECT_EQ(copy.Get("DisplayMode").ToInt(), 2);
    EXPECT_EQ(copy.Get("Locatable").ToInt(), 1);
    EXPECT_TRUE(copy.Get("Selected").ToBool());
    EXPECT_EQ(copy.Get("Subtitle").ToText(), "Stand 2020");
    EXPECT_EQ(copy.Get("TitleFontColor").ToInt(), 0x0000FF);
    EXPECT_EQ(copy.Get("SubtitleFontColor").ToInt(), 0x00FF00);
    EXPECT_FALSE(copy.Get("Visible").ToBool());
    ole::Variant lo, hi;
    copy.Call("GetDisplayScaleRange", ole::ByRef(lo), ole::ByRef(hi));
    EXPECT_DOUBLE_EQ(lo.ToDouble(), 100.0);
    EXPECT_DOUBLE_EQ(hi.ToDouble(), 5000.0);
    // Entry fonts are cloned, not scaled; none stays none.
    ole::Dispatch newTitleFont = copy.Get("TitleFont");
    ASSERT_TRUE(newTitleFont);
    // A new font object whose size is still 9, not 9 × 2.
    EXPECT_NE(newTitleFont.Object().Get(), titleFont.Object().Get());
    EXPECT_DOUBLE_EQ(newTitleFont.Get(ole::DISPID_FONT_SIZE).ToDouble(), 9.0);
    // SubtitleFont was never set on the source, so the copy has none either.
    EXPECT_FALSE(ole::Dispatch(copy.Get("SubtitleFont")));
    ole::Dispatch newStyle = copy.Get("Style");
    EXPECT_NE(newStyle.Object().Get(), style.Object().Get());
    EXPECT_EQ(newStyle.Get("ForeColor").ToInt(), 0x00C0FF);
    // CopyLegendEntry opens its own copy context and closes it again, which sets the factor back
    // to 1.
    EXPECT_DOUBLE_EQ(kv::CopyScaleFactor(), 1.0); // closed again
}

// The six properties get 40 to 45 in order and come back the same; the target host makes only the
// entry, and the copy has no style.
TEST_F(EntryCopyFixture, RasterEntryIsCopiedWithoutAStyle) {
    ole::Dispatch source = Source("GeoMedia.RasterLegendEntry");
    const char* props[] = {"Brightness", "Contrast", "ForeColor",
                           "BackColor",  "Inverted", "Transparent"};
    int value = 40;
    for (const char* p : props) source.Put(p, value++);
    ole::Dispatch copy = Copy(source);
    EXPECT_EQ(Target->Created, std::vector<std::string>{"GeoMedia.RasterLegendEntry"});
    value = 40;
    for (const char* p : props) EXPECT_EQ(copy.Get(p).ToInt(), value++) << p;
    EXPECT_FALSE(ole::Dispatch(copy.Get("Style")));
}

// Each range becomes a new target-made object in the same order with its bounds, Include and a new
// style of its colour. An entry without a style of its own gets a copy of the first range's style
// (colour 1).
TEST_F(EntryCopyFixture, RangesKeepTheirOrderAndTheFirstGivesTheMissingStyle) {
    ole::Dispatch source = RangeEntry({"klein", "mittel", "groß"});
    source.Put("StatisticsMode", 2);
    source.Put("ColorSchemeIndex", 1);
    ole::Dispatch copy = Copy(source);
    ASSERT_EQ(CountOf(copy, "Ranges"), 3);
    const char* expected[] = {"klein", "mittel", "groß"};
    for (int k = 1; k <= 3; ++k) {
        ole::Dispatch r = Item(copy, "Ranges", k);
        ole::Dispatch original = Item(source, "Ranges", k);
        EXPECT_NE(r.Object().Get(), original.Object().Get());
        EXPECT_TRUE(Target->Made(r));
        EXPECT_EQ(r.Get("Description").ToText(), expected[k - 1]);
        EXPECT_EQ(r.Get("Include").ToInt(), k);
        EXPECT_DOUBLE_EQ(r.Get("RangeMinimum").ToDouble(), 100.0 * (k - 1));
        EXPECT_DOUBLE_EQ(r.Get("RangeMaximum").ToDouble(), 100.0 * k);
        ole::Dispatch rs = r.Get("Style");
        EXPECT_NE(rs.Object().Get(), ole::Dispatch(original.Get("Style")).Object().Get());
        EXPECT_EQ(rs.Get("ForeColor").ToInt(), k);
    }
    ole::Dispatch style = copy.Get("Style");
    ASSERT_TRUE(style);
    EXPECT_EQ(style.Get("ForeColor").ToInt(), 1);
    // The entry style is a copy of its own and is not shared with the first range's copied style.
    EXPECT_NE(style.Object().Get(),
              ole::Dispatch(Item(copy, "Ranges", 1).Get("Style")).Object().Get());
    EXPECT_EQ(copy.Get("StatisticsMode").ToInt(), 2);
    EXPECT_EQ(copy.Get("ColorSchemeIndex").ToInt(), 1);
    // The source has no colour schemes, so the copy has none.
    EXPECT_FALSE(ole::Dispatch(copy.Get("ColorSchemes")));

    // An entry style of its own is kept; no ranges and no style stays without.
    ole::Dispatch own = RangeEntry({"a", "b"});
    own.PutRef("Style", Area(77));
    EXPECT_EQ(ole::Dispatch(Copy(own).Get("Style")).Get("ForeColor").ToInt(), 77);
    // With no ranges there is no first range to lend a style, so the copy stays without one.
    ole::Dispatch empty = RangeEntry({});
    ole::Dispatch emptyCopy = Copy(empty);
    EXPECT_EQ(CountOf(emptyCopy, "Ranges"), 0);
    EXPECT_FALSE(ole::Dispatch(emptyCopy.Get("Style")));
}

// By their positions here, sample 2 is a range entry with one colour scheme and sample 3 a unique
// value entry without a style. The schemes and the scheme itself must be target-made, and no
// symbol-file dialog may be shown to the scripted user.
TEST_F(EntryCopyFixture, SampleRangeAndUniqueValueEntriesCopyWhole) {
    std::vector<ole::Dispatch> samples = simtest::SampleEntries();
    ole::Dispatch range = samples[2], unique = samples[3];

    ole::Dispatch rangeCopy = Copy(range);
    ole::Dispatch schemes = rangeCopy.Get("ColorSchemes");
    ASSERT_TRUE(schemes);
    EXPECT_TRUE(Target->Made(schemes));
    ASSERT_EQ(schemes.Get("Count").ToInt(), 1);
    ole::Dispatch scheme = schemes.Get("Item", 1);
    EXPECT_TRUE(Target->Made(scheme));
    EXPECT_EQ(scheme.Get("Name").ToText(), "Grün");
    ole::Variant colours = scheme.Get("Colors");
    ASSERT_TRUE(colours.IsArray());
    EXPECT_EQ(colours.Array().Get(1).ToInt(), 0x008000);
    EXPECT_EQ(ole::Dispatch(Item(rangeCopy, "Ranges", 2)).Get("Description").ToText(), "groß");

    ole::Dispatch uniqueCopy = Copy(unique);
    ASSERT_EQ(CountOf(uniqueCopy, "UniqueValues"), 2);
    EXPECT_EQ(ole::Dispatch(Item(uniqueCopy, "UniqueValues", 1)).Get("Value").ToText(), "BW");
    EXPECT_EQ(ole::Dispatch(Item(uniqueCopy, "UniqueValues", 2)).Get("Value").ToText(), "GB");
    // The entry had no style: the first value's any style, copied deeply, scaled.
    ole::Dispatch any = uniqueCopy.Get("Style");
    ASSERT_TRUE(any);
    EXPECT_EQ(any.Get("Type").ToText(), "AnyStyle");
    // These values are read after the copy's scale of 2 has been applied.
    EXPECT_DOUBLE_EQ(ole::Dispatch(any.Get("PointStyle")).Get("Size").ToDouble(), 7.0);
    ole::Dispatch text = any.Get("TextStyle");
    EXPECT_DOUBLE_EQ(ole::Dispatch(text.Get("Font")).Get(ole::DISPID_FONT_SIZE).ToDouble(), 24.0);
    EXPECT_TRUE(FileDialogs().empty());
}

// For both entry kinds, an empty field keeps the source's "FLAECHE" and a given field replaces it.
TEST_F(EntryCopyFixture, AttributeFieldIsReplacedWhenGivenAndKeptWhenEmpty) {
    struct Case {
        const char* ProgId;
        const char* Field;
        const char* Expected;
    } cases[] = {
        {"GeoMedia.RangeLegendEntry", "", "FLAECHE"},
        {"GeoMedia.RangeLegendEntry", "GST_FLAECHE", "GST_FLAECHE"},
        {"GeoMedia.UniqueValueLegendEntry", "", "FLAECHE"},
        {"GeoMedia.UniqueValueLegendEntry", "WIDMUNG", "WIDMUNG"},
    };
    for (const Case& c : cases) {
        ole::Dispatch source = Source(c.ProgId);
        source.Put("AttributeFieldName", "FLAECHE");
        // The streamed ProgID and field name show which case failed.
        EXPECT_EQ(Copy(source, c.Field).Get("AttributeFieldName").ToText(), c.Expected)
            << c.ProgId << " '" << c.Field << "'";
    }
}

// Sample 4 is an entry that clones itself: the clone is a new legend entry with the same title and
// one sub-entry, yet the target host makes nothing. Objects that are not legend entries, such as
// an area style or a range, copy to an empty Dispatch and also make nothing.
TEST_F(EntryCopyFixture, GenericEntryClonesItselfAndUnknownKindsGiveNothing) {
    std::vector<ole::Dispatch> samples = simtest::SampleEntries();
    ole::Dispatch generic = samples[4];
    ole::Dispatch clone = Copy(generic);
    ASSERT_TRUE(clone);
    EXPECT_NE(clone.Object().Get(), generic.Object().Get());
    EXPECT_TRUE(clone.TryAs<host::DGMLegendEntry>());
    EXPECT_EQ(clone.Get("Title").ToText(), "Bäume");
    EXPECT_EQ(CountOf(clone, "SubEntries"), 1);
    EXPECT_TRUE(Target->Created.empty()); // the source made it, not the target host

    EXPECT_FALSE(Copy(Area(1)));
    EXPECT_FALSE(Copy(Source("GeoMedia.Range")));
    EXPECT_TRUE(Target->Created.empty());
}

TEST_F(EntryCopyFixture, TheCopyContextIsClosedWhenACopyFails) {
    ole::Dispatch source = RangeEntry({"a"});
    ole::Dispatch broken = Source("GeoMedia.PointSymbolStyle");
    // The symbol file holds only "Baum" and "Mast", so reloading "Eiche" fails inside the range's
    // style copy.
    broken.PutRef("Symbol", Symbol(copytest::DefaultSymbols, "Eiche"));
    ole::Dispatch(Item(source, "Ranges", 1)).PutRef("Style", broken);
    // The failure comes up from the nested range copy, yet the scale factor is back at 1
    // afterwards.
    EXPECT_THROW(Copy(source), kv::Error);
    EXPECT_DOUBLE_EQ(kv::CopyScaleFactor(), 1.0);
    // The former host is not asked any more.
    const size_t made = Target->Created.size();
    // After the failed copy an object is still made, but no longer by the target host: its count
    // of made objects stays the same.
    EXPECT_TRUE(kv::CreateHostObject("GeoMedia.Range"));
    EXPECT_EQ(Target->Created.size(), made);
    // A source that is none or a refused scale factor fail the same way.
    EXPECT_THROW(Copy(ole::Dispatch()), kv::Error);
    EXPECT_THROW(Copy(RangeEntry({}), "", 0.0), kv::Error);
    EXPECT_DOUBLE_EQ(kv::CopyScaleFactor(), 1.0);
}
