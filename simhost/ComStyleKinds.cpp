/*
 * Defines the bag classes of the extra legend style kinds, the range and unique-value objects, the
 * symbol file service and the version-6 style definitions. Most bag classes get a constructor and
 * a BagClass built once, on first use, from their property list. Some add named members as lambdas
 * that cast the TBagObject back to the concrete class. TSymbolFileService reads a file's symbol
 * names on Load and afterwards hands out symbol objects only for names in that list.
 * TStyleDefinition pairs a property set with nested component definitions and copies them deeply
 * on Clone.
 */
#include "simhost/ComStyleKinds.h"

#include "platform/base/Error.h"
#include "platform/base/WinPath.h"
#include "simhost/data/SymbolFile.h"

namespace sim {

// The constructor hands Def() to TBagObject, so every instance shares one BagClass. The
// function-local static builds it once, from the property list expanded through SIM_PROPDEF plus
// any extra members passed as the trailing arguments.
#define SIM_BAG_DEF(CLS, TYPE, PROPS, ...)                                                         \
    CLS::CLS() : TBagObject(Def()) {}                                                              \
    const BagClass& CLS::Def() {                                                                   \
        static const BagClass def(TYPE, {PROPS(SIM_PROPDEF)}, {__VA_ARGS__});                      \
        return def;                                                                                \
    }

// None of these kinds has members beyond its property list, so the trailing member list is empty.
SIM_BAG_DEF(TBitmapStyle, "BitmapStyle", HOST_BITMAP_STYLE_PROPS)
SIM_BAG_DEF(THandleStyle, "HandleStyle", HOST_HANDLE_STYLE_PROPS)
SIM_BAG_DEF(TSymbolFontStyle, "SymbolFontStyle", HOST_SYMBOL_FONT_STYLE_PROPS)
SIM_BAG_DEF(TPointSymbolStyle, "PointSymbolStyle", HOST_POINT_SYMBOL_STYLE_PROPS)
SIM_BAG_DEF(TTextStyle, "TextStyle", HOST_TEXT_STYLE_PROPS)
SIM_BAG_DEF(TPatternedLinearStyle, "PatternedLinearStyle", HOST_PATTERNED_LINEAR_STYLE_PROPS)
SIM_BAG_DEF(TSymbol, "Symbol", HOST_SYMBOL_PROPS)

TPatternedAreaStyle::TPatternedAreaStyle()
    : TBagObject(Def()), Boundary(ole::Make<TLinearStyle>()) {}

// Answers its own interface id and leaves every other id to the base lookup.
void* TPatternedAreaStyle::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMPatternedAreaStyle::IID)
        return static_cast<host::DGMPatternedAreaStyle*>(this);
    return THostObject::FindInterface(iid);
}

const BagClass& TPatternedAreaStyle::Def() {
    static const BagClass def(
        "PatternedAreaStyle", {HOST_PATTERNED_AREA_STYLE_PROPS(SIM_PROPDEF)},
        {{.Name = "Boundary", .Get = [](TBagObject& b, ole::Args&) -> ole::Variant {
              // Only a getter is given, so "Boundary" is read-only; it hands out the style object
              // the constructor made, not a copy.
              return static_cast<TPatternedAreaStyle&>(b).Boundary;
          }}});
    return def;
}

// --- ranges and unique values ------------------------------------------------------------

TRange::TRange() : TBagObject(Def()) {}

void* TRange::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMRange::IID) return static_cast<host::DGMRange*>(this);
    return THostObject::FindInterface(iid);
}

const BagClass& TRange::Def() {
    static const BagClass def("Range", {HOST_CLASS_VALUE_PROPS(SIM_PROPDEF)},
                              {{.Name = "RangeMinimum",
                                .Get = [](TBagObject& b, ole::Args&) -> ole::Variant {
                                    // The stored Variant comes back exactly as it was set,
                                    // whatever its type.
                                    return static_cast<TRange&>(b).Minimum;
                                }},
                               {.Name = "RangeMaximum",
                                .Get = [](TBagObject& b, ole::Args&) -> ole::Variant {
                                    return static_cast<TRange&>(b).Maximum;
                                }},
                               {.Name = "_Put_RangeMinimum",
                                .Params = 1,
                                .Call = [](TBagObject& b, ole::Args& a) -> ole::Variant {
                                    // The argument is kept as given, with no conversion, so a
                                    // range may hold numbers, dates or text.
                                    static_cast<TRange&>(b).Minimum = a[0];
                                    return {};
                                }},
                               {.Name = "_put_RangeMaximum",
                                .Params = 1,
                                .Call = [](TBagObject& b, ole::Args& a) -> ole::Variant {
                                    static_cast<TRange&>(b).Maximum = a[0];
                                    return {};
                                }}});
    return def;
}

TUniqueValue::TUniqueValue() : TBagObject(Def()) {}

void* TUniqueValue::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMUniqueValue::IID) return static_cast<host::DGMUniqueValue*>(this);
    return THostObject::FindInterface(iid);
}

const BagClass& TUniqueValue::Def() {
    static const BagClass def("UniqueValue", {HOST_CLASS_VALUE_PROPS(SIM_PROPDEF)},
                              {{.Name = "Value",
                                .Get = [](TBagObject& b, ole::Args&) -> ole::Variant {
                                    return static_cast<TUniqueValue&>(b).UniqueValue;
                                }},
                               {.Name = "_put_Value",
                                .Params = 1,
                                .Call = [](TBagObject& b, ole::Args& a) -> ole::Variant {
                                    // Unlike the range bounds, the value is converted to text on
                                    // the way in, so a number 5 is stored as its text form.
                                    static_cast<TUniqueValue&>(b).UniqueValue = a[0].ToText();
                                    return {};
                                }}});
    return def;
}

const BagClass& ColorSchemeClass() {
    // ColorScheme and ThematicClass have no C++ class of their own: they exist only as this
    // property description, used late-bound.
    static const BagClass def("ColorScheme", {HOST_COLOR_SCHEME_PROPS(SIM_PROPDEF)});
    return def;
}

const BagClass& ThematicClassClass() {
    static const BagClass def("ThematicClass", {HOST_THEMATIC_CLASS_PROPS(SIM_PROPDEF)});
    return def;
}

// --- symbols -----------------------------------------------------------------------------

ole::ComPtr<TSymbol> MakeSymbol(const std::string& file, const std::string& name) {
    // The symbol's file and name are stored as given; nothing checks that the file holds the name.
    auto s = ole::Make<TSymbol>();
    s->SetValue("Filename", ole::Variant(file));
    s->SetValue("Name", ole::Variant(name));
    return s;
}

TSymbolFileService::TSymbolFileService() : THostObject(Table()) {}

void TSymbolFileService::Load(const std::string& path) {
    std::shared_ptr<const SymbolFile> file;
    try {
        // A kv::Error from finding or reading the file is reported through HostFail with the same
        // message.
        file = CachedSymbolFile(kv::LocalPath(path), path);
    } catch (const kv::Error& e) {
        HostFail(e.what());
    }
    // Filename and Names change only after the read has succeeded, so a failed Load keeps the file
    // loaded before it.
    Filename = path;
    // Cleared first so that names do not pile up across loads; duplicate names within one file are
    // kept as they appear.
    Names.clear();
    for (const SymbolDrawing& s : file->Symbols) Names.push_back(s.Name);
}

ole::ComPtr<TSymbol> TSymbolFileService::GetSymbol(const std::string& name) const {
    // An empty Filename means no Load has succeeded yet.
    if (Filename.empty()) HostFail("no symbol file is loaded");
    // Exact, case-sensitive comparison; the first matching name wins.
    for (const std::string& n : Names)
        if (n == name) return MakeSymbol(Filename, name);
    HostFail("symbol '" + name + "' not found in " + Filename);
}

const ole::MemberTable& TSymbolFileService::Table() {
    using S = TSymbolFileService;
    static const ole::Members<S> table{
        {.Name = "Load",
         .Id = 1,
         .Params = 1,
         .Call = [](S& s, ole::Args& a) -> ole::Variant {
             s.Load(a[0].ToText());
             return {};
         }},
        {.Name = "GetSymbol",
         .Id = 2,
         .Params = 1,
         .Call = [](S& s, ole::Args& a) -> ole::Variant {
             return AsDispatch(s.GetSymbol(a[0].ToText()));
         }},
        {.Name = "Filename",
         .Id = 3,
         .Get = [](S& s, ole::Args&) -> ole::Variant { return s.Filename; }},
        {.Name = "SymbolNames",
         .Id = 4,
         .Get = [](S& s, ole::Args&) -> ole::Variant {
             // A variant array sized to the name count, filled in the order the file listed the
             // names.
             auto names = ole::SafeArray::Variants(static_cast<std::int32_t>(s.Names.size()));
             for (size_t i = 0; i < s.Names.size(); ++i)
                 names.Put(static_cast<std::int32_t>(i), ole::Variant(s.Names[i]));
             return ole::Variant(std::move(names));
         }},
    };
    return table;
}

// --- style definitions ------------------------------------------------------------------

TStyleDefinition::TStyleDefinition()
    : THostObject(Table()), StyleProperties(ole::Make<TPropertySet>()) {}

// Only object values can be style definitions; every other value is returned as a plain copy.
ole::Variant CloneStyleValue(const ole::Variant& v) {
    auto kind = v.ValueType();
    if (kind != ole::VT_DISPATCH && kind != ole::VT_UNKNOWN) return v;
    // Objects that are not our style definitions stay shared between the original and the copy.
    if (auto* def = HostImpl<TStyleDefinition>(UnknownOf(v))) return AsDispatch(def->Clone());
    return v;
}

ole::ComPtr<TStyleDefinition> TStyleDefinition::Clone() const {
    auto copy = ole::Make<TStyleDefinition>();
    for (const auto& p : StyleProperties->Items)
        copy->StyleProperties->Set(p->Name, CloneStyleValue(p->Value));
    // Each component is cloned recursively, so the copy shares no definition with the original.
    for (const auto& c : Components) copy->Components.push_back(c->Clone());
    return copy;
}

const ole::MemberTable& TStyleDefinition::Table() {
    using D = TStyleDefinition;
    static const ole::Members<D> table{
        {.Name = "StyleProperties",
         .Id = 1,
         .Get = [](D& d, ole::Args&) -> ole::Variant { return AsDispatch(d.StyleProperties); }},
        {.Name = "ComponentCount",
         .Id = 2,
         .Get = [](D& d, ole::Args&) -> ole::Variant {
             return static_cast<int>(d.Components.size());
         }},
        {.Name = "ComponentStyleDefinition",
         .Id = 3,
         .Params = 1,
         .Get = [](D& d, ole::Args& a) -> ole::Variant {
             int i = a[0].ToInt();
             // The index counts from 0. With 2 components, index 5 fails with "component 5 out of
             // range (0..1)"; with none, any index fails, showing "0..-1".
             if (i < 0 || i >= static_cast<int>(d.Components.size()))
                 HostFail("component " + std::to_string(i) + " out of range (0.." +
                          std::to_string(static_cast<int>(d.Components.size()) - 1) + ")");
             return AsDispatch(d.Components[static_cast<size_t>(i)]);
         }},
        {.Name = "AddComponent",
         .Id = 4,
         .Params = 1,
         .Call = [](D& d, ole::Args& a) -> ole::Variant {
             // The argument must be one of our style definitions. It is added by reference, not
             // copied, so later changes to it show through this definition.
             auto* c = RequireHostImpl<TStyleDefinition>(UnknownOf(a[0]), "the component");
             d.Components.push_back(ole::ComPtr<TStyleDefinition>(c));
             return {};
         }},
        {.Name = "Type",
         .Id = 100,
         .Get = [](D&, ole::Args&) -> ole::Variant { return "StyleDefinition"; }},
    };
    return table;
}

} // namespace sim
