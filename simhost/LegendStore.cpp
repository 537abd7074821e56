/*
 * Saves legends as JSON and reads them back into host objects. On writing, ObjectToJson handles
 * each kind (fonts, bag objects, highlight style classes, style definitions, add lists) and tags
 * every object with "Type". On reading, JsonToValue creates each object from its "Type" with
 * NewObject and has FillObject fill it, passing down a ReadContext whose Where path grows at each
 * level so that errors name their place. A recordset is stored only as a query name and is bound
 * again on reading, through the document's query folders or a feature-class connection.
 * LoadLegendWorld and StoreLegendWorld place map-view legends in their windows, and named legends,
 * the master legend and the host version in the workspace's Extra JSON.
 */
#include "simhost/LegendStore.h"

#include "platform/automation/Font.h"
#include "platform/base/Error.h"
#include "simhost/ComCommands.h"
#include "simhost/ComLegend.h"
#include "simhost/ComWarehouse.h"
#include "simhost/data/JsonText.h"
#include "simhost/data/WorkspaceFile.h"

#include <nlohmann/json.hpp>

namespace sim {

namespace {

using json = nlohmann::json;

// Where prefixes every error message. Doc is used to bind recordsets again; when it is null,
// RecordSet properties are not restored.
struct ReadContext {
    std::string Where;
    const TGeoWorkspace* Doc = nullptr;
};

// Declared ahead because writing and reading recurse through nested objects.
json ObjectToJson(ole::IDispatch* o);
ole::Variant JsonToValue(const json& j, const ReadContext& c);
void FillObject(ole::IDispatch* o, const json& j, const ReadContext& c);

// --- writing -------------------------------------------------------------------------

// The JSON of a value; a discarded value means "nothing to write".
json ValueToJson(const ole::Variant& value) {
    const ole::Variant& v = value.Value();
    // Written as {"Array": [...], "LBound": n}; a 1-based array holding 2 and 3 gives
    // {"Array":[2,3],"LBound":1}. Byte elements are written as plain numbers.
    if (v.IsArray()) {
        const ole::SafeArray& a = v.Array();
        json items = json::array();
        for (std::int32_t i = a.LBound(); i <= a.UBound(); ++i)
            items.push_back(a.ElementType() == ole::VT_UI1 ? json(a.GetByte(i))
                                                           : ValueToJson(a.Get(i)));
        return json{{"Array", items}, {"LBound", a.LBound()}};
    }
    // Integer kinds become JSON integers, and floating and currency kinds become JSON numbers. A
    // date is wrapped as {"Date": n} so that reading can tell it from a plain number. Any kind not
    // listed is discarded, so Put drops the property.
    switch (v.ValueType()) {
    case ole::VT_NULL: return nullptr;
    case ole::VT_BOOL: return v.ToBool();
    case ole::VT_I2:
    case ole::VT_I4:
    case ole::VT_UI1: return v.ToInt();
    case ole::VT_R4:
    case ole::VT_R8:
    case ole::VT_CY: return v.ToDouble();
    case ole::VT_DATE: return json{{"Date", v.ToDate()}};
    case ole::VT_BSTR: return v.ToText();
    case ole::VT_DISPATCH:
    case ole::VT_UNKNOWN: {
        // A Nothing object, or one that ObjectToJson does not keep, is discarded, so its key is
        // left out of the file. VT_NULL, by contrast, is written as JSON null and read back as
        // Null.
        if (v.IsNothing()) return json(json::value_t::discarded);
        json o = ObjectToJson(v.ToDispatchOrNull().Get());
        return o.is_null() ? json(json::value_t::discarded) : o;
    }
    default: return json(json::value_t::discarded);
    }
}

void Put(json& out, const std::string& key, json value) {
    if (!value.is_discarded()) out[key] = std::move(value);
}

// Items for which ObjectToJson gives null (null pointers and kinds that are not kept) are dropped,
// so positions in the file can differ from positions in the collection.
json ListToJson(const std::vector<ole::ComPtr<ole::IDispatch>>& items) {
    json out = json::array();
    for (const auto& item : items) {
        json j = ObjectToJson(item.Get());
        if (!j.is_null()) out.push_back(std::move(j));
    }
    return out;
}

// Written as [name, value] pairs in set order. A discarded value is written as null, so the
// property stays in the file and reads back as Null.
json PropertiesToJson(const TPropertySet& set) {
    json out = json::array();
    for (const auto& p : set.Items) {
        json v = ValueToJson(p->Value);
        out.push_back(json::array({p->Name, v.is_discarded() ? json() : v}));
    }
    return out;
}

// The name of the query behind a recordset, or empty.
std::string QueryNameOf(const ole::Variant& recordset) {
    if (recordset.IsNothing()) return {};
    try {
        // Any COM error gives an empty name, and BagToJson then writes no RecordSet at all.
        ole::Dispatch ext = ole::Dispatch(recordset).Call("GetExtension", "Name");
        return ext ? ext.Get("Name").ToText() : std::string();
    } catch (const ole::ComError&) {
        return {};
    }
}

// The object is written as "Type" from TypeName plus every class property under its own name;
// RecordSet is written as {"Query": name} or left out. The extra keys below (Ranges, UniqueValues,
// PropertySet, SubEntries, Boundary, RangeMinimum, RangeMaximum, Value) are the ones FillBag reads
// back.
json BagToJson(TBagObject& b) {
    json out{{"Type", b.TypeName()}};
    for (const PropDef& p : b.Class().Props) {
        if (std::string_view(p.Name) == "RecordSet") {
            std::string query = QueryNameOf(b.Value(p.Name));
            if (!query.empty()) out[p.Name] = json{{"Query", query}};
            continue;
        }
        Put(out, p.Name, ValueToJson(b.Value(p.Name)));
    }
    // The scale range is written as [minimum, maximum], and only when at least one bound is
    // nonzero.
    if (auto* e = dynamic_cast<TEntryCommon*>(&b); e && (e->ScaleMinimum || e->ScaleMaximum))
        out["DisplayScaleRange"] = {e->ScaleMinimum, e->ScaleMaximum};
    if (auto* e = dynamic_cast<TRangeLegendEntry*>(&b))
        out["Ranges"] = ListToJson(e->Ranges->Items());
    if (auto* e = dynamic_cast<TUniqueValueLegendEntry*>(&b))
        out["UniqueValues"] = ListToJson(e->UniqueValues->Items());
    if (auto* e = dynamic_cast<TLegendEntry*>(&b)) {
        out["PropertySet"] = PropertiesToJson(*e->PropertySet);
        out["SubEntries"] = ListToJson(e->SubEntries->Items());
    }
    if (auto* s = dynamic_cast<TPatternedAreaStyle*>(&b))
        out["Boundary"] = ObjectToJson(s->Boundary.Get());
    if (auto* r = dynamic_cast<TRange*>(&b)) {
        Put(out, "RangeMinimum", ValueToJson(r->Minimum));
        Put(out, "RangeMaximum", ValueToJson(r->Maximum));
    }
    if (auto* u = dynamic_cast<TUniqueValue*>(&b)) out["Value"] = u->UniqueValue;
    return out;
}

// The highlight's style classes describe themselves by their member tables:
// readable and writable members are values, read-only object members are owned.
json ObjectToJson(ole::IDispatch* o) {
    // JSON null is what ListToJson and ValueToJson treat as "not kept".
    if (!o) return nullptr;
    // A font is written with no "Type" key; JsonToValue recognises it by its "Font" key.
    if (auto font = ole::ComPtr<ole::IDispatch>(o).TryAs<ole::IFont>()) {
        ole::FontDesc d;
        ole::Check(font->GetDesc(d));
        return json{{"Font",
                     {{"Name", d.Name},
                      {"Size", d.Size.ToDouble()},
                      {"Weight", d.Weight},
                      {"Charset", d.Charset},
                      {"Italic", d.Italic},
                      {"Underline", d.Underline},
                      {"Strikethrough", d.Strikethrough}}}};
    }
    if (auto* b = HostImpl<TBagObject>(o)) return BagToJson(*b);
    // Writable members are stored as values. Read-only object members are nested objects, which
    // FillObject later fills in place.
    if (const ole::MemberTable* table = HighlightStyleTable(o)) {
        json out{{"Type", ole::Dispatch(o).Get("Type").ToText()}};
        ForEachStyleMember(o, *table, [&](const ole::Member& m, const ole::Variant& v) {
            if (m.Put)
                Put(out, m.Name, ValueToJson(v));
            else if (!v.IsNothing())
                out[m.Name] = ObjectToJson(v.ToDispatch().Get());
        });
        return out;
    }
    // Each component is written in full through ObjectToJson, in component order.
    if (auto* def = HostImpl<TStyleDefinition>(o)) {
        json components = json::array();
        for (const auto& c : def->Components)
            components.push_back(ObjectToJson(AsDispatch(c).Get()));
        return json{{"Type", "StyleDefinition"},
                    {"StyleProperties", PropertiesToJson(*def->StyleProperties)},
                    {"Components", components}};
    }
    if (auto* list = HostImpl<TAddList>(o))
        return json{{"Type", list->Type}, {"Items", ListToJson(list->Items)}};
    return nullptr; // pictures, recordsets, foreign objects: not kept
}

// --- reading -------------------------------------------------------------------------

[[noreturn]] void Fail(const ReadContext& c, const std::string& what) {
    HostFail(c.Where + ": " + what);
}

// The type name becomes a ProgID with a fixed prefix. Legend objects are tried first, then host
// objects, and a type that neither knows fails with the path.
ole::ComPtr<ole::IDispatch> NewObject(const std::string& type, const ReadContext& c) {
    std::string progId = "GeoMedia." + type;
    if (auto o = CreateLegendObject(progId)) return o;
    try {
        return CreateHostObject(progId);
    } catch (const ole::ComError&) {
        Fail(c, "unknown object type \"" + type + "\"");
    }
}

// Integers that fit in 32 bits become int and larger ones become double, so 3000000000 reads as
// 3e9. A JSON object is read by its first matching key in the order Type, Array, Font, Date, and
// one with none of these fails. Array elements are always read into a variant array, so a byte
// array comes back as variants holding ints.
ole::Variant JsonToValue(const json& j, const ReadContext& c) {
    switch (j.type()) {
    case json::value_t::null: return ole::Variant::Null();
    case json::value_t::boolean: return j.get<bool>();
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: {
        long long n = j.get<long long>();
        if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<int>(n);
        return static_cast<double>(n);
    }
    case json::value_t::number_float: return j.get<double>();
    case json::value_t::string: return j.get<std::string>();
    case json::value_t::object: {
        if (j.contains("Type")) {
            ole::ComPtr<ole::IDispatch> o = NewObject(j.at("Type").get<std::string>(), c);
            FillObject(o.Get(), j, c);
            return ole::Variant(o);
        }
        if (j.contains("Array")) {
            const json& items = j.at("Array");
            auto a = ole::SafeArray::Variants(static_cast<std::int32_t>(items.size()),
                                              j.value("LBound", 0));
            for (size_t i = 0; i < items.size(); ++i)
                a.Put(a.LBound() + static_cast<std::int32_t>(i), JsonToValue(items[i], c));
            return ole::Variant(std::move(a));
        }
        if (j.contains("Font")) {
            const json& f = j.at("Font");
            ole::FontDesc d;
            d.Name = f.value("Name", d.Name);
            d.Size = ole::Currency::FromDouble(f.value("Size", 10.0));
            d.Weight = f.value("Weight", d.Weight);
            d.Charset = f.value("Charset", d.Charset);
            d.Italic = f.value("Italic", false);
            d.Underline = f.value("Underline", false);
            d.Strikethrough = f.value("Strikethrough", false);
            return ole::Variant(ole::CreateFont(d));
        }
        if (j.contains("Date")) return ole::Variant(ole::Date{j.at("Date").get<double>()});
        Fail(c, "an object without \"Type\"");
    }
    // A bare JSON array is not a value here: arrays must be wrapped as {"Array": ...}.
    default: Fail(c, "a value of an unknown kind: " + j.dump());
    }
}

// Each element's context gets its index, so an error names for example ".../entries/3".
std::vector<ole::ComPtr<ole::IDispatch>> ListFromJson(const json& j, const ReadContext& c) {
    std::vector<ole::ComPtr<ole::IDispatch>> out;
    if (!j.is_array()) Fail(c, "a list is expected");
    for (size_t i = 0; i < j.size(); ++i) {
        ReadContext item{c.Where + "/" + std::to_string(i), c.Doc};
        ole::Variant v = JsonToValue(j[i], item);
        out.push_back(v.ToDispatch());
    }
    return out;
}

// The collection is cleared first, so the items read replace its contents rather than add to them.
void FillCollection(TCollection& list, const json& j, const ReadContext& c) {
    list.Clear();
    for (auto& item : ListFromJson(j, c)) list.Add(item);
}

// The set is emptied, then refilled pair by pair in file order. A malformed pair fails with the
// path.
void PropertiesFromJson(TPropertySet& set, const json& j, const ReadContext& c) {
    set.Items.clear();
    for (const json& pair : j) {
        if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string())
            Fail(c, "a property is a pair of name and value");
        set.Set(pair[0].get<std::string>(), JsonToValue(pair[1], c));
    }
}

// The output recordset of the document's query `name` (searched through every folder).
ole::Variant FindQueryRecordset(const TCollection& folders, const std::string& name) {
    // The search is depth first: a folder's own queries are checked before its subfolders, and the
    // first query with a matching name wins. An empty Variant means the query was not found.
    for (const auto& item : folders.Items()) {
        auto* folder = HostImpl<TQueryFolder>(item.Get());
        if (!folder) continue;
        for (const auto& q : folder->Queries->Items())
            if (auto* query = HostImpl<TQuery>(q.Get()); query && query->Name == name)
                return ole::Dispatch(q).Get("OutputRecordset");
        ole::Variant inner = FindQueryRecordset(*folder->SubFolders, name);
        if (!inner.IsEmpty()) return inner;
    }
    return {};
}

// A recordset that a pipe read from a feature class is named "connection<tab>table"
// (entries the legend manager bound): read from that table again, in its own
// coordinate system; nothing when the connection or table is gone.
ole::Variant FeatureClassRecordset(const TGeoWorkspace& doc, const std::string& name) {
    // The name is split at the first tab. A name without a tab, an unknown connection, or any
    // error while opening the pipe gives an empty Variant.
    size_t tab = name.find('\t');
    if (tab == std::string::npos) return {};
    ole::ComPtr<TConnection> connection = doc.FindConnection(name.substr(0, tab));
    if (!connection) return {};
    try {
        auto pipe = ole::Make<TOriginatingPipe>(connection);
        pipe->TableName = name.substr(tab + 1);
        return AsDispatch(pipe->Output());
    } catch (const ole::ComError&) {
        return {};
    } catch (const kv::Error&) {
        return {};
    }
}

// Properties are read in class-table order. Only those present in the JSON are set; the others
// keep the values the new object was created with.
void FillBag(TBagObject& b, const json& j, const ReadContext& c) {
    for (const PropDef& p : b.Class().Props) {
        if (!j.contains(p.Name)) continue;
        ReadContext at{c.Where + "/" + p.Name, c.Doc};
        const json& value = j.at(p.Name);
        if (std::string_view(p.Name) == "RecordSet") {
            if (c.Doc && value.is_object() && value.contains("Query")) {
                std::string name = value.at("Query").get<std::string>();
                ole::Variant rs = FindQueryRecordset(*c.Doc->QueryFolders, name);
                // The query is tried first, then a feature-class table. When neither is found,
                // RecordSet is left unset instead of failing.
                if (rs.IsEmpty()) rs = FeatureClassRecordset(*c.Doc, name);
                if (!rs.IsEmpty()) b.SetValue(p.Name, rs);
            }
            continue;
        }
        try {
            b.SetValue(p.Name, JsonToValue(value, at));
        } catch (const ole::ComError& e) {
            // An error whose text already starts with this property's path came from a deeper Fail
            // and is passed on as it is. Any other COM error from SetValue is raised again with
            // the path in front.
            if (std::string(e.what()).rfind(at.Where, 0) == 0) throw;
            Fail(at, e.what());
        }
    }
    if (auto* e = dynamic_cast<TEntryCommon*>(&b); e && j.contains("DisplayScaleRange")) {
        const json& r = j.at("DisplayScaleRange");
        e->ScaleMinimum = r.at(0).get<double>();
        e->ScaleMaximum = r.at(1).get<double>();
    }
    if (auto* e = dynamic_cast<TRangeLegendEntry*>(&b); e && j.contains("Ranges"))
        FillCollection(*e->Ranges, j.at("Ranges"), {c.Where + "/Ranges", c.Doc});
    if (auto* e = dynamic_cast<TUniqueValueLegendEntry*>(&b); e && j.contains("UniqueValues"))
        FillCollection(*e->UniqueValues, j.at("UniqueValues"), {c.Where + "/UniqueValues", c.Doc});
    if (auto* e = dynamic_cast<TLegendEntry*>(&b)) {
        if (j.contains("PropertySet"))
            PropertiesFromJson(*e->PropertySet, j.at("PropertySet"),
                               {c.Where + "/PropertySet", c.Doc});
        if (j.contains("SubEntries"))
            FillCollection(*e->SubEntries, j.at("SubEntries"), {c.Where + "/SubEntries", c.Doc});
    }
    // The boundary is filled in place into the existing object rather than replaced with a new
    // one.
    if (auto* s = dynamic_cast<TPatternedAreaStyle*>(&b); s && j.contains("Boundary"))
        FillObject(AsDispatch(s->Boundary).Get(), j.at("Boundary"), {c.Where + "/Boundary", c.Doc});
    if (auto* r = dynamic_cast<TRange*>(&b)) {
        if (j.contains("RangeMinimum")) r->Minimum = JsonToValue(j.at("RangeMinimum"), c);
        if (j.contains("RangeMaximum")) r->Maximum = JsonToValue(j.at("RangeMaximum"), c);
    }
    if (auto* u = dynamic_cast<TUniqueValue*>(&b); u && j.contains("Value"))
        u->UniqueValue = j.at("Value").get<std::string>();
}

// For highlight style classes, Type is skipped because the created object already has its kind.
// Members that take parameters or cannot be read are skipped. Read-only object members are fetched
// and filled in place.
void FillObject(ole::IDispatch* o, const json& j, const ReadContext& c) {
    if (!j.is_object()) Fail(c, "an object is expected");
    if (auto* b = HostImpl<TBagObject>(o)) return FillBag(*b, j, c);
    if (const ole::MemberTable* table = HighlightStyleTable(o)) {
        ole::Dispatch d(o);
        for (const ole::Member& m : table->All()) {
            if (!m.Get || m.Params || m.Name == "Type" || !j.contains(m.Name)) continue;
            ReadContext at{c.Where + "/" + m.Name, c.Doc};
            if (m.Put)
                d.Put(m.Name, JsonToValue(j.at(m.Name), at));
            else
                FillObject(d.Get(m.Name).ToDispatch().Get(), j.at(m.Name), at);
        }
        return;
    }
    if (auto* def = HostImpl<TStyleDefinition>(o)) {
        if (j.contains("StyleProperties"))
            PropertiesFromJson(*def->StyleProperties, j.at("StyleProperties"), c);
        // Components are always cleared, even when the JSON has no "Components" key, whereas
        // StyleProperties is kept when its key is absent. Each component read must be a style
        // definition.
        def->Components.clear();
        if (j.contains("Components"))
            for (auto& part : ListFromJson(j.at("Components"), {c.Where + "/Components", c.Doc}))
                def->Components.push_back(ole::ComPtr<TStyleDefinition>(
                    RequireHostImpl<TStyleDefinition>(part.Get(), "a component")));
        return;
    }
    // An add list's items are replaced only when "Items" is present.
    if (auto* list = HostImpl<TAddList>(o); list && j.contains("Items"))
        list->Items = ListFromJson(j.at("Items"), {c.Where + "/Items", c.Doc});
}

json ParseJson(const std::string& text, const std::string& where) {
    try {
        return ParseJsonText(text, where);
    } catch (const kv::Error& e) {
        // A parse error becomes a host failure that keeps its message.
        HostFail(e.what());
    }
}

// The legend keys are lower case ("name", "entries"), unlike the object keys.
json LegendJson(const TLegend& legend) {
    return json{{"name", legend.Name}, {"entries", ListToJson(legend.Entries->Items())}};
}

void FillLegend(TLegend& legend, const json& j, const ReadContext& c) {
    if (!j.is_object()) Fail(c, "a legend is an object");
    // A missing "name" keeps the legend's current name.
    if (j.contains("name")) legend.Name = j.at("name").get<std::string>();
    if (j.contains("entries"))
        FillCollection(*legend.Entries, j.at("entries"), {c.Where + "/entries", c.Doc});
}

} // namespace

std::string LegendToJson(const TLegend& legend) {
    return LegendJson(legend).dump();
}

void LegendFromJson(TLegend& legend, const std::string& text, const std::string& where,
                    const TGeoWorkspace* doc) {
    // The ": " after where makes error paths read "where: /entries/...".
    FillLegend(legend, ParseJson(text, where), {where + ": ", doc});
}

std::string EntriesToJson(const std::vector<ole::ComPtr<ole::IDispatch>>& entries,
                          const std::string& hostVersion) {
    // The output is indented by two spaces. hostVersion is written only when it is not empty.
    json j{{"format", "KVHost legend entries 1.0"}, {"entries", ListToJson(entries)}};
    if (!hostVersion.empty()) j["hostVersion"] = hostVersion;
    return j.dump(2);
}

std::vector<ole::ComPtr<ole::IDispatch>> EntriesFromJson(const std::string& text,
                                                         const std::string& where,
                                                         const TGeoWorkspace* doc,
                                                         std::string* hostVersion) {
    json j = ParseJson(text, where);
    if (!j.is_object() || !j.contains("entries")) HostFail(where + ": not a legend entry file");
    if (hostVersion) {
        auto it = j.find("hostVersion");
        *hostVersion = it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
    }
    return ListFromJson(j.at("entries"), {where + ": /entries", doc});
}

void LoadLegendWorld(TGeoWorkspace& doc, const Workspace& ws, const std::string& file) {
    const auto& windows = doc.Windows->Items();
    // Windows are matched by position. Windows beyond either list are ignored, and an empty legend
    // text leaves that window's legend as it is.
    for (size_t i = 0; i < ws.Windows.size() && i < windows.size(); ++i) {
        const std::string& text = ws.Windows[i].MapView.LegendJson;
        auto* w = HostImpl<TWindow>(windows[i].Get());
        if (text.empty() || !w || !w->MapView) continue;
        std::string place = file + ": /windows/" + std::to_string(i) + "/mapView/legend";
        FillLegend(*w->MapView->Legend, ParseJson(text, place), {place, &doc});
    }
    if (ws.Extra.empty()) return;
    json extra = ParseJson(ws.Extra, file);
    if (extra.contains("hostVersion")) {
        // A hostVersion that is not text fails rather than being ignored.
        if (!extra.at("hostVersion").is_string())
            HostFail(file + ": /hostVersion: a text is expected");
        doc.HostVersion = extra.at("hostVersion").get<std::string>();
    }
    if (extra.contains("legends")) {
        const json& list = extra.at("legends");
        // Named legends replace the document's list only when "legends" is present; otherwise the
        // existing list stays.
        doc.Legends->Clear();
        for (size_t i = 0; i < list.size(); ++i) {
            auto legend = ole::Make<TLegend>();
            FillLegend(*legend, list[i], {file + ": /legends/" + std::to_string(i), &doc});
            doc.Legends->Add(AsDispatch(legend));
        }
    }
    if (extra.contains("masterLegend"))
        FillLegend(*doc.MasterLegend, extra.at("masterLegend"), {file + ": /masterLegend", &doc});
}

void StoreLegendWorld(const TGeoWorkspace& doc, Workspace& ws) {
    const auto& windows = doc.Windows->Items();
    for (size_t i = 0; i < ws.Windows.size() && i < windows.size(); ++i) {
        auto* w = HostImpl<TWindow>(windows[i].Get());
        if (!w || !w->MapView) continue;
        const TLegend& legend = *w->MapView->Legend;
        // A legend with no entries is stored as empty text, which LoadLegendWorld then skips.
        ws.Windows[i].MapView.LegendJson = legend.Entries->Count() ? LegendToJson(legend) : "";
    }
    // The existing Extra is parsed and updated, so keys other than legends, masterLegend and
    // hostVersion are kept.
    json extra = ws.Extra.empty() ? json::object() : ParseJson(ws.Extra, "the GeoWorkspace");
    json named = json::array();
    for (const auto& item : doc.Legends->Items())
        if (auto* legend = HostImpl<TLegend>(item.Get())) named.push_back(LegendJson(*legend));
    if (named.empty())
        extra.erase("legends");
    else
        extra["legends"] = named;
    if (doc.MasterLegend->Entries->Count())
        extra["masterLegend"] = LegendJson(*doc.MasterLegend);
    else
        extra.erase("masterLegend");
    if (!doc.HostVersion.empty()) extra["hostVersion"] = doc.HostVersion;
    // An Extra with no keys left is stored as empty text, which loading treats as absent.
    ws.Extra = extra.empty() ? "" : extra.dump();
}

std::string HostVersionOfFile(const std::string& path) {
    Workspace ws;
    try {
        ws = LoadWorkspace(path);
    } catch (const kv::Error& e) {
        HostFail(e.Text());
    }
    // Gives the stored hostVersion, or empty when Extra is missing or hostVersion is absent or not
    // text.
    if (ws.Extra.empty()) return {};
    json extra = ParseJson(ws.Extra, path);
    auto it = extra.find("hostVersion");
    return it != extra.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void SaveLegendWorld(const TGeoWorkspace& doc, const std::string& path) {
    try {
        // The file is read from the document's own path, or from the target when the document has
        // none, so the parts of the file not rewritten here are kept. COM errors pass through
        // unchanged, and kv errors become host failures.
        Workspace ws = LoadWorkspace(doc.Path.empty() ? path : doc.Path);
        StoreLegendWorld(doc, ws);
        StoreImportedQueries(doc, ws);
        SaveWorkspace(ws, path);
    } catch (const ole::ComError&) {
        throw;
    } catch (const kv::Error& e) {
        HostFail(e.Text());
    }
}

} // namespace sim
