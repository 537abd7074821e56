// The legend manager's copier at a scale factor of 2: one style of each of the ten
// kinds (per call, in a copy context of its own as one entry's copy opens it), and
// whole legend entries of every kind, with the source made by the target host itself
// or by a second host instance. Range entries with 5, 50 and 500 ranges show how the
// copy grows with the classes.
#include "bench/legend/LegendDesk.h"
#include "legend/LegendUtilities.h"
#include "platform/automation/Font.h"
#include "simhost/ComLegend.h"

#include <benchmark/benchmark.h>

#include <utility>

namespace {

using namespace legendbench;

// Builds an area style on the given side. The boundary is the style's own Boundary object, fetched
// and then set to a width, a colour and a dash sequence of 3 and 1 made by Doubles.
ole::Dispatch Area(int side, int colour) {
    const Desk& d = TheDesk();
    ole::Dispatch s = d.New(side, "GeoMedia.AreaStyle");
    s.Put("ForeColor", colour);
    s.Put("FillType", 1);
    ole::Dispatch boundary = s.Get("Boundary");
    boundary.Put("Width", 0.35);
    boundary.Put("Color", 0x404040);
    boundary.Put("Sequence", Doubles({3, 1}));
    return s;
}

// The symbol is loaded by the same side's SymbolFileService through Desk::Symbol, so the style and
// its symbol come from one host.
ole::Dispatch PointSymbol(int side) {
    const Desk& d = TheDesk();
    ole::Dispatch s = d.New(side, "GeoMedia.PointSymbolStyle");
    s.Put("Size", 3.5);
    s.Put("Color", 0x0000C8);
    s.PutRef("Symbol", d.Symbol(side, "Baum"));
    return s;
}

ole::Dispatch SymbolFont(int side) {
    ole::Dispatch s = TheDesk().New(side, "GeoMedia.SymbolFontStyle");
    s.Put("FontName", "Wingdings");
    s.Put("Index", 108);
    s.Put("Size", 2.5);
    return s;
}

// The font is made by ole::CreateFont, which does not depend on the side. The box is a HandleStyle
// from the side, which adds one nested style to the copy.
ole::Dispatch Text(int side) {
    const Desk& d = TheDesk();
    ole::FontDesc desc;
    desc.Name = "Arial";
    desc.Size = ole::Currency::FromDouble(10);
    desc.Weight = 700;
    ole::Dispatch s = d.New(side, "GeoMedia.TextStyle");
    s.Put("Color", 0x112233);
    s.PutRef("Font", ole::Dispatch(ole::CreateFont(desc)));
    ole::Dispatch box = d.New(side, "GeoMedia.HandleStyle");
    box.Put("Size", 1.5);
    s.PutRef("BoxStyle", box);
    return s;
}

// Nests a SymbolFontStyle as the symbol style, so copying this style also copies that one.
ole::Dispatch PatternedLine(int side) {
    ole::Dispatch s = TheDesk().New(side, "GeoMedia.PatternedLinearStyle");
    s.Put("Width", 0.35);
    s.Put("Sequence", Doubles({2, 1, 2}));
    s.PutRef("SymbolStyle", SymbolFont(side));
    return s;
}

// Sets the colour on the style's existing Boundary object instead of putting a new boundary. The
// symbol is loaded again from the symbol file on each call.
ole::Dispatch PatternedArea(int side) {
    const Desk& d = TheDesk();
    ole::Dispatch s = d.New(side, "GeoMedia.PatternedAreaStyle");
    s.Put("SymbolSize", 3.0);
    s.Put("SpacingX", 6.0);
    s.PutRef("Symbol", d.Symbol(side, "Baum"));
    ole::Dispatch(s.Get("Boundary")).Put("Color", 0x00FF00);
    return s;
}

// An any style with all four sub-styles.
ole::Dispatch Any(int side) {
    // Each sub-style brings its own nested objects: a loaded symbol, a font style, a symbol and
    // boundary, and a font and box. This makes it the deepest of the ten kinds.
    ole::Dispatch s = TheDesk().New(side, "GeoMedia.AnyStyle");
    s.PutRef("PointStyle", PointSymbol(side));
    s.PutRef("LinearStyle", PatternedLine(side));
    s.PutRef("AreaStyle", PatternedArea(side));
    s.PutRef("TextStyle", Text(side));
    return s;
}

// Pairs a label with a factory. Each call to Make builds a fresh style on the side it is given.
struct StyleKind {
    const char* Name;
    ole::Dispatch (*Make)(int side);
};

// Ten kinds in a fixed order. BM_CopyStyle indexes this array with its first argument, which comes
// from CreateDenseRange(0, 9, 1), so adding a kind means raising that bound too.
const StyleKind StyleKinds[] = {
    {"AreaStyle", [](int side) { return Area(side, 0x00C0FF); }},
    {"PatternedAreaStyle", PatternedArea},
    {"LinearStyle",
     [](int side) {
         // Sets all three dash sequences, so each of the three arrays is copied.
         ole::Dispatch s = TheDesk().New(side, "GeoMedia.LinearStyle");
         s.Put("Width", 0.5);
         s.Put("Sequence", Doubles({3, 1}));
         s.Put("BackSequence", Doubles({1, 1}));
         s.Put("ForeSequence", Doubles({2, 2}));
         return s;
     }},
    {"PatternedLinearStyle", PatternedLine},
    {"PointSymbolStyle", PointSymbol},
    {"BitmapStyle",
     [](int side) {
         ole::Dispatch s = TheDesk().New(side, "GeoMedia.BitmapStyle");
         s.Put("Size", 4.0);
         return s;
     }},
    {"HandleStyle",
     [](int side) {
         ole::Dispatch s = TheDesk().New(side, "GeoMedia.HandleStyle");
         s.Put("Size", 1.5);
         return s;
     }},
    {"SymbolFontStyle", SymbolFont},
    {"TextStyle", Text},
    {"AnyStyle", Any},
};

// Builds the style once, outside the timed loop. Each iteration opens a copy context on the target
// host at factor 2, copies the style and releases the context, so opening and releasing the
// context count in the time. For example, arguments {9, 1} copy an AnyStyle from the second host,
// labelled "AnyStyle, second host".
void BM_CopyStyle(benchmark::State& state) {
    const StyleKind& kind = StyleKinds[state.range(0)];
    const int side = static_cast<int>(state.range(1));
    Desk& d = TheDesk();
    ole::Dispatch style = kind.Make(side);
    for (auto _ : state) {
        kv::OpenCopyContext(d.Host(), 2.0);
        ole::Dispatch copy = kv::CopyStyle(style);
        kv::ReleaseCopyContext();
        benchmark::DoNotOptimize(copy);
    }
    state.SetLabel(std::string(kind.Name) + ", " + SideName(side));
}
// The product gives 10 kinds × 2 sides = 20 runs.
BENCHMARK(BM_CopyStyle)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 9, 1), {SameHost, SecondHost}})
    ->Unit(benchmark::kMicrosecond);

// --- legend entries ------------------------------------------------------------------

ole::Dispatch Record(int side) {
    // The title font is put by value as a Variant, not by reference. The display scale range is
    // set from 0 to 10000.
    const Desk& d = TheDesk();
    ole::FontDesc desc;
    desc.Size = ole::Currency::FromDouble(9);
    ole::Dispatch e = d.New(side, "GeoMedia.RecordLegendEntry");
    e.Put("Title", "Parzellen");
    e.Put("Subtitle", "Grundstücke der DKM");
    e.Put("TitleFont", ole::Variant(ole::CreateFont(desc)));
    e.Call("SetDisplayScaleRange", 0.0, 10000.0);
    e.PutRef("Style", Area(side, 0xDCFAFF));
    return e;
}

// `count` ranges with an area style each; the entry has none of its own, so the copy
// takes the first range's.
ole::Dispatch RangeEntry(int side, int count) {
    // Ranges are appended to the entry's own Ranges collection. Bounds are passed by reference,
    // and colours cycle through 16 values. For k = 2, the range is 200 to 300 with colour 0x20; k
    // = 17 repeats colour 0x10.
    const Desk& d = TheDesk();
    ole::Dispatch e = d.New(side, "GeoMedia.RangeLegendEntry");
    e.Put("Title", "DKM_GST by FLAECHE");
    e.Put("AttributeFieldName", "FLAECHE");
    ole::Dispatch schemes = d.New(side, "GeoMedia.ColorSchemes");
    ole::Dispatch scheme = d.New(side, "GeoMedia.ColorScheme");
    scheme.Put("Name", "Grün");
    scheme.Put("Colors", Doubles({0xE6F5D2, 0xB4DC96, 0x6EB45A, 0x287832}));
    schemes.Call("Add", scheme);
    e.PutRef("ColorSchemes", schemes);
    ole::Dispatch ranges = e.Get("Ranges");
    for (int k = 0; k < count; ++k) {
        ole::Dispatch r = d.New(side, "GeoMedia.Range");
        ole::Variant low = 100.0 * k, high = 100.0 * (k + 1);
        r.Call("_Put_RangeMinimum", ole::ByRef(low));
        r.Call("_put_RangeMaximum", ole::ByRef(high));
        r.Put("Description", "Klasse " + std::to_string(k + 1));
        r.Put("Include", 1);
        r.PutRef("Style", Area(side, 0x10 * (k % 16)));
        ranges.Call("Append", r);
    }
    return e;
}

// Eight zoning designations, half of them with patterned areas (symbols reloaded).
ole::Dispatch UniqueEntry(int side) {
    // Odd k get a patterned area, which loads the symbol file again each time. Even k get a plain
    // area of colour 0x3030 × k, for example 0xC0C0 for k = 4 and 0 for k = 0.
    const Desk& d = TheDesk();
    ole::Dispatch e = d.New(side, "GeoMedia.UniqueValueLegendEntry");
    e.Put("Title", "WIDMUNG by BEZ_LANG");
    e.Put("AttributeFieldName", "BEZ_LANG");
    ole::Dispatch values = e.Get("UniqueValues");
    for (int k = 0; k < 8; ++k) {
        ole::Dispatch u = d.New(side, "GeoMedia.UniqueValue");
        ole::Variant value = "Widmung " + std::to_string(k);
        u.Call("_put_Value", ole::ByRef(value));
        u.Put("Description", value.ToText());
        u.PutRef("Style", k % 2 ? PatternedArea(side) : Area(side, 0x3030 * k));
        values.Call("Append", u);
    }
    return e;
}

// A generic entry: a symbol style definition inside a pattern fill, one class sub-entry.
ole::Dispatch GenericEntry(int side) {
    const Desk& d = TheDesk();
    // Makes a StyleDefinition and adds each name and value pair to its StyleProperties set, in the
    // order given.
    auto definition = [&](std::initializer_list<std::pair<const char*, ole::Variant>> props) {
        ole::Dispatch def = d.New(side, "GeoMedia.StyleDefinition");
        ole::Dispatch set = def.Get("StyleProperties");
        for (const auto& p : props) set.Call("Add", p.first, p.second);
        return def;
    };
    // Builds a new definition on each call, so the pattern fill and the sub-entry each hold their
    // own symbol definition.
    auto symbol = [&] {
        return definition({{"StyleType", "Symbol Style"},
                           {"SymbolRendererName", "FSM"},
                           {"Source", std::string(SymbolFile) + ";Baum"}});
    };
    ole::Dispatch e = d.New(side, "GeoMedia.LegendEntry");
    e.Put("Title", "Bäume");
    e.PutRef("Style", definition({{"StyleType", "Pattern Fill Style"}, {"PointStyle", symbol()}}));
    ole::Dispatch sub = d.New(side, "GeoMedia.LegendEntry");
    sub.Put("Title", "Laubbaum");
    sub.PutRef("Style", symbol());
    // The sub-entry is added straight to the host implementation's SubEntries list, reached
    // through the entry's object, and not through a dispatch call.
    sim::RequireHostImpl<sim::TLegendEntry>(e.Object().Get(), "the entry")
        ->SubEntries->Add(sub.Object());
    return e;
}

// Values 0 to 3 are passed as the first benchmark argument and cast back in BM_CopyLegendEntry.
enum EntryKind { RecordKind, RangeKind, UniqueKind, GenericKind };

// Builds the source once per run. Each iteration copies it into the target host with an empty
// string and factor 2.
void BM_CopyLegendEntry(benchmark::State& state) {
    const auto kind = static_cast<EntryKind>(state.range(0));
    const int side = static_cast<int>(state.range(1));
    // Only range entries use this argument; the other kinds are registered with 0.
    const int ranges = static_cast<int>(state.range(2));
    Desk& d = TheDesk();
    ole::Dispatch source;
    std::string label;
    switch (kind) {
    case RecordKind: source = Record(side), label = "record"; break;
    case RangeKind:
        source = RangeEntry(side, ranges), label = std::to_string(ranges) + " ranges";
        break;
    case UniqueKind: source = UniqueEntry(side), label = "8 unique values"; break;
    case GenericKind: source = GenericEntry(side), label = "generic (clone)"; break;
    }
    for (auto _ : state) {
        ole::Dispatch copy = kv::CopyLegendEntry(d.Host(), source, "", 2.0);
        benchmark::DoNotOptimize(copy);
    }
    // PerItem inverts the rate over iterations × ranges, giving the time per range. For 500
    // ranges, each iteration counts 500 items.
    if (kind == RangeKind) state.counters["per range"] = PerItem(state, ranges);
    state.SetLabel(label + ", " + SideName(side));
}
// Two products add 3 × 2 × 1 + 1 × 2 × 3 = 12 runs. Only range entries vary in size.
BENCHMARK(BM_CopyLegendEntry)
    ->ArgsProduct({{RecordKind, UniqueKind, GenericKind}, {SameHost, SecondHost}, {0}})
    ->ArgsProduct({{RangeKind}, {SameHost, SecondHost}, {5, 50, 500}})
    ->Unit(benchmark::kMicrosecond);

} // namespace
