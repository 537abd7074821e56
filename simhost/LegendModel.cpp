/*
 * Converts legend entries and styles between two models. The classic model uses typed objects:
 * linear, area, compound and bag-based styles, and record, range, unique-value and raster entries.
 * The generic model uses a TStyleDefinition or TLegendEntry holding named properties, components
 * and sub-entries. StyleToDefinition and DefinitionToStyle are the two directions for styles,
 * matched through the StyleKinds table; ToGenericEntry and ToClassicEntry do the same for entries
 * and call the style converters for their "Style". ConvertLegendWorld rewrites every legend of a
 * document into the model its version uses.
 */
#include "simhost/LegendModel.h"

#include "simhost/ComApplication.h"

#include <array>

namespace sim {

namespace {

namespace sp = host::StyleProperty;
namespace lp = host::LegendProperty;

// Each row is one classic style class. It gives the class name (also the suffix of its "GeoMedia."
// ProgID) and the StyleType text of the generic model. Symbol styles also give the renderer that
// decides between rows sharing a StyleType.
struct StyleKind {
    const char* Kind;
    const char* StyleType;
    const char* Renderer; // for symbol styles: the renderer that tells them apart
};

// Point symbols and symbol-font characters are both "Symbol Style"s of the newer
// model; their renderer tells them apart.
constexpr std::array<StyleKind, 10> StyleKinds{{
    {"AnyStyle", "Compound Style", nullptr},
    {"AreaStyle", "Area Style", nullptr},
    {"BitmapStyle", "Bitmap Style", nullptr},
    {"HandleStyle", "Handle Style", nullptr},
    {"LinearStyle", "Line Style", nullptr},
    {"PatternedAreaStyle", sp::PatternFillStyle, nullptr},
    {"PatternedLinearStyle", sp::PatternLineStyle, nullptr},
    {"PointSymbolStyle", sp::SymbolStyle, sp::FsmRenderer},
    {"SymbolFontStyle", sp::SymbolStyle, "Font"},
    {"TextStyle", "Text Style", nullptr},
}};

// AnyBits[i] is the StyleTypes bit that enables the sub-style named AnyRoles[i]. The order must
// match the sub-style pointers listed in StyleToDefinition.
constexpr std::array<int, 4> AnyBits{host::AnyStyleBit::Point, host::AnyStyleBit::Linear,
                                     host::AnyStyleBit::Area, host::AnyStyleBit::Text};
constexpr std::array<const char*, 4> AnyRoles{"PointStyle", "LinearStyle", "AreaStyle",
                                              "TextStyle"};

// Styles with a member table are converted member by member; null sends every other style down the
// property-bag path.
const ole::MemberTable* TableOf(ole::IDispatch* style) {
    if (HostImpl<TLinearStyle>(style)) return &TLinearStyle::Table();
    if (HostImpl<TAreaStyle>(style)) return &TAreaStyle::Table();
    if (HostImpl<TAnyStyle>(style)) return &TAnyStyle::Table();
    return nullptr;
}

// Looks through a by-reference variant, via Value(), before testing for an object.
bool IsObject(const ole::Variant& v) {
    auto t = v.Value().ValueType();
    return t == ole::VT_DISPATCH || t == ole::VT_UNKNOWN;
}

// The style definition held by a property, or null.
TStyleDefinition* DefinitionIn(const TPropertySet& set, std::string_view name) {
    TProperty* p = set.Find(name);
    return p && IsObject(p->Value) ? HostImpl<TStyleDefinition>(UnknownOf(p->Value.Value()))
                                   : nullptr;
}

std::string TextIn(const TPropertySet& set, std::string_view name) {
    TProperty* p = set.Find(name);
    // Values that are not text read as empty, so a missing or numeric StyleType matches no kind.
    return p && p->Value.Value().ValueType() == ole::VT_BSTR ? p->Value.ToText() : std::string();
}

// A symbol becomes a point-symbol definition whose Source is "file;name"; anything that is not a
// host symbol gives null.
ole::ComPtr<TStyleDefinition> SymbolDefinition(ole::IDispatch* symbol) {
    auto* s = HostImpl<TSymbol>(symbol);
    if (!s) return nullptr;
    auto def = ole::Make<TStyleDefinition>();
    def->StyleProperties->Set(sp::StyleType, sp::SymbolStyle);
    def->StyleProperties->Set(sp::SymbolRendererName, sp::FsmRenderer);
    def->StyleProperties->Set(sp::Source, s->Text("Filename") + ";" + s->Text("Name"));
    return def;
}

// The symbol a "Source" "path;name" names; null without a source.
ole::ComPtr<ole::IDispatch> SymbolOfDefinition(const TStyleDefinition* def) {
    if (!def || !def->StyleProperties->Find(sp::Source)) return nullptr;
    std::string source = TextIn(*def->StyleProperties, sp::Source);
    // Splits "path;name[;...]", so "a.fsm;Pin;x" gives the path "a.fsm" and the name "Pin". With
    // no ';', the whole text is the path and the name is empty.
    size_t cut = source.find(';');
    std::string name = cut == std::string::npos ? "" : source.substr(cut + 1);
    return AsDispatch(MakeSymbol(source.substr(0, cut), name.substr(0, name.find(';'))));
}

// The values of a style of the highlight classes: every readable and writable member
// that is no object (sub-styles and boundaries become components).
void TableValuesTo(ole::IDispatch* style, const ole::MemberTable& table, TPropertySet& set) {
    ole::Dispatch d(style);
    for (const ole::Member& m : table.All()) {
        // Only plain read-write properties take part; members with parameters, or lacking either
        // accessor, are skipped.
        if (!m.Get || !m.Put || m.Params) continue;
        ole::Variant v;
        try {
            v = d.Get(m.Name);
        } catch (const ole::ComError&) {
            continue; // a linear style without sequences
        }
        // Empty results are not stored, so absent values stay absent in the definition.
        if (!IsObject(v) && !v.IsEmpty()) set.Set(m.Name, v);
    }
}

void TableValuesFrom(const TPropertySet& set, const ole::MemberTable& table,
                     ole::IDispatch* style) {
    ole::Dispatch d(style);
    for (const ole::Member& m : table.All()) {
        if (!m.Get || !m.Put || m.Params) continue;
        TProperty* p = set.Find(m.Name);
        // Object values are skipped here; sub-styles and boundaries are restored separately by the
        // caller.
        if (!p || IsObject(p->Value)) continue;
        try {
            d.Put(m.Name, p->Value);
        } catch (const ole::ComError&) {
            // a member this style refuses (sequences) stays as the new style has it
        }
    }
}

const StyleKind* KindOfDefinition(const TStyleDefinition& def) {
    std::string type = TextIn(*def.StyleProperties, sp::StyleType);
    std::string renderer = TextIn(*def.StyleProperties, sp::SymbolRendererName);
    // The first row wins whose StyleType matches and whose renderer matches or is unnamed; the two
    // symbol rows are told apart only by the renderer.
    for (const StyleKind& k : StyleKinds)
        if (type == k.StyleType && (!k.Renderer || renderer == k.Renderer)) return &k;
    return nullptr;
}

// The entry properties that both models keep as properties of their own.
bool SharedEntryProperty(std::string_view name) {
    // CopyShared copies Title, Visible, RecordSet and GeometryFieldName, and Style is converted
    // separately, so the property loops skip all five.
    for (std::string_view n : {"Title", "Visible", "Style", "RecordSet", "GeometryFieldName"})
        if (n == name) return true;
    return false;
}

void CopyShared(const TEntryCommon& from, TEntryCommon& to) {
    for (const char* name : {"Title", "Visible", "RecordSet", "GeometryFieldName"})
        to.SetValue(name, from.Value(name));
    to.ScaleMinimum = from.ScaleMinimum;
    to.ScaleMaximum = from.ScaleMaximum;
}

// Builds one generic class sub-entry from a range or unique value. It holds the class type, the
// class value, the title, the display flag, the heading font and colour, and the converted style.
// The new entry's default properties are cleared first so that only these remain.
ole::ComPtr<TLegendEntry> ClassSubEntry(TBagObject& value, int classType, const ole::Variant& cls) {
    auto sub = ole::Make<TLegendEntry>();
    sub->PropertySet->Items.clear();
    sub->PropertySet->Set(lp::ClassType, classType);
    sub->PropertySet->Set(lp::Class, cls);
    sub->PropertySet->Set(lp::Title, value.Value("Description"));
    sub->PropertySet->Set(lp::DisplayVisible, value.Value("Include"));
    sub->PropertySet->Set("HeadingFontColor", value.Value("HeadingFontColor"));
    // The heading font is copied only when one is set, so no Nothing value is stored.
    if (value.Obj("HeadingFont")) sub->PropertySet->Set("HeadingFont", value.Value("HeadingFont"));
    sub->SetValue("Title", value.Value("Description"));
    sub->SetValue("Style", AsDispatch(StyleToDefinition(value.Obj("Style").Get())));
    return sub;
}

// Reverses ClassSubEntry. Only properties present on the sub-entry overwrite the classic value's
// defaults, while Style is always set, to nothing when the sub-entry has none.
void FillClassValue(TBagObject& value, const TLegendEntry& sub) {
    const TPropertySet& set = *sub.PropertySet;
    for (auto [prop, name] : {std::pair{lp::Title, "Description"},
                              {lp::DisplayVisible, "Include"},
                              {"HeadingFontColor", "HeadingFontColor"},
                              {"HeadingFont", "HeadingFont"}})
        if (TProperty* p = set.Find(prop)) value.SetValue(name, p->Value);
    value.SetValue("Style", AsDispatch(DefinitionToStyle(sub.Obj("Style").Get())));
}

} // namespace

// Gives an empty text for an unknown kind.
std::string StyleTypeOf(const std::string& kind) {
    for (const StyleKind& k : StyleKinds)
        if (kind == k.Kind) return k.StyleType;
    return {};
}

ole::ComPtr<TStyleDefinition> StyleToDefinition(ole::IDispatch* style) {
    if (!style) return nullptr;
    // A definition passed in is returned as it is.
    if (auto* def = HostImpl<TStyleDefinition>(style)) return ole::ComPtr<TStyleDefinition>(def);
    std::string kind = ole::Dispatch(style).Get("Type").ToText();
    const StyleKind* k = nullptr;
    for (const StyleKind& candidate : StyleKinds)
        if (kind == candidate.Kind) k = &candidate;
    // A Type text matching no row gives null instead of failing.
    if (!k) return nullptr;
    auto def = ole::Make<TStyleDefinition>();
    TPropertySet& set = *def->StyleProperties;
    set.Set(sp::StyleType, k->StyleType);
    if (k->Renderer) set.Set(sp::SymbolRendererName, k->Renderer);

    if (const ole::MemberTable* table = TableOf(style)) {
        TableValuesTo(style, *table, set);
        // A compound style records one component per sub-style that is both enabled and set, in
        // the order point, linear, area, text; DefinitionToStyle reads them back in enabled-bit
        // order.
        if (auto* any = HostImpl<TAnyStyle>(style)) {
            const ole::ComPtr<ole::IDispatch>* subs[] = {&any->PointStyle, &any->LinearStyle,
                                                         &any->AreaStyle, &any->TextStyle};
            for (size_t i = 0; i < AnyBits.size(); ++i)
                if ((any->StyleTypes & AnyBits[i]) && *subs[i])
                    def->Components.push_back(StyleToDefinition(subs[i]->Get()));
        }
        // An area style's boundary line style becomes its component.
        if (auto* area = HostImpl<TAreaStyle>(style))
            def->Components.push_back(StyleToDefinition(AsDispatch(area->Boundary).Get()));
        return def;
    }
    // A style without a member table must be a bag object; any other object fails here with a host
    // text.
    auto* bag = RequireHostImpl<TBagObject>(style, "the style");
    for (const PropDef& p : bag->Class().Props) {
        const ole::Variant& v = bag->Value(p.Name);
        std::string_view name = p.Name;
        if (p.Kind != PropKind::Obj) {
            if (!v.IsEmpty()) set.Set(p.Name, v);
        } else if (name == "Symbol" && HostImpl<TPointSymbolStyle>(style)) {
            if (auto symbol = SymbolDefinition(bag->Obj(p.Name).Get()))
                set.Set(sp::Source, symbol->StyleProperties->Get(sp::Source));
        } else if (name == "Symbol") {
            if (auto symbol = SymbolDefinition(bag->Obj(p.Name).Get()))
                set.Set(sp::PointStyle, AsDispatch(symbol));
        } else if (name == "SymbolStyle") {
            if (auto inner = StyleToDefinition(bag->Obj(p.Name).Get()))
                set.Set(sp::PointStyle, AsDispatch(inner));
        } else if (name == "BoxStyle") {
            if (auto inner = StyleToDefinition(bag->Obj(p.Name).Get()))
                set.Set(p.Name, AsDispatch(inner));
        } else if (!v.IsNothing() && !v.IsEmpty()) {
            set.Set(p.Name, v); // fonts and pictures as they are
        }
    }
    // A patterned area keeps its boundary as component 0, like an area style.
    if (auto* pa = HostImpl<TPatternedAreaStyle>(style))
        def->Components.push_back(StyleToDefinition(AsDispatch(pa->Boundary).Get()));
    return def;
}

ole::ComPtr<ole::IDispatch> DefinitionToStyle(ole::IDispatch* definition) {
    auto* def = HostImpl<TStyleDefinition>(definition);
    if (!def) return ole::ComPtr<ole::IDispatch>(definition); // a style object already, or none
    const StyleKind* k = KindOfDefinition(*def);
    // A definition whose type and renderer match no row gives null.
    if (!k) return nullptr;
    ole::ComPtr<ole::IDispatch> style = CreateHostObject(std::string("GeoMedia.") + k->Kind);
    const TPropertySet& set = *def->StyleProperties;
    // Indexes past the last component give null, which the conversions below skip.
    auto component = [&](size_t i) -> ole::IDispatch* {
        return i < def->Components.size() ? AsDispatch(def->Components[i]).Get() : nullptr;
    };

    if (const ole::MemberTable* table = TableOf(style.Get())) {
        TableValuesFrom(set, *table, style.Get());
        if (auto* any = HostImpl<TAnyStyle>(style.Get())) {
            // Components are taken in order, one for each enabled bit. For example, with the
            // linear and text bits set, component 0 becomes LinearStyle and component 1 becomes
            // TextStyle.
            size_t next = 0;
            std::int32_t bits = any->StyleTypes;
            for (size_t i = 0; i < AnyBits.size(); ++i)
                if (bits & AnyBits[i])
                    if (auto sub = DefinitionToStyle(component(next++)))
                        ole::Dispatch(style).PutRef(AnyRoles[i], sub);
            // StyleTypes is put back to the value read before the sub-styles were set.
            any->StyleTypes = bits;
        }
        // The boundary component's line properties are written into the area style's existing
        // boundary object instead of replacing it.
        if (auto* area = HostImpl<TAreaStyle>(style.Get()); area && component(0))
            if (auto* edge = HostImpl<TStyleDefinition>(component(0)))
                TableValuesFrom(*edge->StyleProperties, TLinearStyle::Table(),
                                AsDispatch(area->Boundary).Get());
        return style;
    }
    auto* bag = RequireHostImpl<TBagObject>(style.Get(), "the style");
    for (const PropDef& p : bag->Class().Props) {
        std::string_view name = p.Name;
        // Plain values are copied into the bag; values held as objects are left to the object
        // branches.
        if (p.Kind != PropKind::Obj) {
            if (TProperty* v = set.Find(name); v && !IsObject(v->Value))
                bag->SetValue(name, v->Value);
        } else if (name == "Symbol" && HostImpl<TPointSymbolStyle>(style.Get())) {
            if (auto symbol = SymbolOfDefinition(def)) bag->SetValue(name, symbol);
        } else if (name == "Symbol") {
            if (auto symbol = SymbolOfDefinition(DefinitionIn(set, sp::PointStyle)))
                bag->SetValue(name, symbol);
        } else if (name == "SymbolStyle") {
            if (auto* inner = DefinitionIn(set, sp::PointStyle))
                bag->SetValue(name, DefinitionToStyle(
                                        AsDispatch(ole::ComPtr<TStyleDefinition>(inner)).Get()));
        } else if (TProperty* v = set.Find(name); v && IsObject(v->Value)) {
            auto* inner = HostImpl<TStyleDefinition>(UnknownOf(v->Value.Value()));
            bag->SetValue(
                name, inner ? ole::Variant(DefinitionToStyle(static_cast<ole::IDispatch*>(inner)))
                            : v->Value);
        }
    }
    if (auto* pa = HostImpl<TPatternedAreaStyle>(style.Get()))
        if (auto* edge = HostImpl<TStyleDefinition>(component(0)))
            TableValuesFrom(*edge->StyleProperties, TLinearStyle::Table(),
                            AsDispatch(pa->Boundary).Get());
    return style;
}

// Classic entries become generic TLegendEntry objects; anything else, including an already generic
// entry, is returned unchanged.
ole::ComPtr<ole::IDispatch> ToGenericEntry(ole::IDispatch* entry) {
    auto* classic = HostImpl<TEntryCommon>(entry);
    if (!classic || HostImpl<TLegendEntry>(entry)) return ole::ComPtr<ole::IDispatch>(entry);
    auto generic = ole::Make<TLegendEntry>();
    CopyShared(*classic, *generic);
    generic->SetValue("Style", AsDispatch(StyleToDefinition(classic->Obj("Style").Get())));
    TPropertySet& set = *generic->PropertySet;
    // The entry type follows the classic class: range, unique value, or Standard for all other
    // classes.
    auto* range = dynamic_cast<TRangeLegendEntry*>(classic);
    auto* unique = dynamic_cast<TUniqueValueLegendEntry*>(classic);
    set.Set(lp::LegendEntryType, range    ? lp::RangeThematic
                                 : unique ? lp::UniqueValueThematic
                                          : lp::Standard);
    for (const PropDef& p : classic->Class().Props) {
        if (SharedEntryProperty(p.Name)) continue;
        const ole::Variant& v = classic->Value(p.Name);
        // AttributeFieldName is renamed to the generic thematic field. Other properties are
        // copied, except empty values and unset objects.
        if (std::string_view(p.Name) == "AttributeFieldName")
            set.Set(lp::ThematicAttributeField, v);
        else if (!(p.Kind == PropKind::Obj && v.IsNothing()) && !v.IsEmpty())
            set.Set(p.Name, v);
    }
    if (range)
        for (const auto& item : range->Ranges->Items()) {
            auto* r = RequireHostImpl<TRange>(item.Get(), "the range");
            // Each range becomes a sub-entry whose class is the two-element array [Minimum,
            // Maximum].
            auto bounds = ole::SafeArray::Variants(2);
            bounds.Put(0, r->Minimum);
            bounds.Put(1, r->Maximum);
            generic->SubEntries->Add(
                AsDispatch(ClassSubEntry(*r, ClassType::Range, ole::Variant(std::move(bounds)))));
        }
    if (unique)
        for (const auto& item : unique->UniqueValues->Items()) {
            auto* u = RequireHostImpl<TUniqueValue>(item.Get(), "the unique value");
            generic->SubEntries->Add(
                AsDispatch(ClassSubEntry(*u, ClassType::UniqueValue, u->UniqueValue)));
        }
    return AsDispatch(generic);
}

ole::ComPtr<ole::IDispatch> ToClassicEntry(ole::IDispatch* entry) {
    auto* generic = HostImpl<TLegendEntry>(entry);
    if (!generic) return ole::ComPtr<ole::IDispatch>(entry);
    const TPropertySet& set = *generic->PropertySet;
    // A missing entry type counts as Standard. A Standard entry carrying Brightness becomes a
    // raster entry, otherwise a record entry, and any other type has no classic class.
    std::string type =
        set.Find(lp::LegendEntryType) ? TextIn(set, lp::LegendEntryType) : lp::Standard;
    const char* progId = type == lp::RangeThematic ? host::LegendProgId::RangeLegendEntry
                         : type == lp::UniqueValueThematic
                             ? host::LegendProgId::UniqueValueLegendEntry
                         : type != lp::Standard   ? nullptr
                         : set.Find("Brightness") ? host::LegendProgId::RasterLegendEntry
                                                  : host::LegendProgId::RecordLegendEntry;
    if (!progId) return ole::ComPtr<ole::IDispatch>(entry); // a kind the classic model lacks
    ole::ComPtr<ole::IDispatch> made = CreateLegendObject(progId);
    auto* classic = RequireHostImpl<TEntryCommon>(made.Get(), "the new entry");
    CopyShared(*generic, *classic);
    // Raster entries are given no style.
    if (!dynamic_cast<TRasterLegendEntry*>(classic))
        classic->SetValue("Style", DefinitionToStyle(generic->Obj("Style").Get()));
    for (const PropDef& p : classic->Class().Props) {
        if (SharedEntryProperty(p.Name)) continue;
        std::string_view name =
            p.Name == std::string_view("AttributeFieldName") ? lp::ThematicAttributeField : p.Name;
        // Only properties the generic entry carries are set; the rest keep the new entry's
        // defaults.
        if (TProperty* v = set.Find(name)) classic->SetValue(p.Name, v->Value);
    }
    // Sub-entries become classes only of range and unique-value entries; for other kinds, they add
    // nothing.
    for (const auto& item : generic->SubEntries->Items()) {
        auto* sub = RequireHostImpl<TLegendEntry>(item.Get(), "the class sub-entry");
        ole::Variant cls =
            sub->PropertySet->Find(lp::Class) ? sub->PropertySet->Get(lp::Class) : ole::Variant();
        if (auto* range = dynamic_cast<TRangeLegendEntry*>(classic)) {
            auto r = ole::Make<TRange>();
            FillClassValue(*r, *sub);
            const ole::Variant& bounds = cls.Value();
            // A class array with at least two elements gives its first two as the bounds. Any
            // other value becomes both bounds, so 5 gives Minimum = Maximum = 5.
            if (bounds.IsArray() && bounds.Array().UBound() > bounds.Array().LBound()) {
                r->Minimum = bounds.Array().Get(bounds.Array().LBound());
                r->Maximum = bounds.Array().Get(bounds.Array().LBound() + 1);
            } else {
                r->Minimum = r->Maximum = bounds;
            }
            range->Ranges->Add(AsDispatch(r));
        } else if (auto* unique = dynamic_cast<TUniqueValueLegendEntry*>(classic)) {
            auto u = ole::Make<TUniqueValue>();
            FillClassValue(*u, *sub);
            // An empty or null class gives an empty unique value; any other class is taken as
            // text.
            u->UniqueValue = cls.IsEmpty() || cls.IsNull() ? std::string() : cls.ToText();
            unique->UniqueValues->Add(AsDispatch(u));
        }
    }
    return made;
}

void ConvertLegendWorld(TGeoWorkspace& doc, const std::string& version) {
    // The target model depends only on the version text.
    bool generic = UsesGenericLegendModel(version);
    auto convert = [&](TLegend& legend) {
        // The entries are copied out and the collection is cleared, then it is refilled in the
        // same order with the converted objects.
        std::vector<ole::ComPtr<ole::IDispatch>> entries = legend.Entries->Items();
        legend.Entries->Clear();
        for (const auto& e : entries)
            legend.Entries->Add(generic ? ToGenericEntry(e.Get()) : ToClassicEntry(e.Get()));
    };
    // The legends of map windows, the document's stand-alone legends and the master legend are all
    // converted.
    for (const auto& item : doc.Windows->Items())
        if (auto* w = HostImpl<TWindow>(item.Get()); w && w->MapView) convert(*w->MapView->Legend);
    for (const auto& item : doc.Legends->Items())
        if (auto* l = HostImpl<TLegend>(item.Get())) convert(*l);
    convert(*doc.MasterLegend);
}

} // namespace sim
