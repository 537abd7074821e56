// The legend world's objects: creation by ProgID, properties late-bound and
// typed, ranges and unique values, entries and their sources, generic entries
// with clone and thematic classes, style definitions.
#include "HostFixture.h"
#include "host/HostIds.h"
#include "platform/automation/Font.h"
#include "simhost/ComLegend.h"

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// Creates through the legend factory directly, not through the application. For an unknown ProgID
// the result is empty and tests false.
ole::Dispatch New(const char* progId) {
    return ole::Dispatch(sim::CreateLegendObject(progId));
}

// Each case gives a ProgID, the Type text it must report, and the typed interface it must answer.
struct KindCase {
    const char* ProgId;
    const char* Type;
    ole::Guid Iid;
};

const KindCase Kinds[] = {
    {"GeoMedia.RecordLegendEntry", "RecordLegendEntry", host::DGMRecordLegendEntry::IID},
    {"GeoMedia.RasterLegendEntry", "RasterLegendEntry", host::DGMRasterLegendEntry::IID},
    {"GeoMedia.RangeLegendEntry", "RangeLegendEntry", host::DGMRangeLegendEntry::IID},
    {"GeoMedia.UniqueValueLegendEntry", "UniqueValueLegendEntry",
     host::DGMUniqueValueLegendEntry::IID},
    {"GeoMedia.LegendEntry", "LegendEntry", host::DGMLegendEntry::IID},
    {"GeoMedia.BitmapStyle", "BitmapStyle", host::DGMBitmapStyle::IID},
    {"GeoMedia.HandleStyle", "HandleStyle", host::DGMHandleStyle::IID},
    {"GeoMedia.PatternedAreaStyle", "PatternedAreaStyle", host::DGMPatternedAreaStyle::IID},
    {"GeoMedia.PatternedLinearStyle", "PatternedLinearStyle", host::DGMPatternedLinearStyle::IID},
    {"GeoMedia.PointSymbolStyle", "PointSymbolStyle", host::DGMPointSymbolStyle::IID},
    {"GeoMedia.SymbolFontStyle", "SymbolFontStyle", host::DGMSymbolFontStyle::IID},
    {"GeoMedia.TextStyle", "TextStyle", host::DGMTextStyle::IID},
    {"GeoMedia.Range", "Range", host::DGMRange::IID},
    {"GeoMedia.UniqueValue", "UniqueValue", host::DGMUniqueValue::IID},
};

} // namespace

TEST(LegendModel, EveryKindIsCreatedByProgIdWithItsTypeAndTypedInterface) {
    for (const KindCase& k : Kinds) {
        SCOPED_TRACE(k.ProgId);
        ole::Dispatch o = New(k.ProgId);
        ASSERT_TRUE(o);
        EXPECT_EQ(o.Get("Type").ToText(), k.Type);
        // p starts null, so Release runs only when QueryInterface handed out a pointer.
        void* p = nullptr;
        EXPECT_TRUE(ole::Succeeded(o.Object()->QueryInterface(k.Iid, &p)));
        if (p) o.Object()->Release(); // QueryInterface counted one reference of the object
    }
    EXPECT_TRUE(New("geomedia.colorschemes")); // the registry's way: without regard to case
    EXPECT_FALSE(sim::CreateLegendObject("GeoMedia.NoSuchStyle"));
}

TEST(LegendModel, TypedAndLateBoundMembersAgree) {
    // The typed and late-bound views below share this one object, so a change through either shows
    // in the other.
    ole::ComPtr<ole::IDispatch> d = sim::CreateLegendObject("GeoMedia.PointSymbolStyle");
    auto typed = d.As<host::DGMPointSymbolStyle>();
    ole::Dispatch late(d);
    ASSERT_TRUE(ole::Succeeded(typed->put_Size(3.5)));
    EXPECT_DOUBLE_EQ(late.Get("Size").ToDouble(), 3.5);
    late.Put("Color", 0x0000FF);
    std::int32_t colour = 0;
    // The color comes back through the out parameter, and the call's result is not checked.
    typed->get_Color(colour);
    EXPECT_EQ(colour, 0x0000FF);
    // Values are kept in their kind: a whole double set as an integer property stays whole.
    late.Put("StyleUnits", 2.0);
    EXPECT_EQ(late.Get("StyleUnits").ValueType(), ole::VT_I4);
    // A text that is not a number cannot be stored in the double property Size.
    EXPECT_THROW(late.Put("Size", "gross"), ole::ComError);
    // A symbol that was never set reads as Nothing.
    EXPECT_TRUE(late.Get("Symbol").IsNothing());
    EXPECT_THROW(late.Put("Type", "AreaStyle"), ole::ComError); // read-only

    // A patterned area style owns its boundary: it can be read and changed, not replaced.
    ole::Dispatch area = New("GeoMedia.PatternedAreaStyle");
    // Boundary returns the owned object itself, so a Put on it changes the style's boundary.
    // Reading again gives 0.7.
    ole::Dispatch(area.Get("Boundary")).Put("Width", 0.7);
    EXPECT_DOUBLE_EQ(ole::Dispatch(area.Get("Boundary")).Get("Width").ToDouble(), 0.7);
    EXPECT_THROW(area.PutRef("Boundary", New("GeoMedia.LinearStyle")), ole::ComError);
}

TEST(LegendModel, RangesAndUniqueValuesTakeTheirValuesThroughTheSetterMethods) {
    ole::Dispatch range = New("GeoMedia.Range");
    ole::Variant low = 100.0, high = 250.5;
    // Both spellings, "_Put_" and "_put_", are accepted by the late-bound call. The values are
    // passed by reference.
    range.Call("_Put_RangeMinimum", ole::ByRef(low));
    range.Call("_put_RangeMaximum", ole::ByRef(high));
    EXPECT_DOUBLE_EQ(range.Get("RangeMinimum").ToDouble(), 100.0);
    EXPECT_DOUBLE_EQ(range.Get("RangeMaximum").ToDouble(), 250.5);
    // The plain Put fails, so the setter methods are the only way in.
    EXPECT_THROW(range.Put("RangeMinimum", 1), ole::ComError);

    ole::Dispatch value = New("GeoMedia.UniqueValue");
    ole::Variant text = "BW";
    value.Call("_put_Value", ole::ByRef(text));
    EXPECT_EQ(value.Get("Value").ToText(), "BW");
    // The font object is passed wrapped in a Variant.
    value.Put("HeadingFont", ole::Variant(ole::CreateFont()));
    EXPECT_FALSE(value.Get("HeadingFont").IsNothing());
}

TEST(LegendModel, RangeCollectionsInsertAtTheGivenPositions) {
    ole::Dispatch entry = New("GeoMedia.RangeLegendEntry");
    ole::Dispatch ranges = entry.Get("Ranges");
    auto range = [](const char* text) {
        ole::Dispatch r = New("GeoMedia.Range");
        r.Put("Description", text);
        return r;
    };
    // Append takes the item, then an optional position to insert before, then one to insert after,
    // counted from 1. Trace: b; then a before 1 gives a b; c after 2 gives a b c; a2 after 1 gives
    // a a2 b c.
    ranges.Call("Append", range("b"));
    ranges.Call("Append", range("a"), 1);                // before the first
    ranges.Call("Append", range("c"), ole::Missing, 2);  // after the second
    ranges.Call("Append", range("a2"), ole::Missing, 1); // after the first
    std::string order;
    for (int i = 1; i <= ranges.Get("Count").ToInt(); ++i)
        order += ole::Dispatch(ranges.Get("Item", i)).Get("Description").ToText() + " ";
    EXPECT_EQ(order, "a a2 b c ");
    // Position 7 lies beyond the four items, so the insert fails.
    EXPECT_THROW(ranges.Call("Append", range("x"), 7), ole::ComError);
}

TEST(LegendModel, ColorSchemesAndClassCollectionsAdd) {
    ole::Dispatch schemes = New("GeoMedia.ColorSchemes");
    ole::Dispatch scheme = New("GeoMedia.ColorScheme");
    scheme.Put("Name", "Rot");
    // The Colors array is indexed from 0, unlike the collection's Item.
    auto colours = ole::SafeArray::Variants(2);
    colours.Put(0, 255);
    colours.Put(1, 128);
    scheme.Put("Colors", ole::Variant(colours));
    schemes.Call("Add", scheme);
    ASSERT_EQ(schemes.Get("Count").ToInt(), 1);
    ole::Dispatch back = schemes.Get("Item", 1);
    EXPECT_EQ(back.Get("Name").ToText(), "Rot");
    EXPECT_EQ(back.Get("Colors").Array().Get(1).ToInt(), 128);
    // There is one scheme, so Item 2 is out of range.
    EXPECT_THROW(schemes.Get("Item", 2), ole::ComError);
}

TEST_F(HostFixture, ValidateSourceAsksTheRecordsetForTheGeometryField) {
    ole::Dispatch db = ConnDisp().Get("Database");
    ole::Dispatch rs = db.Call("OpenRecordSet", "select * from DKM_GST");
    ole::Dispatch entry = New("GeoMedia.RecordLegendEntry");
    // ValidateSource is true only with a recordset set whose fields include GeometryFieldName.
    // DKM_GST has "Geometry" but not "Umriss".
    EXPECT_FALSE(entry.Call("ValidateSource").ToBool()); // no recordset
    entry.PutRef("RecordSet", rs);
    entry.Put("GeometryFieldName", "Geometry");
    EXPECT_TRUE(entry.Call("ValidateSource").ToBool());
    entry.Put("GeometryFieldName", "Umriss");
    EXPECT_FALSE(entry.Call("ValidateSource").ToBool());

    ole::Variant low = 0.0, high = 0.0;
    entry.Call("SetDisplayScaleRange", 500.0, 25000.0);
    // Both limits come back through by-reference variants.
    entry.Call("GetDisplayScaleRange", ole::ByRef(low), ole::ByRef(high));
    EXPECT_DOUBLE_EQ(low.ToDouble(), 500.0);
    EXPECT_DOUBLE_EQ(high.ToDouble(), 25000.0);
    EXPECT_TRUE(entry.Get("Visible").ToBool()); // new entries are shown
}

TEST(LegendModel, GenericEntryClonesDeeplyAndTakesThematicClasses) {
    auto entry = ole::Make<sim::TLegendEntry>();
    entry->PropertySet->Set("LegendEntryType", "Unique Value Thematic");
    auto def = ole::Make<sim::TStyleDefinition>();
    def->StyleProperties->Set("StyleType", "Symbol Style");
    def->StyleProperties->Set("Source", "C:\\Orvana\\Symbols\\a.fsm;Baum");
    // SetValue stores the style definition object itself, which the clone check at the end depends
    // on.
    entry->SetValue("Style", sim::AsDispatch(def));
    entry->SetValue("Title", "Widmung");

    ole::Dispatch late(sim::AsDispatch(entry));
    ole::Dispatch service = New("GeoMedia.ThematicClassificationService");
    ole::Dispatch classes = New("GeoMedia.GMCollection");
    for (const char* value : {"BW", "GB"}) {
        ole::Dispatch c = New("GeoMedia.ThematicClass");
        c.Put("ClassType", 1);
        c.Put("Value", value);
        c.Put("Title", std::string("Widmung ") + value);
        c.Put("DisplayVisible", 1);
        c.PutRef("Style", New("GeoMedia.AreaStyle"));
        classes.Call("Add", c);
    }
    service.Put("AttributeField", "WIDMUNG");
    // The service is bound to the same entry through its late-bound view, so Apply changes
    // `entry`.
    service.PutRef("LegendEntry", late);
    // Apply adds one sub-entry per class in collection order. Each sub-entry takes the class Value
    // as "Class" and the class Title. The service's AttributeField goes into the entry's "Thematic
    // Attribute Field".
    service.Call("Apply", classes);
    ole::Dispatch subs = late.Get("SubEntries");
    ASSERT_EQ(subs.Get("Count").ToInt(), 2);
    // Item 2 is the second class added, "GB".
    ole::Dispatch props = ole::Dispatch(subs.Get("Item", 2)).Get("PropertySet");
    EXPECT_EQ(ole::Dispatch(props.Get("Item", "Class")).Get("Value").ToText(), "GB");
    EXPECT_EQ(ole::Dispatch(props.Get("Item", "Title")).Get("Value").ToText(), "Widmung GB");
    EXPECT_EQ(entry->PropertySet->Get("Thematic Attribute Field").ToText(), "WIDMUNG");

    ole::ComPtr<host::DGMLegendEntry> clone;
    // Clone hands the copy back through its out parameter.
    ASSERT_TRUE(ole::Succeeded(entry.As<host::DGMLegendEntry>()->Clone(clone)));
    ole::Dispatch copy(clone.As<ole::IDispatch>());
    EXPECT_EQ(copy.Get("Title").ToText(), "Widmung");
    EXPECT_EQ(ole::Dispatch(copy.Get("SubEntries")).Get("Count").ToInt(), 2);
    // The clone's style definition is its own: rewriting it leaves the source alone.
    ole::Dispatch copyDef = copy.Get("Style");
    ole::Dispatch(ole::Dispatch(copyDef.Get("StyleProperties")).Get("Item", "Source"))
        .Put("Value", "D:\\Neu\\a.fsm;Baum");
    EXPECT_EQ(def->StyleProperties->Get("Source").ToText(), "C:\\Orvana\\Symbols\\a.fsm;Baum");
}

TEST(LegendModel, StyleDefinitionsListComponentsFromZero) {
    // ComponentStyleDefinition counts from 0, unlike Item. With one component, index 1 fails.
    ole::Dispatch def = New("GeoMedia.StyleDefinition");
    ole::Dispatch part = New("GeoMedia.StyleDefinition");
    ole::Dispatch(part.Get("StyleProperties")).Call("Add", "StyleType", "Pattern Line Style");
    def.Call("AddComponent", part);
    EXPECT_EQ(def.Get("ComponentCount").ToInt(), 1);
    ole::Dispatch first = def.Get("ComponentStyleDefinition", 0);
    EXPECT_EQ(ole::Dispatch(ole::Dispatch(first.Get("StyleProperties")).Get("Item", "StyleType"))
                  .Get("Value")
                  .ToText(),
              "Pattern Line Style");
    EXPECT_THROW(def.Get("ComponentStyleDefinition", 1), ole::ComError);
    // A property key that was never added fails instead of returning an empty value.
    EXPECT_THROW(ole::Dispatch(def.Get("StyleProperties")).Get("Item", "Source"), ole::ComError);
}

TEST_F(HostFixture, TheDocumentAndMapViewsOfferTheirLegends) {
    // Legend classes come through the application's object creation like every host class.
    ole::Dispatch entry = Create("GeoMedia.RecordLegendEntry");
    entry.Put("Title", "Parzellen");
    ole::Dispatch view = ole::Dispatch(AppDisp().Get(host::AppDispId::ActiveWindow))
                             .Get(host::WindowDispId::MapView);
    ole::Dispatch legend = view.Get(host::MapViewDispId::Legend);
    ole::Dispatch entries = legend.Get("LegendEntries");
    entries.Call("Append", entry);
    ole::Dispatch top = Create("GeoMedia.RasterLegendEntry");
    top.Put("Title", "Orthofoto");
    // Inserting before position 1 makes "Orthofoto" Item 1, and the entry appended first moves to
    // Item 2.
    entries.Call("Append", top, 1);
    legend.Call("Update");
    EXPECT_EQ(ole::Dispatch(entries.Get("Item", 1)).Get("Title").ToText(), "Orthofoto");
    // Update is counted on the legend implementation of the active map view.
    EXPECT_EQ(App->Document->ActiveWindow->MapView->Legend->UpdateCount, 1);
    // What follows an insertion: loading the data, the map view's call 23 with false,
    // and its coordinate system (member 5) for the transformation pipe.
    ole::Dispatch(entries.Get("Item", 2)).Call("LoadData");
    // The call on Item 2 reached the first entry's implementation, proving it is the same object.
    EXPECT_EQ(sim::HostImpl<sim::TEntryCommon>(entry.Object().Get())->LoadDataCalls, 1);
    view.Call(host::MapViewDispId::Update, false);
    EXPECT_EQ(App->Document->ActiveWindow->MapView->UpdateCount, 1);
    EXPECT_EQ(
        sim::EpsgOf(ole::Dispatch(view.Get(host::MapViewDispId::CoordSystemsMgr)).Object().Get()),
        GkM31);

    ole::Dispatch doc = AppDisp().Get(host::AppDispId::Document);
    ole::Dispatch named = doc.Get(host::DocDispId::Legends);
    // The document's named legends start empty. The legend added on the implementation side shows
    // up through the collection fetched before the add, and Item also accepts a name.
    EXPECT_EQ(named.Get("Count").ToInt(), 0);
    auto legendB = ole::Make<sim::TLegend>();
    legendB->Name = "Planung";
    App->Document->Legends->Add(sim::AsDispatch(legendB));
    EXPECT_EQ(ole::Dispatch(named.Get("Item", "Planung")).Get("Name").ToText(), "Planung");
    EXPECT_EQ(ole::Dispatch(doc.Get(host::DocDispId::MasterLegend)).Get("Name").ToText(),
              "Master Legend");
}
