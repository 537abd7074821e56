/*
 * Points the symbol files used by the active map window's legend at a folder the user picks.
 * Execute shows the path window, sets FNewPath and walks every legend entry. On hosts up to major
 * version 5, each symbol object found in the entry styles is replaced by one loaded from the new
 * folder. On later hosts, the Source text "file;symbol" of each matching symbol style definition
 * is rewritten in place. FNewPath must be set before the walk, because every update method reads
 * it.
 */
#include "services/UpdateSymbolPath.h"

#include "host/HostIds.h"
#include "host/Legend.h"
#include "platform/base/WinPath.h"
#include "platform/locale/Locale.h"
#include "services/FormSelectPath.h"

namespace kv {

namespace {

namespace sp = host::StyleProperty;

// Reads the Value of property `name` through the definition's StyleProperties collection.
ole::Variant StyleValue(const ole::Dispatch& definition, const char* name) {
    ole::Dispatch properties = definition.Get("StyleProperties");
    return ole::Dispatch(properties.Get("Item", name)).Get("Value");
}

// The map view of the active window; nothing when the active window is none or
// has no map view (a data window).
ole::Dispatch ActiveMapView(const ole::Dispatch& app) {
    ole::Dispatch window = app.Get(host::AppDispId::ActiveWindow);
    if (!window || window.Get("Type").ToText() != host::TypeName::MapWindow) return {};
    return window.Get("MapView");
}

} // namespace

// Adds a backslash to a non-empty folder that does not already end in '\' or '/'. For example,
// "C:\Sym" becomes "C:\Sym\". An empty folder stays empty so that Execute can reject it.
std::string CompleteSymbolFolder(const std::string& folder) {
    if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
    return folder + '\\';
}

TUpdateSymbolPath::TUpdateSymbolPath(ui::TComponent* AOwner) : ui::TComponent(AOwner) {}

void TUpdateSymbolPath::Execute() {
    ole::Dispatch app(FGeoMedia);
    const std::string version = app.Get(host::AppDispId::Version).ToText();
    // The major version is read from the first two characters of the version text; a text starting
    // "06" gives 6.
    const int major = StrToInt(version.substr(0, 2));

    ui::Ptr<TfrmSelectPath> form = ui::Make<TfrmSelectPath>(nullptr);
    form->SetGeoMedia(FGeoMedia);
    form->SetPath(host::DefaultSymbolFolder);
    const bool confirmed = form->ShowModal() == ui::mrOk;

    // Taken only now: a command of the path window may have changed the active window.
    ole::Dispatch view = ActiveMapView(app);
    if (confirmed) {
        if (!view) throw Error("There is no active map window: the symbol paths were not updated.");
        // Joined to file names as it stands, so a typed folder needs its separator.
        FNewPath = CompleteSymbolFolder(form->Path());
        if (FNewPath.empty())
            throw Error("No symbol path was given: the symbol paths were not updated.");
        ole::Dispatch legend = view.Get("Legend");
        ole::Dispatch entries = legend.Get("LegendEntries");
        // Legend collections are walked from 1 to Count.
        const int count = entries.Get("Count").ToInt();
        for (int i = 1; i <= count; ++i) {
            ole::Dispatch entry = entries.Get("Item", i);
            // Above version 5, entries carry style definitions; up to 5, they carry style objects.
            if (major > 5)
                UpdateLegendEntry(entry);
            else
                UpdateLegacyLegendEntry(entry);
        }
    }
    // The view is refreshed whenever a map view exists, even when the path window was cancelled.
    if (view) view.Call("Refresh", true);
}

// --- hosts up to version 5 -------------------------------------------------------------

void TUpdateSymbolPath::UpdateLegacyLegendEntry(const ole::Dispatch& entry) {
    const std::string type = entry.Get("Type").ToText();
    // Names the entry's collection of class styles. Range and unique-value entries have one;
    // record entries have only their own style.
    const char* classes = nullptr;
    if (type == host::LegendTypeName::RangeLegendEntry)
        classes = "Ranges";
    else if (type == host::LegendTypeName::UniqueValueLegendEntry)
        classes = "UniqueValues";
    else if (type != host::LegendTypeName::RecordLegendEntry)
        return; // raster entries have no style, other kinds hold no symbols
    UpdateStyle(entry.Get("Style"));
    if (!classes) return;
    ole::Dispatch list = entry.Get(classes);
    const int count = list.Get("Count").ToInt();
    for (int i = 1; i <= count; ++i) UpdateStyle(ole::Dispatch(list.Get("Item", i)).Get("Style"));
}

void TUpdateSymbolPath::UpdateStyle(const ole::Dispatch& style) {
    if (style) UpdateStyle(style, style.Get("Type").ToText());
}

// An AnyStyle recurses into each part whose bit is set in StyleTypes; with the Point and Text bits
// set, only PointStyle and TextStyle are visited. The TryAs checks also catch styles whose Type
// text does not match but which offer the patterned-linear or point-symbol interface.
void TUpdateSymbolPath::UpdateStyle(const ole::Dispatch& style, const std::string& kind) {
    if (!style) return;
    if (kind == "AnyStyle") {
        static const struct {
            int Bit;
            const char* Member;
        } parts[] = {{host::AnyStyleBit::Point, "PointStyle"},
                     {host::AnyStyleBit::Linear, "LinearStyle"},
                     {host::AnyStyleBit::Area, "AreaStyle"},
                     {host::AnyStyleBit::Text, "TextStyle"}};
        const int types = style.Get("StyleTypes").ToInt();
        for (const auto& part : parts)
            if (types & part.Bit) UpdateStyle(style.Get(part.Member));
        return;
    }
    // These kinds hold no symbol, so nothing is updated.
    if (kind == "AreaStyle" || kind == "BitmapStyle" || kind == "HandleStyle" ||
        kind == "LinearStyle")
        return;
    if (kind == "PatternedAreaStyle") return UpdateSymbolOf(style);
    if (kind == "PatternedLinearStyle" || style.TryAs<host::DGMPatternedLinearStyle>())
        return UpdateStyle(style.Get("SymbolStyle"));
    if (kind == "PointSymbolStyle" || style.TryAs<host::DGMPointSymbolStyle>())
        return UpdateSymbolOf(style);
}

void TUpdateSymbolPath::UpdateSymbolOf(const ole::Dispatch& style) {
    ole::Dispatch symbol = style.Get("Symbol");
    if (!symbol) return; // a style without a symbol refers to no file
    // Written back also when unchanged, as the host expects a complete style.
    style.PutRef("Symbol", UpdateSymbol(symbol));
}

ole::Variant TUpdateSymbolPath::UpdateSymbol(const ole::Dispatch& symbol) {
    const std::string file = symbol.Get("Filename").ToText();
    // An exact text comparison, so the same folder spelled differently is treated as different and
    // reloaded.
    if (WinFolderPart(file) == FNewPath) return symbol;
    // One service per symbol: a service holds one loaded file.
    ole::Dispatch service = ole::Dispatch(FGeoMedia).Call(host::AppDispId::CreateService,
                                                          host::LegendProgId::SymbolFileService);
    // The old file name is kept under the new folder: "D:\Old\a.sym" with FNewPath "E:\Sym\" loads
    // "E:\Sym\a.sym". The symbol is then fetched by its old name.
    service.Call("Load", FNewPath + WinFileNamePart(file));
    return service.Call("GetSymbol", symbol.Get("Name").ToText());
}

// --- hosts from version 6 on -------------------------------------------------------------

void TUpdateSymbolPath::UpdateLegendEntry(const ole::Dispatch& entry) {
    // Sub-entries are handled recursively, so nested entries at any depth are updated.
    UpdateStyleDefinition(entry.Get("Style"));
    ole::Dispatch subEntries = entry.Get("SubEntries");
    if (!subEntries) return;
    const int count = subEntries.Get("Count").ToInt();
    for (int i = 1; i <= count; ++i) UpdateLegendEntry(subEntries.Get("Item", i));
}

// Pattern fill and pattern line definitions keep their symbol in a nested point style definition.
// Component definitions are walked as well, whatever the type.
void TUpdateSymbolPath::UpdateStyleDefinition(const ole::Dispatch& definition) {
    if (!definition) return;
    const std::string type = StyleValue(definition, sp::StyleType).ToText();
    if (type == sp::PatternFillStyle || type == sp::PatternLineStyle)
        UpdateStyleDefinition(StyleValue(definition, sp::PointStyle).ToDispatchOrNull());
    else if (type == sp::SymbolStyle)
        UpdateSymbolDefinition(definition);
    // Components are indexed from 0, unlike the legend collections.
    const int count = definition.Get("ComponentCount").ToInt();
    for (int i = 0; i < count; ++i)
        UpdateStyleDefinition(definition.Get("ComponentStyleDefinition", i));
}

void TUpdateSymbolPath::UpdateSymbolDefinition(const ole::Dispatch& definition) {
    // Only definitions whose renderer name equals sp::FsmRenderer carry a file in Source.
    if (StyleValue(definition, sp::SymbolRendererName).ToText() != sp::FsmRenderer) return;
    const std::string source = StyleValue(definition, sp::Source).ToText();
    // Source is split at ';'; only the first two tokens are kept, so "D:\Old\a.sym;Tree" becomes
    // "E:\Sym\a.sym;Tree", and anything after a second ';' is dropped.
    const std::string symbolName = ExtractToken(source, ';', 1);
    const std::string file = ExtractToken(source, ';', 0);
    if (WinFolderPart(file) == FNewPath) return;
    ole::Dispatch properties = definition.Get("StyleProperties");
    ole::Dispatch(properties.Get("Item", sp::Source))
        .Put("Value", FNewPath + WinFileNamePart(file) + ";" + symbolName);
}

} // namespace kv
