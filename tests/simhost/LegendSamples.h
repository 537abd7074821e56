/*
 * Builds sample legend entries and styles for the tests by creating host objects from their
 * program identifiers and setting their properties through dispatch calls, as an add-in would.
 * SampleAreaStyle and SampleAnyStyle make the styles, and SampleSymbol makes the symbols they
 * point to. SampleEntries assembles five entries from them. The fifth entry is built directly from
 * the sim legend and style-definition classes instead of through program identifiers.
 */
#pragma once
// Legend entries of every kind with styles of every kind, built through the
// host's objects as an add-in would, for the store, command and render tests.
#include "platform/automation/Font.h"
#include "simhost/ComApplication.h"
#include "simhost/ComLegend.h"

#include <string>

namespace simtest {

// Wraps the object the host creates for progId in a dispatch wrapper; every sample style and every
// entry except the generic one comes through here.
inline ole::Dispatch NewHost(const std::string& progId) {
    return ole::Dispatch(sim::CreateHostObject(progId));
}

// Every sample symbol points at the same symbol file path and only the name differs, for example
// "Baum" for the point style and "Mast" for the patterned area.
inline ole::Dispatch SampleSymbol(const char* name) {
    return ole::Dispatch(sim::AsDispatch(sim::MakeSymbol("C:\\Orvana\\Symbols\\natur.fsm", name)));
}

// The boundary is fetched anew for each property. The store test reads the width 0.5 back through
// Style.Boundary, so setting it on the fetched object changes the area style's own boundary.
inline ole::Dispatch SampleAreaStyle(int colour) {
    ole::Dispatch s = NewHost("GeoMedia.AreaStyle");
    s.Put("ForeColor", colour);
    s.Put("FillType", 1);
    ole::Dispatch(s.Get("Boundary")).Put("Width", 0.5);
    ole::Dispatch(s.Get("Boundary")).Put("Color", 0x404040);
    return s;
}

// Fills all four sub-styles of an any style (point, linear, area and text), so the generic model
// test finds four components. Each sub-style holds a nested object of its own: a symbol, a symbol
// font, a boundary or a font.
inline ole::Dispatch SampleAnyStyle() {
    ole::Dispatch any = NewHost("GeoMedia.AnyStyle");
    ole::Dispatch point = NewHost("GeoMedia.PointSymbolStyle");
    point.Put("Size", 3.5);
    point.PutRef("Symbol", SampleSymbol("Baum"));
    any.PutRef("PointStyle", point);
    ole::Dispatch line = NewHost("GeoMedia.PatternedLinearStyle");
    // A three-element sequence; the store test reads element 2 back as 2.0 after a round trip.
    auto seq = ole::SafeArray::Variants(3);
    seq.Put(0, 2.0);
    seq.Put(1, 1.0);
    seq.Put(2, 2.0);
    line.Put("Sequence", ole::Variant(seq));
    line.Put("Width", 0.35);
    ole::Dispatch font = NewHost("GeoMedia.SymbolFontStyle");
    font.Put("FontName", "Wingdings");
    font.Put("Size", 4.0);
    line.PutRef("SymbolStyle", font);
    any.PutRef("LinearStyle", line);
    ole::Dispatch area = NewHost("GeoMedia.PatternedAreaStyle");
    area.Put("SymbolSize", 2.0);
    area.PutRef("Symbol", SampleSymbol("Mast"));
    ole::Dispatch(area.Get("Boundary")).Put("Color", 0x00FF00);
    any.PutRef("AreaStyle", area);
    ole::Dispatch text = NewHost("GeoMedia.TextStyle");
    ole::FontDesc d;
    d.Name = "Arial";
    // Font sizes are Currency values, so 12 is converted rather than assigned; the store test
    // reads it back as 12.0 through the font size dispatch id.
    d.Size = ole::Currency::FromDouble(12);
    text.PutRef("Font", ole::CreateFont(d));
    text.PutRef("BoxStyle", NewHost("GeoMedia.HandleStyle"));
    any.PutRef("TextStyle", text);
    return any;
}

// Record, raster, range, unique-value and generic entries, in that order.
inline std::vector<ole::Dispatch> SampleEntries() {
    std::vector<ole::Dispatch> out;
    ole::Dispatch record = NewHost("GeoMedia.RecordLegendEntry");
    record.Put("Title", "Parzellen");
    record.Put("TitleFont", ole::Variant(ole::CreateFont()));
    record.PutRef("Style", SampleAreaStyle(0x00C0FF));
    // Scale range 100 to 5000; the store test reads the upper bound 5000 back through
    // GetDisplayScaleRange.
    record.Call("SetDisplayScaleRange", 100.0, 5000.0);
    out.push_back(record);

    ole::Dispatch raster = NewHost("GeoMedia.RasterLegendEntry");
    raster.Put("Title", "Orthofoto");
    raster.Put("Brightness", 40);
    out.push_back(raster);

    ole::Dispatch range = NewHost("GeoMedia.RangeLegendEntry");
    range.Put("Title", "Parzellen by Fläche");
    range.Put("AttributeFieldName", "FLAECHE");
    ole::Dispatch schemes = NewHost("GeoMedia.ColorSchemes");
    ole::Dispatch scheme = NewHost("GeoMedia.ColorScheme");
    scheme.Put("Name", "Grün");
    auto colours = ole::SafeArray::Variants(2);
    colours.Put(0, 0x00FF00);
    colours.Put(1, 0x008000);
    scheme.Put("Colors", ole::Variant(colours));
    schemes.Call("Add", scheme);
    range.PutRef("ColorSchemes", schemes);
    // Two adjacent ranges. Low 0 gives 0 to 500, titled "klein", and low 500 gives 500 to 1000,
    // titled "groß". The tests read the second range's maximum 1000 and its title "groß".
    for (double low : {0.0, 500.0}) {
        ole::Dispatch r = NewHost("GeoMedia.Range");
        ole::Variant lo = low, hi = low + 500;
        r.Call("_Put_RangeMinimum", ole::ByRef(lo));
        r.Call("_put_RangeMaximum", ole::ByRef(hi));
        r.Put("Description", low == 0 ? "klein" : "groß");
        r.PutRef("Style", SampleAreaStyle(low == 0 ? 0x00FF00 : 0x008000));
        ole::Dispatch(range.Get("Ranges")).Call("Append", r);
    }
    out.push_back(range);

    ole::Dispatch unique = NewHost("GeoMedia.UniqueValueLegendEntry");
    unique.Put("Title", "Widmung");
    unique.Put("AttributeFieldName", "WIDMUNG");
    // Two unique values, "BW" and "GB", each with a complete any style of its own.
    for (const char* value : {"BW", "GB"}) {
        ole::Dispatch u = NewHost("GeoMedia.UniqueValue");
        ole::Variant v = value;
        u.Call("_put_Value", ole::ByRef(v));
        u.PutRef("Style", SampleAnyStyle());
        ole::Dispatch(unique.Get("UniqueValues")).Call("Append", u);
    }
    out.push_back(unique);

    // The fifth entry is made from the sim classes directly: a symbol style definition whose
    // Source joins file and symbol name with ';', plus one sub-entry.
    auto generic = ole::Make<sim::TLegendEntry>();
    generic->SetValue("Title", "Bäume");
    auto def = ole::Make<sim::TStyleDefinition>();
    def->StyleProperties->Set("StyleType", "Symbol Style");
    def->StyleProperties->Set("SymbolRendererName", "FSM");
    def->StyleProperties->Set("Source", "C:\\Orvana\\Symbols\\natur.fsm;Baum");
    auto fill = ole::Make<sim::TStyleDefinition>();
    fill->StyleProperties->Set("StyleType", "Pattern Fill Style");
    // def is cloned here, before fill is pushed into def's Components in the next step. The store
    // test reaches this clone's Source through the fill's PointStyle.
    fill->StyleProperties->Set("PointStyle", sim::AsDispatch(def->Clone()));
    def->Components.push_back(fill);
    generic->SetValue("Style", sim::AsDispatch(def));
    auto sub = ole::Make<sim::TLegendEntry>();
    sub->SetValue("Title", "Laubbaum");
    // This clone is taken after the fill component was added to def.
    sub->SetValue("Style", sim::AsDispatch(def->Clone()));
    generic->SubEntries->Add(sim::AsDispatch(sub));
    out.push_back(ole::Dispatch(sim::AsDispatch(generic)));
    return out;
}

} // namespace simtest
