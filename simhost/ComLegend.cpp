/*
 * Implements the automation objects of the legend: the classic entries (record, raster, range,
 * unique value) built as property bags with shared late-bound members, a generic legend entry with
 * its own property set and nested sub-entries that can be deep-copied, a thematic classification
 * service that rebuilds an entry's sub-entries from a class collection, and a table of ProgIDs
 * through which all these objects are made. Each entry class builds its bag class once, in a
 * function-local static, from EntryMembers plus its own extra members. The ProgID table is handed
 * to the host's creatable classes when this file's statics are initialized, and CreateLegendObject
 * also searches it directly.
 */
#include "simhost/ComLegend.h"

#include "platform/base/Text.h"
#include "simhost/ComApplication.h"

namespace sim {

namespace {

// An unchecked downcast: the members below rely on being called only on objects whose bag class
// was built from EntryMembers.
TEntryCommon& Entry(TBagObject& b) {
    return static_cast<TEntryCommon&>(b);
}

// Late-bound members every entry has besides its properties.
std::vector<BagMember> EntryMembers(std::vector<BagMember> more = {}) {
    // The four common members come first and `more` is appended after them, so a range entry's
    // list reads GetDisplayScaleRange, SetDisplayScaleRange, ValidateSource, LoadData, Ranges.
    std::vector<BagMember> list{
        {.Name = "GetDisplayScaleRange",
         .Params = 2,
         .Call = [](TBagObject& b, ole::Args& a) -> ole::Variant {
             // Both parameters are out-parameters: the caller's variables receive minimum and
             // maximum, and the call itself returns an empty value.
             a.Out(0) = Entry(b).ScaleMinimum;
             a.Out(1) = Entry(b).ScaleMaximum;
             return {};
         }},
        {.Name = "SetDisplayScaleRange",
         .Params = 2,
         .Call = [](TBagObject& b, ole::Args& a) -> ole::Variant {
             // Each argument is converted to double and stored as it is.
             Entry(b).ScaleMinimum = a[0].ToDouble();
             Entry(b).ScaleMaximum = a[1].ToDouble();
             return {};
         }},
        {.Name = "ValidateSource",
         .Call = [](TBagObject& b, ole::Args&) -> ole::Variant { return Entry(b).SourceValid(); }},
        {.Name = "LoadData",
         .Params = 1,
         .Optional = 1,
         .Call = [](TBagObject& b, ole::Args&) -> ole::Variant {
             // Only counts calls in LoadDataCalls; the optional argument is never read.
             ++Entry(b).LoadDataCalls;
             return {};
         }},
    };
    list.insert(list.end(), more.begin(), more.end());
    return list;
}

ole::ComPtr<TCollection> AppendableList() {
    auto c = ole::Make<TCollection>();
    c->Appendable = true;
    return c;
}

} // namespace

// True only when a RecordSet is set, GeometryFieldName is non-empty, and the recordset's Fields
// collection holds a field whose name matches it by kv::SameText; Fields is walked with indices 0
// to Count-1.
bool TEntryCommon::SourceValid() const {
    ole::ComPtr<ole::IDispatch> rs = Obj("RecordSet");
    std::string field = Text("GeometryFieldName");
    if (!rs || field.empty()) return false;
    ole::Dispatch fields = ole::Dispatch(rs).Get("Fields");
    int count = fields.Get("Count").ToInt();
    for (int i = 0; i < count; ++i)
        if (kv::SameText(ole::Dispatch(fields.Get("Item", i)).Get("Name").ToText(), field))
            return true;
    return false;
}

TRecordLegendEntry::TRecordLegendEntry() : TClassicEntry(Def()) {}

const BagClass& TRecordLegendEntry::Def() {
    static const BagClass def("RecordLegendEntry", {HOST_ENTRY_PROPS(SIM_PROPDEF)}, EntryMembers());
    return def;
}

TRasterLegendEntry::TRasterLegendEntry() : TClassicEntry(Def()) {}

const BagClass& TRasterLegendEntry::Def() {
    static const BagClass def("RasterLegendEntry",
                              {HOST_ENTRY_PROPS(SIM_PROPDEF) HOST_RASTER_ENTRY_PROPS(SIM_PROPDEF)},
                              EntryMembers());
    return def;
}

// Ranges starts as an empty collection that accepts Add, reached through the extra "Ranges"
// member.
TRangeLegendEntry::TRangeLegendEntry() : TClassicEntry(Def()), Ranges(AppendableList()) {}

const BagClass& TRangeLegendEntry::Def() {
    static const BagClass def(
        "RangeLegendEntry", {HOST_ENTRY_PROPS(SIM_PROPDEF) HOST_RANGE_ENTRY_PROPS(SIM_PROPDEF)},
        EntryMembers({{.Name = "Ranges", .Get = [](TBagObject& b, ole::Args&) -> ole::Variant {
                           // The cast relies on the "Ranges" member existing only in
                           // RangeLegendEntry's bag class.
                           return AsDispatch(static_cast<TRangeLegendEntry&>(b).Ranges);
                       }}}));
    return def;
}

TUniqueValueLegendEntry::TUniqueValueLegendEntry()
    : TClassicEntry(Def()), UniqueValues(AppendableList()) {}

const BagClass& TUniqueValueLegendEntry::Def() {
    static const BagClass def(
        "UniqueValueLegendEntry",
        {HOST_ENTRY_PROPS(SIM_PROPDEF) HOST_UNIQUE_VALUE_ENTRY_PROPS(SIM_PROPDEF)},
        EntryMembers(
            {{.Name = "UniqueValues", .Get = [](TBagObject& b, ole::Args&) -> ole::Variant {
                  // The same reliance as for Ranges: "UniqueValues" exists only in
                  // UniqueValueLegendEntry's bag class.
                  return AsDispatch(static_cast<TUniqueValueLegendEntry&>(b).UniqueValues);
              }}}));
    return def;
}

// --- the generic entry --------------------------------------------------------------------

TLegendEntry::TLegendEntry()
    : TEntryCommon(Def()), PropertySet(ole::Make<TPropertySet>()), SubEntries(AppendableList()) {
    // A new generic entry starts visible, and its property set holds one item that marks it as a
    // Standard entry.
    SetValue("Visible", true);
    PropertySet->Set(host::LegendProperty::LegendEntryType, host::LegendProperty::Standard);
}

void* TLegendEntry::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMLegendEntry::IID) return static_cast<host::DGMLegendEntry*>(this);
    return THostObject::FindInterface(iid);
}

ole::HRESULT TLegendEntry::get_Recordset(ole::ComPtr<host::GRecordset>& v) {
    return ole::Protect([&] {
        ole::ComPtr<ole::IDispatch> rs = Obj("RecordSet");
        v = rs ? rs.As<host::GRecordset>() : nullptr;
    });
}

ole::HRESULT TLegendEntry::putref_Recordset(host::GRecordset* v) {
    return ole::Protect([&] {
        SetValue("RecordSet",
                 v ? ole::Variant(static_cast<ole::IDispatch*>(v)) : ole::Variant(ole::Nothing));
    });
}

ole::ComPtr<TLegendEntry> TLegendEntry::CloneEntry() const {
    auto copy = ole::Make<TLegendEntry>();
    // Copies every declared property through CloneStyleValue, then the scale range, the property
    // set and, recursively, the sub-entries; a sub-entry that is not a host TLegendEntry is left
    // out of the copy.
    for (const PropDef& p : Class().Props) copy->SetValue(p.Name, CloneStyleValue(Value(p.Name)));
    copy->ScaleMinimum = ScaleMinimum;
    copy->ScaleMaximum = ScaleMaximum;
    // Clears the Standard type item the constructor added, so the copy's property set holds
    // exactly the source's items in the source's order.
    copy->PropertySet->Items.clear();
    for (const auto& p : PropertySet->Items)
        copy->PropertySet->Set(p->Name, CloneStyleValue(p->Value));
    for (const auto& sub : SubEntries->Items())
        if (auto* e = HostImpl<TLegendEntry>(sub.Get()))
            copy->SubEntries->Add(AsDispatch(e->CloneEntry()));
    return copy;
}

ole::HRESULT TLegendEntry::Clone(ole::ComPtr<host::DGMLegendEntry>& v) {
    return ole::Protect([&] { v = CloneEntry(); });
}

const BagClass& TLegendEntry::Def() {
    static const BagClass def("LegendEntry", {SIM_GENERIC_ENTRY_PROPS(SIM_PROPDEF)},
                              EntryMembers({
                                  {.Name = "PropertySet",
                                   .Get = [](TBagObject& b, ole::Args&) -> ole::Variant {
                                       return AsDispatch(static_cast<TLegendEntry&>(b).PropertySet);
                                   }},
                                  {.Name = "SubEntries",
                                   .Get = [](TBagObject& b, ole::Args&) -> ole::Variant {
                                       return AsDispatch(static_cast<TLegendEntry&>(b).SubEntries);
                                   }},
                                  {.Name = "Clone",
                                   .Call = [](TBagObject& b, ole::Args&) -> ole::Variant {
                                       return AsDispatch(
                                           static_cast<TLegendEntry&>(b).CloneEntry());
                                   }},
                              }));
    return def;
}

// --- thematic classification ------------------------------------------------------------

TThematicClassificationService::TThematicClassificationService() : THostObject(Table()) {}

void TThematicClassificationService::Apply(ole::IDispatch* classes) {
    // Fails unless LegendEntry is a host TLegendEntry and `classes` is set; an unset
    // AttributeField is written as an empty string.
    auto* entry = RequireHostImpl<TLegendEntry>(LegendEntry.Get(), "the legend entry");
    if (!classes) HostFail("the class collection is nothing");
    namespace lp = host::LegendProperty;
    std::string field = AttributeField.IsEmpty() ? std::string() : AttributeField.ToText();
    entry->PropertySet->Set(lp::ThematicAttributeField, ole::Variant(field));
    // Old sub-entries are dropped before any class is read, so a class collection with Count 0
    // leaves the entry with none, and a failure partway leaves only those added so far.
    entry->SubEntries->Clear();
    ole::Dispatch list(classes);
    int count = list.Get("Count").ToInt();
    // Classes are read 1-based: Count 3 yields Item(1) to Item(3) and three new sub-entries.
    for (int i = 1; i <= count; ++i) {
        ole::Dispatch c = list.Get("Item", i);
        auto sub = ole::Make<TLegendEntry>();
        // Drops the Standard type item of the new entry, so a sub-entry's property set holds only
        // the four class values set below.
        sub->PropertySet->Items.clear();
        sub->PropertySet->Set(lp::ClassType, c.Get("ClassType"));
        sub->PropertySet->Set(lp::Class, c.Get("Value"));
        sub->PropertySet->Set(lp::Title, c.Get("Title"));
        sub->PropertySet->Set(lp::DisplayVisible, c.Get("DisplayVisible"));
        sub->SetValue("Title", c.Get("Title"));
        sub->SetValue("Style", c.Get("Style"));
        // Each sub-entry shares the parent's recordset and geometry field, so ValidateSource gives
        // the same answer for it as for the parent.
        sub->SetValue("RecordSet", entry->Value("RecordSet"));
        sub->SetValue("GeometryFieldName", entry->Value("GeometryFieldName"));
        entry->SubEntries->Add(AsDispatch(sub));
    }
}

const ole::MemberTable& TThematicClassificationService::Table() {
    using S = TThematicClassificationService;
    static const ole::Members<S> table{
        {.Name = "AttributeField",
         .Id = 1,
         .Get = [](S& s, ole::Args&) -> ole::Variant { return s.AttributeField; },
         .Put = [](S& s, const ole::Variant& v, ole::Args&) { s.AttributeField = v.Value(); }},
        {.Name = "LegendEntry",
         .Id = 2,
         .Get = [](S& s, ole::Args&) -> ole::Variant { return Disp(s.LegendEntry); },
         .Put = [](S& s, const ole::Variant& v,
                   ole::Args&) { s.LegendEntry = v.ToDispatchOrNull(); }},
        {.Name = "Apply",
         .Id = 3,
         .Params = 1,
         .Call = [](S& s, ole::Args& a) -> ole::Variant {
             // A Nothing argument reaches Apply as null and makes it fail.
             s.Apply(a[0].ToDispatchOrNull().Get());
             return {};
         }},
    };
    return table;
}

// --- creation by ProgID -------------------------------------------------------------------

namespace {

// Lets a class that needs no arguments enter the table below as a plain function pointer.
template <class T> ole::ComPtr<ole::IDispatch> New() {
    return AsDispatch(ole::Make<T>());
}

struct LegendClass {
    const char* ProgId;
    ole::ComPtr<ole::IDispatch> (*Create)();
};

// Names are matched in table order and the first match wins; only the last entry uses a literal
// ProgID instead of a host::LegendProgId constant.
const LegendClass LegendClasses[] = {
    {host::LegendProgId::RecordLegendEntry, New<TRecordLegendEntry>},
    {host::LegendProgId::RasterLegendEntry, New<TRasterLegendEntry>},
    {host::LegendProgId::RangeLegendEntry, New<TRangeLegendEntry>},
    {host::LegendProgId::UniqueValueLegendEntry, New<TUniqueValueLegendEntry>},
    {host::LegendProgId::LegendEntry, New<TLegendEntry>},
    {host::LegendProgId::BitmapStyle, New<TBitmapStyle>},
    {host::LegendProgId::HandleStyle, New<THandleStyle>},
    {host::LegendProgId::PatternedAreaStyle, New<TPatternedAreaStyle>},
    {host::LegendProgId::PatternedLinearStyle, New<TPatternedLinearStyle>},
    {host::LegendProgId::PointSymbolStyle, New<TPointSymbolStyle>},
    {host::LegendProgId::SymbolFontStyle, New<TSymbolFontStyle>},
    {host::LegendProgId::TextStyle, New<TTextStyle>},
    {host::LegendProgId::Range, New<TRange>},
    {host::LegendProgId::UniqueValue, New<TUniqueValue>},
    {host::LegendProgId::ColorSchemes,
     [] { return AsDispatch(ole::Make<TAddList>("ColorSchemes")); }},
    {host::LegendProgId::ColorScheme,
     [] { return AsDispatch(ole::Make<TBagObject>(ColorSchemeClass())); }},
    {host::LegendProgId::SymbolFileService, New<TSymbolFileService>},
    {host::LegendProgId::ThematicClassificationService, New<TThematicClassificationService>},
    {host::LegendProgId::GMCollection,
     [] { return AsDispatch(ole::Make<TAddList>("GMCollection")); }},
    {host::LegendProgId::ThematicClass,
     [] { return AsDispatch(ole::Make<TBagObject>(ThematicClassClass())); }},
    {host::LegendProgId::StyleDefinition, New<TStyleDefinition>},
    {"GeoMedia.Symbol", New<TSymbol>},
};

// The legend world's classes join the host's creatable classes when the host
// library loads, so member 25 and the platform's creation by ProgID find them.
const bool LegendClassesAdded = [] {
    // Runs once per process, during static initialization; the bool itself is never read.
    for (const LegendClass& c : LegendClasses) AddHostClass(c.ProgId, c.Create);
    return true;
}();

} // namespace

// A linear search by kv::SameText over the same table; an unknown ProgID gives a null pointer
// instead of failing.
ole::ComPtr<ole::IDispatch> CreateLegendObject(const std::string& progId) {
    for (const LegendClass& c : LegendClasses)
        if (kv::SameText(c.ProgId, progId)) return c.Create();
    return nullptr;
}

} // namespace sim
