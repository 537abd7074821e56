/*
 * Adds the demo's legends to a GeoWorkspace file that has already been written. WriteDemoLegends
 * first writes the embedded symbol texts as .fsm files into two folders under the output
 * directory. It then maps drive C: to the output folder, loads the workspace and runs
 * LegendBuilder::Build. Build fills both map-window legends, the master legend and two new named
 * legends with entries. Each entry is bound to a query found by name in the workspace's query
 * folders, and each carries a style built from the static factories. The workspace is saved with
 * DemoHostVersion, and the earlier C: mapping is restored whether or not this succeeds.
 */
#include "demo/DemoLegends.h"

#include "platform/automation/Font.h"
#include "platform/base/Error.h"
#include "platform/base/WinPath.h"
#include "simhost/ComApplication.h"
#include "simhost/ComLegend.h"
#include "simhost/ComWorkspaceFile.h"
#include "simhost/LegendStore.h"

#include <filesystem>
#include <fstream>

namespace demo {

namespace {

namespace fs = std::filesystem;

// Symbol drawings in the design square -1..1 (see simhost/data/SymbolFile.h).
struct SymbolFileText {
    // File name only; WriteDemoLegends writes this file into each of the two symbol folders.
    const char* Name;
    const char* Text;
};

// Three files, each holding three named symbols; Symbol() looks them up by the file and symbol
// names given here.
const SymbolFileText SymbolFiles[] = {
    {"kataster.fsm",
     "FSM 1\n# Kataster: Punkte der Vermessung und Adressen\n"
     "symbol Grenzpunkt\n  circle 0 0 0.8\n  disc 0 0 0.25\nend\n"
     "symbol Adresspunkt\n  disc 0 0 0.6\n  circle 0 0 1\nend\n"
     "symbol Vermessungspunkt\n  area -0.9 -0.7 0.9 -0.7 0 0.9\n  disc 0 -0.1 0.15\nend\n"},
    {"natur.fsm", "FSM 1\n# Natur: Bäume und Wiesen\n"
                  "symbol Baum\n  circle 0 0.3 0.6\n  line 0 -0.3 0 -1\nend\n"
                  "symbol Nadelbaum\n  area -0.6 -0.5 0.6 -0.5 0 0.9\n  line 0 -0.5 0 -1\nend\n"
                  "symbol Wiese\n  line -0.6 -0.4 -0.4 0.4\n  line 0 -0.4 0 0.5\n  line 0.6 -0.4 "
                  "0.4 0.4\nend\n"},
    {"widmung.fsm",
     "FSM 1\n# Widmung: Zeichen des Flächenwidmungsplans\n"
     "symbol Bauland\n  line -0.8 -0.8 0.8 -0.8 0.8 0.8 -0.8 0.8 -0.8 -0.8\nend\n"
     "symbol Gewerbe\n  line -0.8 -0.8 0.8 0.8\n  line -0.8 0.8 0.8 -0.8\nend\n"
     "symbol Pfeil\n  area -0.8 -0.3 0.2 -0.3 0.2 -0.7 0.9 0 0.2 0.7 0.2 0.3 -0.8 0.3\nend\n"},
};

// The styles reference symbols by this Windows path. It only resolves while WriteDemoLegends has
// drive C: mapped to <outDir>/C.
constexpr char SymbolFolder[] = "C:\\Orvana\\Symbols\\";

// Packs red into the low byte, green into the next and blue into the third. Rgb(200, 0, 0) is 200
// and Rgb(0, 0, 200) is 200 << 16 = 13107200.
constexpr std::int32_t Rgb(int r, int g, int b) {
    return r | g << 8 | b << 16;
}

class LegendBuilder {
public:
    // Keeps a reference to the document, so the builder must not outlive it; WriteDemoLegends
    // holds the document in a ComPtr for the builder's whole life.
    explicit LegendBuilder(sim::TGeoWorkspace& doc) : FDoc(doc) {}

    // Creates a host object from the "GeoMedia." prefix plus the kind, e.g. "AreaStyle" becomes
    // "GeoMedia.AreaStyle".
    static ole::Dispatch New(const std::string& kind) {
        return ole::Dispatch(sim::CreateHostObject("GeoMedia." + kind));
    }

    // A new symbol file service per call, so every style loads its own copy of the file.
    static ole::Dispatch Symbol(const char* file, const char* name) {
        ole::Dispatch service = New("SymbolFileService");
        service.Call("Load", std::string(SymbolFolder) + file); // fails for a name the file lacks
        return service.Call("GetSymbol", name);
    }

    // The same colour serves as fill and, unless transparent, as back colour. The boundary is a
    // sub-object of the style, edited in place.
    static ole::Dispatch Area(std::int32_t fill, std::int32_t edge, double edgeWidth,
                              bool transparent = false) {
        ole::Dispatch s = New("AreaStyle");
        s.Put("ForeColor", fill);
        s.Put("FillType", transparent ? 0 : 1);
        s.Put("BackColor", transparent ? -2 : fill);
        ole::Dispatch boundary = s.Get("Boundary");
        boundary.Put("Color", edge);
        boundary.Put("Width", edgeWidth);
        return s;
    }

    static ole::Dispatch Line(std::int32_t colour, double width, int pattern = 0) {
        ole::Dispatch s = New("LinearStyle");
        s.Put("Color", colour);
        s.Put("Width", width);
        s.Put("LineStyle", pattern);
        return s;
    }

    // OverrideDefaultColor is set, so `colour` replaces whatever colour the symbol file drawing
    // carries.
    static ole::Dispatch PointSymbol(const char* file, const char* name, double size,
                                     std::int32_t colour) {
        ole::Dispatch s = New("PointSymbolStyle");
        s.Put("Size", size);
        s.Put("Color", colour);
        s.Put("OverrideDefaultColor", 1);
        s.PutRef("Symbol", Symbol(file, name));
        return s;
    }

    // The boundary is switched on and drawn in the symbol colour. The symbols are 3.0 in size and
    // repeat every 6.0 in x and in y.
    static ole::Dispatch PatternedArea(const char* file, const char* name, std::int32_t back,
                                       std::int32_t symbolColour) {
        ole::Dispatch s = New("PatternedAreaStyle");
        s.Put("BackColor", back);
        s.Put("BoundaryOn", 1);
        s.Put("SymbolSize", 3.0);
        s.Put("SymbolColor", symbolColour);
        s.Put("OverrideDefaultSymbolColor", 1);
        s.Put("SpacingX", 6.0);
        s.Put("SpacingY", 6.0);
        s.PutRef("Symbol", Symbol(file, name));
        ole::Dispatch(s.Get("Boundary")).Put("Color", symbolColour);
        return s;
    }

    // Builds a VARIANT array in the order given, e.g. {4, 2, 4} becomes elements 0..2 holding 4, 2
    // and 4.
    static ole::Variant Sequence(std::initializer_list<double> values) {
        auto a = ole::SafeArray::Variants(static_cast<std::int32_t>(values.size()));
        std::int32_t i = 0;
        for (double v : values) a.Put(i++, v);
        return ole::Variant(std::move(a));
    }

    // The weight is 700 when bold and 400 otherwise; the point size is carried as a Currency
    // value.
    static ole::Dispatch Font(const char* name, double points, bool bold = false) {
        ole::FontDesc d;
        d.Name = name;
        d.Size = ole::Currency::FromDouble(points);
        d.Weight = bold ? 700 : 400;
        return ole::Dispatch(ole::CreateFont(d));
    }

    // An empty `box` leaves BoxStyle unset; the parcel lettering passes an area style here to draw
    // a box behind the text.
    static ole::Dispatch Text(std::int32_t colour, double points, bool bold, ole::Dispatch box) {
        ole::Dispatch s = New("TextStyle");
        s.Put("Color", colour);
        s.PutRef("Font", Font("Arial", points, bold));
        if (box) s.PutRef("BoxStyle", box);
        return s;
    }

    // An entry of `kind` titled `title`, shown from the feature class query `query`.
    ole::Dispatch Entry(const std::string& kind, const std::string& title, const std::string& query,
                        ole::Dispatch style = {}) {
        ole::Dispatch e = New(kind);
        e.Put("Title", title);
        // An empty query leaves the entry without a recordset or geometry field, as the orthophoto
        // raster entries need. A non-empty name that is missing throws from QueryNamed.
        if (!query.empty()) {
            e.PutRef("RecordSet", ole::Dispatch(QueryNamed(query)).Get("OutputRecordset"));
            e.Put("GeometryFieldName", "GEOMETRIE");
        }
        if (style) e.PutRef("Style", style);
        return e;
    }

    // Appends at the end, so entries keep the order of the Add calls in Build.
    static void Add(ole::Dispatch legend, ole::Dispatch entry) {
        ole::Dispatch(legend.Get("LegendEntries")).Call("Append", entry);
    }

    // Skips items that are not host windows or have no map view. The first window with a matching
    // caption wins.
    ole::Dispatch MapLegend(const std::string& caption) const {
        for (const auto& item : FDoc.Windows->Items()) {
            auto* w = sim::HostImpl<sim::TWindow>(item.Get());
            if (w && w->MapView && w->Caption == caption)
                return ole::Dispatch(sim::AsDispatch(w->MapView->Legend));
        }
        throw kv::Error("the demo GeoWorkspace has no map window \"" + caption + "\"");
    }

    // Creates a new legend on every call and registers it in the document's legend collection
    // before returning it.
    ole::Dispatch NamedLegend(const std::string& name) const {
        auto legend = ole::Make<sim::TLegend>();
        legend->Name = name;
        FDoc.Legends->Add(sim::AsDispatch(legend));
        return ole::Dispatch(sim::AsDispatch(legend));
    }

    // Zoning designations and how the plan shows them.
    ole::Dispatch ZoningByDesignation(const std::string& title) {
        // Colours WIDMUNG areas by the value of BEZ_LANG. Build calls this twice, and each call
        // creates its own style objects.
        ole::Dispatch e = Entry("UniqueValueLegendEntry", title, "WIDMUNG");
        e.Put("AttributeFieldName", "BEZ_LANG");
        e.Put("HeadingFont", ole::Variant(Font("Arial", 9, true)));
        struct Zone {
            const char* Value;
            ole::Dispatch Style;
        } zones[] = {
            {"Bauland-Kerngebiet", Area(Rgb(230, 90, 70), Rgb(150, 40, 30), 0.35)},
            {"Bauland-Wohngebiet", Area(Rgb(250, 170, 140), Rgb(150, 40, 30), 0.35)},
            {"Bauland-Dorfgebiet", Area(Rgb(240, 200, 120), Rgb(150, 90, 30), 0.35)},
            {"Bauland-Betriebsgebiet", Area(Rgb(200, 150, 220), Rgb(110, 60, 140), 0.35)},
            {"Grünland-Land- und Forstwirtschaft",
             PatternedArea("natur.fsm", "Wiese", Rgb(225, 240, 200), Rgb(60, 130, 40))},
            {"Grünland-Erholungsfläche",
             PatternedArea("natur.fsm", "Baum", Rgb(200, 235, 180), Rgb(40, 120, 40))},
            {"Grünland-Wald",
             PatternedArea("natur.fsm", "Nadelbaum", Rgb(170, 210, 150), Rgb(20, 90, 20))},
            {"Verkehrsfläche", Area(Rgb(215, 215, 215), Rgb(120, 120, 120), 0.25)},
        };
        // Eight values are appended in table order. Each value uses its designation text as both
        // value and description and is marked as included.
        ole::Dispatch values = e.Get("UniqueValues");
        for (const Zone& z : zones) {
            ole::Dispatch v = New("UniqueValue");
            ole::Variant text = z.Value;
            v.Call("_put_Value", ole::ByRef(text));
            v.Put("Description", z.Value);
            v.Put("Include", 1);
            v.PutRef("Style", z.Style);
            values.Call("Append", v);
        }
        return e;
    }

    ole::Dispatch ParcelsByArea() {
        // Classes parcels by FLAECHE into four ranges. The same four greens fill both the colour
        // scheme and the range styles.
        ole::Dispatch e = Entry("RangeLegendEntry", "DKM_GST by FLAECHE", "DKM_GST");
        e.Put("AttributeFieldName", "FLAECHE");
        e.Put("Ascending", 1);
        e.Put("StatisticsMode", 1);
        ole::Dispatch schemes = New("ColorSchemes");
        ole::Dispatch scheme = New("ColorScheme");
        scheme.Put("Name", "Grün");
        auto colours = ole::SafeArray::Variants(4);
        const std::int32_t greens[] = {Rgb(230, 245, 210), Rgb(180, 220, 150), Rgb(110, 180, 90),
                                       Rgb(40, 120, 50)};
        for (std::int32_t i = 0; i < 4; ++i) colours.Put(i, greens[i]);
        scheme.Put("Colors", ole::Variant(std::move(colours)));
        schemes.Call("Add", scheme);
        e.PutRef("ColorSchemes", schemes);
        const double bounds[] = {0, 300, 800, 2000, 100000};
        const char* names[] = {"bis 300 m²", "300 bis 800 m²", "800 bis 2.000 m²", "über 2.000 m²"};
        ole::Dispatch ranges = e.Get("Ranges");
        // Range i spans bounds[i] to bounds[i + 1]. For example, i = 1 gives 300 to 800 with fill
        // greens[1], described as "300 bis 800 m²".
        for (int i = 0; i < 4; ++i) {
            ole::Dispatch r = New("Range");
            ole::Variant low = bounds[i], high = bounds[i + 1];
            r.Call("_Put_RangeMinimum", ole::ByRef(low));
            r.Call("_put_RangeMaximum", ole::ByRef(high));
            r.Put("Description", names[i]);
            r.Put("Include", 1);
            r.PutRef("Style", Area(greens[i], Rgb(60, 60, 60), 0.2));
            ranges.Call("Append", r);
        }
        return e;
    }

    // Combines a transparent area fill, a dashed border decorated with a symbol-font character,
    // and bold text, all in the same dark red. Each call returns new objects.
    ole::Dispatch CommunityStyle() {
        ole::Dispatch any = New("AnyStyle");
        any.PutRef("AreaStyle", Area(Rgb(255, 255, 255), Rgb(120, 0, 0), 0.5, true));
        ole::Dispatch border = New("PatternedLinearStyle");
        border.Put("Color", Rgb(120, 0, 0));
        border.Put("Width", 0.5);
        border.Put("Sequence", Sequence({4, 2, 4}));
        ole::Dispatch mark = New("SymbolFontStyle");
        mark.Put("FontName", "Wingdings");
        mark.Put("Index", 108);
        mark.Put("Size", 2.5);
        mark.Put("Color", Rgb(120, 0, 0));
        border.PutRef("SymbolStyle", mark);
        any.PutRef("LinearStyle", border);
        any.PutRef("TextStyle", Text(Rgb(120, 0, 0), 11, true, {}));
        return any;
    }

    ole::Dispatch Orthophoto(const std::string& title) {
        ole::Dispatch e = Entry("RasterLegendEntry", title, "");
        e.Put("Brightness", 20);
        e.Put("Contrast", 10);
        e.Put("Transparent", 1);
        return e;
    }

    // Must run while drive C: is mapped, because every PointSymbol and PatternedArea call loads a
    // symbol file. Every query named here has to exist, or QueryNamed throws and nothing is saved.
    void Build() {
        ole::Dispatch centre = MapLegend("Karte Ortszentrum");
        Add(centre, Entry("RecordLegendEntry", "GWR_ADRESSEN", "GWR_ADRESSEN",
                          PointSymbol("kataster.fsm", "Adresspunkt", 2.5, Rgb(200, 0, 0))));
        Add(centre,
            Entry("RecordLegendEntry", "DKM_KAT_GEM", "DKM_KAT_GEM", Line(Rgb(120, 0, 0), 0.7, 2)));
        Add(centre, ZoningByDesignation("WIDMUNG by BEZ_LANG"));
        Add(centre, Entry("RecordLegendEntry", "DKM_GST", "DKM_GST",
                          Area(Rgb(255, 255, 255), Rgb(80, 80, 80), 0.25, true)));

        // The second map window gets only the community border and a raster entry that has no
        // recordset.
        ole::Dispatch whole = MapLegend("Karte Gemeinde");
        Add(whole, Entry("RecordLegendEntry", "DKM_KAT_GEM", "DKM_KAT_GEM", CommunityStyle()));
        Add(whole, Orthophoto("Orthofoto 2020"));

        ole::Dispatch kataster = NamedLegend("Kataster");
        ole::Dispatch parcels = Entry("RecordLegendEntry", "DKM_GST", "DKM_GST",
                                      Area(Rgb(255, 250, 220), Rgb(0, 0, 0), 0.25));
        parcels.Put("TitleFont", ole::Variant(Font("Arial", 10, true)));
        parcels.Put("Subtitle", "Grundstücke der DKM");
        // Limits the parcel entry to display scales from 0 to 10000.
        parcels.Call("SetDisplayScaleRange", 0.0, 10000.0);
        Add(kataster, parcels);
        Add(kataster, Entry("RecordLegendEntry", "DKM_KAT_GEM", "DKM_KAT_GEM", CommunityStyle()));
        Add(kataster, ParcelsByArea());
        Add(kataster,
            Entry("RecordLegendEntry", "DKM_GST Beschriftung", "DKM_GST",
                  Text(Rgb(0, 0, 0), 8, false, Area(Rgb(255, 255, 255), Rgb(0, 0, 0), 0.1))));
        // Draws handle marks on the DKM_GST parcels in blue (Rgb(0, 0, 200)).
        ole::Dispatch marks = New("HandleStyle");
        marks.Put("Color", Rgb(0, 0, 200));
        marks.Put("HandleShape", 1);
        marks.Put("Size", 1.5);
        Add(kataster, Entry("RecordLegendEntry", "Grenzpunkte", "DKM_GST", marks));
        ole::Dispatch survey = New("AnyStyle");
        survey.PutRef("PointStyle",
                      PointSymbol("kataster.fsm", "Vermessungspunkt", 3.0, Rgb(0, 0, 0)));
        ole::Dispatch bitmap = New("BitmapStyle");
        bitmap.Put("Size", 4.0);
        bitmap.Put("Alignment", 1);
        // These two point entries are bound to the address points. Only the first uses a
        // symbol-file style; the second uses the bitmap style built above.
        Add(kataster, Entry("RecordLegendEntry", "Vermessungspunkte", "GWR_ADRESSEN", survey));
        Add(kataster, Entry("RecordLegendEntry", "Luftbildpasspunkte", "GWR_ADRESSEN", bitmap));
        Add(kataster, Orthophoto("Orthofoto 2020"));

        // The master legend: what every map of the GeoWorkspace may show.
        ole::Dispatch master(sim::AsDispatch(FDoc.MasterLegend));
        Add(master, Entry("RecordLegendEntry", "DKM_GST", "DKM_GST",
                          Area(Rgb(255, 250, 220), Rgb(0, 0, 0), 0.25)));
        Add(master, Entry("RecordLegendEntry", "GWR_ADRESSEN", "GWR_ADRESSEN",
                          PointSymbol("kataster.fsm", "Adresspunkt", 2.5, Rgb(200, 0, 0))));

        // This entry is bound to a query named "Bauland" rather than a feature class. QueryNamed
        // searches every folder, so that query must exist there.
        ole::Dispatch widmung = NamedLegend("Widmung");
        Add(widmung, ZoningByDesignation("WIDMUNG by BEZ_LANG"));
        ole::Dispatch building = New("PatternedLinearStyle");
        building.Put("Color", Rgb(150, 40, 30));
        building.Put("Width", 0.35);
        building.Put("Sequence", Sequence({2, 1, 2}));
        building.PutRef("SymbolStyle",
                        PointSymbol("widmung.fsm", "Bauland", 2.0, Rgb(150, 40, 30)));
        Add(widmung, Entry("RecordLegendEntry", "Bauland", "Bauland", building));
        ole::Dispatch edge = Line(Rgb(90, 90, 90), 0.5, 1);
        edge.Put("Sequence", Sequence({3, 1}));
        edge.Put("BackSequence", Sequence({1, 1}));
        edge.Put("ForeSequence", Sequence({2, 2}));
        edge.Put("BackColor", Rgb(255, 255, 255));
        edge.Put("BackWidth", 0.8);
        Add(widmung, Entry("RecordLegendEntry", "Widmungsgrenzen", "WIDMUNG", edge));
        ole::Dispatch roads = New("AnyStyle");
        roads.PutRef("AreaStyle", Area(Rgb(215, 215, 215), Rgb(120, 120, 120), 0.25));
        roads.PutRef("LinearStyle", Line(Rgb(120, 120, 120), 0.25));
        roads.PutRef("PointStyle", PointSymbol("widmung.fsm", "Pfeil", 2.0, Rgb(80, 80, 80)));
        Add(widmung, Entry("RecordLegendEntry", "Verkehrsflächen", "WIDMUNG", roads));
    }

private:
    // Scans only the queries directly held by each query folder, skipping items that are not host
    // query folders. Returns the first query whose Name equals `name` exactly.
    ole::ComPtr<ole::IDispatch> QueryNamed(const std::string& name) const {
        for (const auto& folderItem : FDoc.QueryFolders->Items()) {
            auto* folder = sim::HostImpl<sim::TQueryFolder>(folderItem.Get());
            if (!folder) continue;
            for (const auto& q : folder->Queries->Items())
                if (ole::Dispatch(q).Get("Name").ToText() == name) return q;
        }
        throw kv::Error("the demo GeoWorkspace has no query \"" + name + "\"");
    }

    // Non-owning; it is shared by every method that looks up windows, legends or queries.
    sim::TGeoWorkspace& FDoc;
};

} // namespace

// Writes the symbol files before loading the workspace, so the files exist when the styles load
// them.
void WriteDemoLegends(const std::string& workspaceFile, const std::string& outDir) {
    for (const char* folder : {"C/Orvana/Symbols", "D/Symbole"}) {
        fs::path dir = fs::path(outDir) / folder;
        fs::create_directories(dir);
        for (const SymbolFileText& f : SymbolFiles) {
            // Binary mode with truncation rewrites the files of an earlier run byte for byte. A
            // failed write or flush throws and names the path.
            std::ofstream out(dir / f.Name, std::ios::binary | std::ios::trunc);
            if (!(out << f.Text) || !out.flush())
                throw kv::Error((dir / f.Name).string() + ": cannot be written");
        }
    }
    // The symbol service finds "C:\Orvana\Symbols\..." through drive C:; the mapping is
    // put back afterwards, so that a program that made the demo keeps its own.
    std::string before = kv::DriveFolder('C');
    // The mapping is process-wide, so every path below that starts with "C:\" resolves under the
    // output folder until `before` is restored.
    kv::SetDriveFolder('C', (fs::path(outDir) / "C").string());
    try {
        ole::ComPtr<sim::TGeoWorkspace> doc = sim::LoadGeoWorkspaceFile(workspaceFile);
        LegendBuilder(*doc).Build();
        // Set after the legends are built and before saving, so the saved .gws carries the demo's
        // version text.
        doc->HostVersion = DemoHostVersion;
        sim::SaveLegendWorld(*doc, workspaceFile);
    } catch (...) {
        kv::SetDriveFolder('C', before);
        throw;
    }
    kv::SetDriveFolder('C', before);
}

} // namespace demo
