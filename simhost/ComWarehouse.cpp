/*
 * Exposes a data warehouse to automation clients as host objects: connections, databases, table
 * definitions, queries, recordsets, fields, pipes and a metadata service. Each class registers a
 * function-local static member table that maps dispatch names and ids to getters, setters and
 * calls, and answers interface queries through FindInterface before deferring to THostObject. Rows
 * flow from a Connection through a RecordsetSource factory into TRecordset, which opens a pass
 * lazily and lets TFields and TField read the current row. The pipes build recordsets whose
 * sources wrap table opens or other recordsets' sources with a coordinate transform. Reads of the
 * connection are made while a Connection::ReadScope is held.
 */
#include "simhost/ComWarehouse.h"

#include "host/HostIds.h"
#include "platform/base/Text.h"
#include "simhost/ComMap.h"
#include "simhost/data/CoordSystem.h"
#include "simhost/data/SpatialIndex.h"

#include <climits>

namespace sim {

// Picks the variant by the value's alternative. Monostate becomes Null. An integer becomes a bool
// for boolean fields, an int when it fits 32 bits, and a double otherwise. A date passes its day
// count to ole::Date, and a blob is copied as bytes.
ole::Variant ToVariant(const Value& value, const FieldInfo& field) {
    if (std::holds_alternative<std::monostate>(value)) return ole::Variant::Null();
    if (auto* i = std::get_if<long long>(&value)) {
        if (field.Type == ftBoolean) return *i != 0;
        // Example: 5000000000 is above INT_MAX (2147483647), so it falls through to a double,
        // which holds it exactly. With a boolean field, 2 becomes true instead.
        if (*i >= INT_MIN && *i <= INT_MAX) return static_cast<int>(*i);
        return static_cast<double>(*i);
    }
    if (auto* d = std::get_if<double>(&value)) return *d;
    if (auto* s = std::get_if<std::string>(&value)) return *s;
    if (auto* date = std::get_if<DateValue>(&value)) return ole::Date{date->Days};
    // Every alternative not tested above is read as a Blob; std::get throws
    // std::bad_variant_access if the value holds anything else.
    const Blob& blob = std::get<Blob>(value);
    return ole::Variant::CopyOfBytes(blob.data(), blob.size());
}

namespace {

// Names in elements 0..n-1 of an array with one element more: readers take
// elements up to (upper - lower - 1) and never the last one.
ole::Variant NameArray(const std::vector<std::string>& names) {
    // Example: three names give a four-element array in which elements 0..2 are put and element 3
    // never is.
    ole::SafeArray a = ole::SafeArray::Variants(static_cast<std::int32_t>(names.size() + 1));
    for (size_t i = 0; i < names.size(); ++i) a.Put(static_cast<std::int32_t>(i), names[i]);
    return ole::Variant(std::move(a));
}

} // namespace

// The callback owns the shared connection and its own copies of table and filter, so it stays
// usable after the caller's strings are gone. Each call passes the box and EPSG code on to
// OpenTableInside.
InsideSource TableInside(std::shared_ptr<Connection> warehouse, std::string table,
                         std::string filter) {
    return [warehouse = std::move(warehouse), table = std::move(table),
            filter = std::move(filter)](const Rect& box, int epsg) {
        return OpenTableInside(*warehouse, table, filter, box, epsg);
    };
}

// --- TQuery -------------------------------------------------------------------------

TQuery::TQuery(std::string name, RecordsetSource source)
    : THostObject(Table()), Name(std::move(name)), FSource(std::move(source)) {}

// Returns this object viewed as the query interface for its IID. Any other IID goes to the base
// class, which is the pattern every FindInterface here follows.
void* TQuery::FindInterface(const ole::Guid& iid) {
    if (iid == host::DGMQuery::IID) return static_cast<host::DGMQuery*>(this);
    return THostObject::FindInterface(iid);
}

// Builds a new recordset on each call. The two-argument TRecordset constructor calls the source at
// once, so every call opens a new pass. Inside is copied so the recordset carries the same spatial
// callback.
ole::ComPtr<TRecordset> TQuery::Output() const {
    if (!FSource) HostFail("the query '" + Name + "' has no definition");
    auto rows = ole::Make<TRecordset>(FSource, Name);
    rows->Inside = Inside;
    return rows;
}

// Protect runs the body so that a failure thrown by Output comes back as the returned HRESULT, not
// as an exception.
ole::HRESULT TQuery::get_OutputRecordset(ole::ComPtr<host::GRecordset>& v) {
    return ole::Protect([&] { v = Output(); });
}

// Built once on first use and shared by every TQuery. Name and Description can be read and
// written, while OutputRecordset has no Put and is read-only.
const ole::MemberTable& TQuery::Table() {
    using Q = TQuery;
    static const ole::Members<Q> table{
        {.Name = "Name",
         .Id = 1,
         .Get = [](Q& q, ole::Args&) -> ole::Variant { return q.Name; },
         .Put = [](Q& q, const ole::Variant& v, ole::Args&) { q.Name = v.ToText(); }},
        {.Name = "Description",
         .Id = 2,
         .Get = [](Q& q, ole::Args&) -> ole::Variant { return q.Description; },
         .Put = [](Q& q, const ole::Variant& v, ole::Args&) { q.Description = v.ToText(); }},
        {.Name = "OutputRecordset",
         .Id = 3,
         .Get = [](Q& q, ole::Args&) -> ole::Variant { return Disp(q.Output()); }},
    };
    return table;
}

// --- TRecordset -----------------------------------------------------------------------

TRecordset::TRecordset(RecordsetSource source, std::string name)
    : TRecordset(source, std::move(name), source()) {}

// The two-argument constructor delegates here with source() already called, so a failing open
// fails construction. Each recordset makes its own TQuery sharing the source and name, which
// GetExtension later hands out.
TRecordset::TRecordset(RecordsetSource source, std::string name, std::unique_ptr<Recordset> first)
    : THostObject(Table()), FSource(std::move(source)), FRows(std::move(first)),
      FQuery(ole::Make<TQuery>(std::move(name), FSource)) {}

void* TRecordset::FindInterface(const ole::Guid& iid) {
    if (iid == host::GRecordset::IID) return static_cast<host::GRecordset*>(this);
    return THostObject::FindInterface(iid);
}

// Opens a pass through FSource whenever FRows is empty, either because it was never opened or
// because TakeUnreadRows or a failed MoveFirst emptied it. Because this is a const method that
// assigns FRows, FRows must be mutable.
Recordset& TRecordset::Rows() const {
    if (!FRows) FRows = FSource();
    return *FRows;
}

// Gives the current pass away only while no MoveNext has happened since construction or the last
// MoveFirst. Otherwise it returns null, and the caller opens its own pass. After a handover FRows
// is empty, so this recordset's next Rows() opens a new pass.
std::unique_ptr<Recordset> TRecordset::TakeUnreadRows() {
    if (FMoved) return nullptr;
    return std::move(FRows);
}

// Snapshots the field descriptions of the current pass, opening one if needed. The fields keep a
// reference back to this recordset, so each value is read from whatever row is current when it is
// asked for.
ole::HRESULT TRecordset::get_GFields(ole::ComPtr<host::GFields>& value) {
    return ole::Protect([&] {
        std::vector<FieldInfo> fields;
        const Recordset& rows = Rows();
        for (int i = 0; i < rows.FieldCount(); ++i) fields.push_back(rows.Field(i));
        value = ole::Make<TFields>(std::move(fields), ole::ComPtr<TRecordset>(this));
    });
}

ole::HRESULT TRecordset::get_EOF(bool& value) {
    // The first row is read here when nobody asked for it before, and that read can fail.
    return ole::Protect([&] { value = Rows().Eof(); });
}

// FMoved is set only after the move succeeds. If MoveNext throws, a pass that was still unread can
// still be handed over.
ole::HRESULT TRecordset::MoveNext() {
    return ole::Protect([&] {
        Rows().MoveNext();
        FMoved = true;
    });
}

// Restarts by opening a new pass from the source rather than rewinding. If the source throws,
// FRows stays empty and the next Rows() tries to open again. FMoved is cleared so the new pass can
// be handed over.
ole::HRESULT TRecordset::MoveFirst() {
    return ole::Protect([&] {
        FRows.reset(); // the old pass lets go of its statement before the new one starts
        FRows = FSource();
        FMoved = false;
    });
}

// Only host::NameExtension is known. It returns the TQuery made at construction, the same object
// on every call.
ole::HRESULT TRecordset::GetExtension(const std::string& name, ole::ComPtr<ole::IDispatch>& value) {
    return ole::Protect([&] {
        if (name != host::NameExtension) HostFail("the recordset has no extension '" + name + "'");
        value = ole::ComPtr<ole::IDispatch>(FQuery.Get());
    });
}

// GFields and Fields are two dispatch names for the same getter. The EOF getter calls Rows()
// directly, so a failed first read surfaces as an exception from the dispatch call, not as the
// HRESULT that get_EOF returns.
const ole::MemberTable& TRecordset::Table() {
    using R = TRecordset;
    static const ole::Members<R> table{
        {.Name = "GFields",
         .Id = 1,
         .Get = [](R& r, ole::Args&) -> ole::Variant {
             ole::ComPtr<host::GFields> f;
             // ole::Check raises on a failing HRESULT, turning get_GFields' result back into an
             // exception for the dispatch path.
             ole::Check(r.get_GFields(f));
             return Disp(f);
         }},
        {.Name = "Fields",
         .Id = 2,
         .Get = [](R& r, ole::Args&) -> ole::Variant {
             ole::ComPtr<host::GFields> f;
             ole::Check(r.get_GFields(f));
             return Disp(f);
         }},
        {.Name = "EOF",
         .Id = 3,
         .Get = [](R& r, ole::Args&) -> ole::Variant { return r.Rows().Eof(); }},
        {.Name = "MoveNext",
         .Id = 4,
         .Call = [](R& r, ole::Args&) -> ole::Variant {
             ole::Check(r.MoveNext());
             return {};
         }},
        {.Name = "MoveFirst",
         .Id = 5,
         .Call = [](R& r, ole::Args&) -> ole::Variant {
             ole::Check(r.MoveFirst());
             return {};
         }},
        {.Name = "GetExtension",
         .Id = 6,
         .Params = 1,
         .Call = [](R& r, ole::Args& a) -> ole::Variant {
             ole::ComPtr<ole::IDispatch> e;
             // The single argument is read as text and used as the extension name.
             ole::Check(r.GetExtension(a[0].ToText(), e));
             return e;
         }},
    };
    return table;
}

// --- fields -------------------------------------------------------------------------------

TField::TField(FieldInfo info, ole::ComPtr<TRecordset> rows, int index)
    : THostObject(Table()), FInfo(std::move(info)), FRows(std::move(rows)), FIndex(index) {}

void* TField::FindInterface(const ole::Guid& iid) {
    if (iid == host::GField::IID) return static_cast<host::GField*>(this);
    return THostObject::FindInterface(iid);
}

// Reads column FIndex of the shared recordset's current row. It fails for fields from a table
// definition, which have no rows, and at the end of the recordset.
ole::HRESULT TField::get_Value(ole::Variant& v) {
    return ole::Protect([&] {
        if (!FRows) HostFail("the field '" + FInfo.Name + "' of a table definition has no value");
        if (FRows->Rows().Eof()) HostFail("no current record (end of the recordset)");
        const Value& value = FRows->Rows().GetValue(FIndex);
        // A damaged geometry is refused here, where its table and row are still known,
        // not later by whoever turns the bytes into a geometry.
        const Blob* blob = std::get_if<Blob>(&value);
        if (!blob) {
            v = ToVariant(value, FInfo);
            return;
        }
        std::shared_ptr<Geometry> checked;
        // A geometry field is decoded before v is touched, so a failing decode leaves the caller's
        // variant unchanged.
        if (FInfo.IsGeometry())
            checked = std::make_shared<Geometry>(DecodeRowGeometry(FRows->Rows(), FIndex, *blob));
        // The bytes of row after row go into the array the caller's variant holds already.
        v.AssignBytes(blob->data(), blob->size());
        // The stamp is read only after AssignBytes has filled the array, so the checked geometry
        // is kept under the array that now holds these bytes.
        if (checked) KeepCheckedGeometry(v.Array().Stamp(), std::move(checked));
    });
}

// Value has dispatch id 0, the default member, so a client reading the field object itself gets
// its value.
const ole::MemberTable& TField::Table() {
    using F = TField;
    static const ole::Members<F> table{
        {.Name = "Value",
         .Id = 0,
         .Get = [](F& f, ole::Args&) -> ole::Variant {
             ole::Variant v;
             ole::Check(f.get_Value(v));
             return v;
         }},
        {.Name = "Name",
         .Id = 1,
         .Get = [](F& f, ole::Args&) -> ole::Variant { return f.FInfo.Name; }},
        {.Name = "Type",
         .Id = 2,
         .Get = [](F& f, ole::Args&) -> ole::Variant { return f.FInfo.Type; }},
        {.Name = "SubType",
         .Id = 3,
         .Get = [](F& f, ole::Args&) -> ole::Variant { return f.FInfo.SubType; }},
    };
    return table;
}

// rows is null when the fields describe a table definition; fields built from it then refuse to
// give a value.
TFields::TFields(std::vector<FieldInfo> fields, ole::ComPtr<TRecordset> rows)
    : THostObject(Table()), FFields(std::move(fields)), FRows(std::move(rows)) {}

void* TFields::FindInterface(const ole::Guid& iid) {
    if (iid == host::GFields::IID) return static_cast<host::GFields*>(this);
    return THostObject::FindInterface(iid);
}

ole::HRESULT TFields::get_Count(std::int32_t& v) {
    v = static_cast<std::int32_t>(FFields.size());
    return ole::S_OK;
}

// A string index is matched exactly first and then case-insensitively. Any other index is
// converted to an int and bounds-checked. Example: with fields "ID" and "name", "Id" fails the
// exact pass and then matches "ID" at 0. With three fields, index 3 fails with "out of range
// (0..2)".
ole::HRESULT TFields::get_Item(const ole::Variant& index, ole::ComPtr<host::GField>& v) {
    return ole::Protect([&] {
        int i = -1;
        if (index.ValueType() == ole::VT_BSTR) {
            std::string name = index.ToText();
            // The i < 0 condition stops each pass at its first match, so among duplicate names the
            // lowest index wins.
            for (size_t k = 0; k < FFields.size() && i < 0; ++k)
                if (FFields[k].Name == name) i = static_cast<int>(k);
            for (size_t k = 0; k < FFields.size() && i < 0; ++k)
                if (kv::SameText(FFields[k].Name, name)) i = static_cast<int>(k);
            if (i < 0) HostFail("field '" + name + "' not found");
        } else {
            i = index.ToInt();
            if (i < 0 || i >= static_cast<int>(FFields.size()))
                HostFail("field index " + std::to_string(i) + " out of range (0.." +
                         std::to_string(static_cast<int>(FFields.size()) - 1) + ")");
        }
        // Each call makes a new TField with a copy of the description, sharing the same recordset.
        v = ole::Make<TField>(FFields[static_cast<size_t>(i)], FRows, i);
    });
}

// Item is the default member (id 0) with one parameter. Count reads the vector directly rather
// than going through get_Count.
const ole::MemberTable& TFields::Table() {
    using F = TFields;
    static const ole::Members<F> table{
        {.Name = "Item",
         .Id = 0,
         .Params = 1,
         .Get = [](F& f, ole::Args& a) -> ole::Variant {
             ole::ComPtr<host::GField> v;
             ole::Check(f.get_Item(a[0], v));
             return Disp(v);
         }},
        {.Name = "Count",
         .Id = 2,
         .Get = [](F& f, ole::Args&) -> ole::Variant {
             return static_cast<int>(f.FFields.size());
         }},
    };
    return table;
}

// --- table definitions, database ---------------------------------------------------------------

TTableDef::TTableDef(std::shared_ptr<const TableInfo> info)
    : THostObject(Table()), FInfo(std::move(info)) {}

void* TTableDef::FindInterface(const ole::Guid& iid) {
    if (iid == host::GTableDef::IID) return static_cast<host::GTableDef*>(this);
    return THostObject::FindInterface(iid);
}

// Passing nullptr as the recordset gives fields with names and types but no values.
ole::HRESULT TTableDef::get_GFields(ole::ComPtr<host::GFields>& v) {
    return ole::Protect([&] { v = ole::Make<TFields>(FInfo->Fields, nullptr); });
}

// GFields and Fields are aliases, and each access builds a new TFields from the shared table info.
const ole::MemberTable& TTableDef::Table() {
    using T = TTableDef;
    static const ole::Members<T> table{
        {.Name = "Name",
         .Id = 1,
         .Get = [](T& t, ole::Args&) -> ole::Variant { return t.FInfo->Name; }},
        {.Name = "GFields",
         .Id = 2,
         .Get = [](T& t, ole::Args&) -> ole::Variant {
             return Disp(ole::Make<TFields>(t.FInfo->Fields, nullptr));
         }},
        {.Name = "Fields",
         .Id = 3,
         .Get = [](T& t, ole::Args&) -> ole::Variant {
             return Disp(ole::Make<TFields>(t.FInfo->Fields, nullptr));
         }},
    };
    return table;
}

TTableDefs::TTableDefs(std::shared_ptr<Connection> connection)
    : THostObject(Table()), FConnection(std::move(connection)) {}

void* TTableDefs::FindInterface(const ole::Guid& iid) {
    if (iid == host::GTableDefs::IID) return static_cast<host::GTableDefs*>(this);
    return THostObject::FindInterface(iid);
}

// Lists every table name under a read scope on each call; the count is not cached.
ole::HRESULT TTableDefs::get_Count(std::int32_t& v) {
    return ole::Protect([&] {
        Connection::ReadScope read(*FConnection);
        v = static_cast<std::int32_t>(FConnection->TableNames().size());
    });
}

// A string index goes straight to TableDefinition, with no check against TableNames. A numeric
// index picks from TableNames, and both happen inside one ReadScope held for the whole call.
ole::HRESULT TTableDefs::get_Item(const ole::Variant& index, ole::ComPtr<host::GTableDef>& v) {
    return ole::Protect([&] {
        Connection::ReadScope read(*FConnection);
        std::string name;
        if (index.ValueType() == ole::VT_BSTR) {
            name = index.ToText();
        } else {
            auto names = FConnection->TableNames();
            int i = index.ToInt();
            if (i < 0 || i >= static_cast<int>(names.size()))
                HostFail("table index " + std::to_string(i) + " out of range");
            name = names[static_cast<size_t>(i)];
        }
        v = ole::Make<TTableDef>(FConnection->TableDefinition(name));
    });
}

const ole::MemberTable& TTableDefs::Table() {
    using T = TTableDefs;
    static const ole::Members<T> table{
        {.Name = "Item",
         .Id = 0,
         .Params = 1,
         .Get = [](T& t, ole::Args& a) -> ole::Variant {
             ole::ComPtr<host::GTableDef> v;
             ole::Check(t.get_Item(a[0], v));
             return Disp(v);
         }},
        {.Name = "Count",
         .Id = 2,
         .Get = [](T& t, ole::Args&) -> ole::Variant {
             std::int32_t n = 0;
             ole::Check(t.get_Count(n));
             return n;
         }},
    };
    return table;
}

TDatabase::TDatabase(std::shared_ptr<Connection> connection)
    : THostObject(Table()), FConnection(std::move(connection)) {}

void* TDatabase::FindInterface(const ole::Guid& iid) {
    if (iid == host::GDatabase::IID) return static_cast<host::GDatabase*>(this);
    return THostObject::FindInterface(iid);
}

// The read scope covers the construction, during which TRecordset opens the first pass. Later
// passes from MoveFirst or a lazy Rows() call the lambda without it. The lambda holds the
// connection by shared_ptr and the SQL by value, so it outlives this database object.
ole::HRESULT TDatabase::OpenRecordset(const std::string& sql, ole::ComPtr<host::GRecordset>& v) {
    return ole::Protect([&] {
        std::shared_ptr<Connection> c = FConnection;
        Connection::ReadScope read(*c);
        v = ole::Make<TRecordset>([c, sql] { return c->OpenRecordset(sql); });
    });
}

// Not wrapped in Protect, because it only constructs a new TTableDefs on each call.
ole::HRESULT TDatabase::get_GTableDefs(ole::ComPtr<host::GTableDefs>& v) {
    v = ole::Make<TTableDefs>(FConnection);
    return ole::S_OK;
}

// GTableDefs and TableDefs are aliases; both build a new TTableDefs directly rather than calling
// get_GTableDefs.
const ole::MemberTable& TDatabase::Table() {
    using D = TDatabase;
    static const ole::Members<D> table{
        {.Name = "OpenRecordSet",
         .Id = 1,
         .Params = 1,
         .Call = [](D& d, ole::Args& a) -> ole::Variant {
             ole::ComPtr<host::GRecordset> r;
             ole::Check(d.OpenRecordset(a[0].ToText(), r));
             return Disp(r);
         }},
        {.Name = "GTableDefs",
         .Id = 2,
         .Get = [](D& d, ole::Args&) -> ole::Variant {
             return Disp(ole::Make<TTableDefs>(d.FConnection));
         }},
        {.Name = "TableDefs",
         .Id = 3,
         .Get = [](D& d, ole::Args&) -> ole::Variant {
             return Disp(ole::Make<TTableDefs>(d.FConnection));
         }},
    };
    return table;
}

// --- connection and pipes
// -------------------------------------------------------------------------

TConnection::TConnection(std::string name, std::shared_ptr<Connection> warehouse, int epsg)
    : THostObject(Table()), Name(std::move(name)), Epsg(epsg), FWarehouse(std::move(warehouse)) {}

// Database is refused unless Status is Open. CoordSystemsMgr gives Nothing when Epsg is 0. Each
// CreateOriginatingPipe call makes a new pipe holding a counted reference to this connection.
const ole::MemberTable& TConnection::Table() {
    using C = TConnection;
    static const ole::Members<C> table{
        {.Name = "Name", .Id = 1, .Get = [](C& c, ole::Args&) -> ole::Variant { return c.Name; }},
        {.Name = "Status",
         .Id = 2,
         .Get = [](C& c, ole::Args&) -> ole::Variant { return c.Status; }},
        {.Name = "Type",
         .Id = 3,
         .Get = [](C& c, ole::Args&) -> ole::Variant { return c.FWarehouse->TypeText(); }},
        {.Name = "Database",
         .Id = 4,
         .Get = [](C& c, ole::Args&) -> ole::Variant {
             if (c.Status != host::ConnectionStatus::Open)
                 HostFail("the connection '" + c.Name + "' is not open");
             return Disp(ole::Make<TDatabase>(c.FWarehouse));
         }},
        {.Name = "CoordSystemsMgr",
         .Id = 5,
         .Get = [](C& c, ole::Args&) -> ole::Variant {
             if (c.Epsg == 0) return ole::Nothing;
             return Disp(ole::Make<TCoordSystemsMgr>(c.Epsg));
         }},
        {.Name = "CreateOriginatingPipe",
         .Id = 6,
         .Call = [](C& c, ole::Args&) -> ole::Variant {
             return Disp(ole::Make<TOriginatingPipe>(ole::ComPtr<TConnection>(&c)));
         }},
    };
    return table;
}

// Accepts one name, or two parts joined by one dot. Each part starts with an ASCII letter,
// underscore or a byte of 0x80 or above, and may continue with those or digits. Examples:
// "dbo.Roads" passes, while "a.b.c", ".x", "x.", "1a" and "" fail.
void RequirePlainTableName(const std::string& name) {
    bool ok = !name.empty();
    int dots = 0;
    bool partStart = true;
    for (unsigned char ch : name) {
        if (ch == '.') {
            // A dot is refused at the start of a part, which also covers a double dot, and a
            // second dot makes dots 2. Once ok is false, the && short-circuits and dots stops
            // counting.
            ok = ok && !partStart && ++dots == 1;
            partStart = true;
            continue;
        }
        bool letter =
            (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_' || ch >= 0x80;
        bool digit = ch >= '0' && ch <= '9';
        ok = ok && (letter || (digit && !partStart));
        partStart = false;
    }
    // A trailing partStart catches both a trailing dot and an empty name, since no character ever
    // cleared it.
    if (!ok || partStart) HostFail("'" + name + "' is not a valid table name");
}

TOriginatingPipe::TOriginatingPipe(ole::ComPtr<TConnection> connection)
    : THostObject(Table()), FConnection(std::move(connection)) {}

// The name is checked and the table's existence confirmed under a read scope before anything is
// opened. The source copies the table name and filter, so later changes to the pipe's properties
// do not reach this recordset.
ole::ComPtr<TRecordset> TOriginatingPipe::Output() {
    RequirePlainTableName(TableName);
    std::shared_ptr<Connection> c = FConnection->Warehouse();
    Connection::ReadScope read(*c);
    if (!c->HasTable(TableName)) HostFail("table " + TableName + " not found");
    RecordsetSource source = [c, table = TableName, filter = Filter] {
        return c->OpenTable(table, filter);
    };
    InsideSource inside = TableInside(c, TableName, Filter);
    // The rows opened first serve the recordset too: each opening prepares the query anew.
    std::unique_ptr<Recordset> first = source();
    // A transform happens only when both a coordinate system value and a geometry field name are
    // set; otherwise geometries come out in their stored system.
    if (!CoordSystemValue.IsEmpty() && !GeometryFieldName.empty()) {
        // The pipe delivers its geometries in the coordinate system it was given.
        int target = EpsgOfCoordSystemValue(CoordSystemValue);
        int field = first->RequireField(GeometryFieldName);
        int from = first->Field(field).SrsId;
        // An SRS id of 0 means the stored system is unknown, and an id equal to the target needs
        // no work, so both keep the plain rows. When transforming, later passes and the first pass
        // are both wrapped. The table-backed Inside callback would return untransformed rows, so
        // it is dropped.
        if (from != 0 && from != target) {
            // inner is a copy of the untransformed source, taken before source is reassigned, so
            // the wrapper does not call itself.
            source = [inner = source, field, target] {
                return TransformRecordset(inner(), field, target);
            };
            first = TransformRecordset(std::move(first), field, target);
            inside = nullptr;
        }
    }
    auto rows =
        ole::Make<TRecordset>(source, FConnection->Name + "\t" + TableName, std::move(first));
    rows->Inside = std::move(inside);
    return rows;
}

// CoordSystemCode is stored as an int but limited to the 16-bit range on Put and returned as
// int16, so 40000 is refused. CoordSystemValue is checked before it is stored.
const ole::MemberTable& TOriginatingPipe::Table() {
    using P = TOriginatingPipe;
    static const ole::Members<P> table{
        {.Name = "Table",
         .Id = 1,
         .Get = [](P& p, ole::Args&) -> ole::Variant { return p.TableName; },
         .Put = [](P& p, const ole::Variant& v, ole::Args&) { p.TableName = v.ToText(); }},
        {.Name = "Filter",
         .Id = 2,
         .Get = [](P& p, ole::Args&) -> ole::Variant { return p.Filter; },
         .Put = [](P& p, const ole::Variant& v, ole::Args&) { p.Filter = v.ToText(); }},
        {.Name = "GeometryFieldName",
         .Id = 3,
         .Get = [](P& p, ole::Args&) -> ole::Variant { return p.GeometryFieldName; },
         .Put = [](P& p, const ole::Variant& v, ole::Args&) { p.GeometryFieldName = v.ToText(); }},
        {.Name = "CoordSystemCode",
         .Id = 4,
         .Get = [](P& p, ole::Args&) -> ole::Variant {
             return static_cast<std::int16_t>(p.CoordSystemCode);
         },
         .Put =
             [](P& p, const ole::Variant& v, ole::Args&) {
                 int code = v.ToInt();
                 if (code < INT16_MIN || code > INT16_MAX)
                     HostFail("the coordinate-system code " + std::to_string(code) +
                              " is not valid");
                 p.CoordSystemCode = code;
             }},
        {.Name = "CoordSystemValue",
         .Id = 5,
         .Get = [](P& p, ole::Args&) -> ole::Variant { return p.CoordSystemValue; },
         .Put =
             [](P& p, const ole::Variant& v, ole::Args&) {
                 // Called only for its check: a value it cannot read throws before the stored
                 // value changes.
                 EpsgOfCoordSystemValue(v);
                 p.CoordSystemValue = v.Value();
             }},
        {.Name = "OutputRecordset",
         .Id = 6,
         .Get = [](P& p, ole::Args&) -> ole::Variant { return Disp(p.Output()); }},
    };
    return table;
}

TCSSTransformPipe::TCSSTransformPipe() : THostObject(Table()) {}

// The checks run in order: input, field name, target, then the field's type and SRS. The source
// captures the input's source as it is now, so changing InputRecordset later does not affect this
// output.
ole::ComPtr<TRecordset> TCSSTransformPipe::Output() {
    if (!Input) HostFail("the transformation pipe has no input recordset");
    if (GeometryFieldName.empty()) HostFail("the transformation pipe has no input geometry field");
    if (TargetEpsg == 0) HostFail("the transformation pipe has no coordinate system");
    // The fields are the input's: its rows tell them without opening the query again.
    const Recordset& probe = Input->Rows();
    int field = probe.RequireField(GeometryFieldName);
    if (!probe.Field(field).IsGeometry())
        HostFail("the field '" + GeometryFieldName + "' is no geometry field");
    if (probe.Field(field).SrsId == 0)
        HostFail("the geometry field '" + GeometryFieldName + "' has no coordinate system");
    CoordinateOperation check(probe.Field(field).SrsId,
                              TargetEpsg); // fails early when PROJ cannot
    RecordsetSource source = [inner = Input->Source(), field, target = TargetEpsg] {
        return TransformRecordset(inner(), field, target);
    };
    // The input's pass, when nobody has moved through it, becomes this pipe's first pass:
    // opening the query again would prepare it a second time for the same rows.
    std::unique_ptr<Recordset> unread = Input->TakeUnreadRows();
    auto out = unread
                   ? ole::Make<TRecordset>(source, Input->Query()->Name,
                                           TransformRecordset(std::move(unread), field, TargetEpsg))
                   : ole::Make<TRecordset>(source, Input->Query()->Name);
    // The output's query takes the input query's name and description, so a client sees the same
    // query metadata after the transform.
    out->Query()->Description = Input->Query()->Description;
    return out;
}

// InputRecordset accepts only a TRecordset implementation. CoordSystemsMgr is write-only and
// stores just the EPSG code of the object given. A TargetEpsg of 0 means unset, and Output refuses
// it.
const ole::MemberTable& TCSSTransformPipe::Table() {
    using P = TCSSTransformPipe;
    static const ole::Members<P> table{
        {.Name = "InputRecordset",
         .Id = 1,
         .Get = [](P& p, ole::Args&) -> ole::Variant { return Disp(p.Input); },
         .Put =
             [](P& p, const ole::Variant& v, ole::Args&) {
                 p.Input = RequireHostImpl<TRecordset>(UnknownOf(v), "the input recordset");
             }},
        {.Name = "InputGeometryFieldName",
         .Id = 2,
         .Get = [](P& p, ole::Args&) -> ole::Variant { return p.GeometryFieldName; },
         .Put = [](P& p, const ole::Variant& v, ole::Args&) { p.GeometryFieldName = v.ToText(); }},
        {.Name = "CoordSystemsMgr",
         .Id = 3,
         .Put = [](P& p, const ole::Variant& v,
                   ole::Args&) { p.TargetEpsg = EpsgOf(UnknownOf(v)); }},
        {.Name = "OutputRecordset",
         .Id = 4,
         .Get = [](P& p, ole::Args&) -> ole::Variant { return Disp(p.Output()); }},
    };
    return table;
}

// --- metadata service
// ------------------------------------------------------------------------------

TTableProperty::TTableProperty() : THostObject(Table()) {}

// Read-only to clients; GetTableMetadata on the metadata service fills these fields.
const ole::MemberTable& TTableProperty::Table() {
    using T = TTableProperty;
    static const ole::Members<T> table{
        {.Name = "Name", .Id = 1, .Get = [](T& t, ole::Args&) -> ole::Variant { return t.Name; }},
        {.Name = "GeometryType",
         .Id = 2,
         .Get = [](T& t, ole::Args&) -> ole::Variant { return t.GeometryType; }},
        {.Name = "PrimaryGeometryFieldName",
         .Id = 3,
         .Get = [](T& t, ole::Args&) -> ole::Variant { return t.PrimaryGeometryFieldName; }},
    };
    return table;
}

TFieldProperty::TFieldProperty() : THostObject(Table()) {}

// Only Name can be written. A client sets it, then GetFieldMetadata fills FieldType, SubType and
// Displayable for the field of that name.
const ole::MemberTable& TFieldProperty::Table() {
    using F = TFieldProperty;
    static const ole::Members<F> table{
        {.Name = "Name",
         .Id = 1,
         .Get = [](F& f, ole::Args&) -> ole::Variant { return f.Name; },
         .Put = [](F& f, const ole::Variant& v, ole::Args&) { f.Name = v.ToText(); }},
        {.Name = "FieldType",
         .Id = 2,
         .Get = [](F& f, ole::Args&) -> ole::Variant { return f.FieldType; }},
        {.Name = "SubType",
         .Id = 3,
         .Get = [](F& f, ole::Args&) -> ole::Variant { return f.SubType; }},
        {.Name = "Displayable",
         .Id = 4,
         .Get = [](F& f, ole::Args&) -> ole::Variant { return f.Displayable; }},
    };
    return table;
}

TMetadataService::TMetadataService() : THostObject(Table()) {}

// Fails unless a connection object has been assigned through the Connection property.
Connection& TMetadataService::Warehouse() const {
    if (!ConnectionObject) HostFail("the metadata service has no connection");
    return *ConnectionObject->Warehouse();
}

// GetTables and GetFields write their name array into argument 1 as an output. The metadata calls
// read the table named by TableName each time they run.
const ole::MemberTable& TMetadataService::Table() {
    using M = TMetadataService;
    static const ole::Members<M> table{
        {.Name = "Connection",
         .Id = 1,
         .Get = [](M& m, ole::Args&) -> ole::Variant { return Disp(m.ConnectionObject); },
         .Put =
             [](M& m, const ole::Variant& v, ole::Args&) {
                 m.ConnectionObject = RequireHostImpl<TConnection>(UnknownOf(v), "the connection");
             }},
        {.Name = "TableName",
         .Id = 2,
         .Get = [](M& m, ole::Args&) -> ole::Variant { return m.TableName; },
         .Put = [](M& m, const ole::Variant& v, ole::Args&) { m.TableName = v.ToText(); }},
        {.Name = "GetTables",
         .Id = 3,
         .Params = 2,
         .Call = [](M& m, ole::Args& a) -> ole::Variant {
             Connection::ReadScope read(m.Warehouse());
             // Example: a warehouse with tables A and B yields a three-element array holding A and
             // B in elements 0 and 1.
             a.Out(1) = NameArray(m.Warehouse().TableNames());
             return {};
         }},
        {.Name = "GetFields",
         .Id = 4,
         .Params = 2,
         .Call = [](M& m, ole::Args& a) -> ole::Variant {
             std::vector<std::string> names;
             Connection::ReadScope read(m.Warehouse());
             // Held here: a range over a temporary's member would outlive the temporary.
             const auto info = m.Warehouse().TableDefinition(m.TableName);
             for (const FieldInfo& f : info->Fields) names.push_back(f.Name);
             a.Out(1) = NameArray(names);
             return {};
         }},
        {.Name = "GetTableMetadata",
         .Id = 5,
         .Params = 1,
         .Call = [](M& m, ole::Args& a) -> ole::Variant {
             // The property object is filled in place from the definition of TableName; nothing is
             // returned.
             auto* prop = RequireHostImpl<TTableProperty>(UnknownOf(a[0]), "the table property");
             Connection::ReadScope read(m.Warehouse());
             auto info = m.Warehouse().TableDefinition(m.TableName);
             prop->Name = info->Name;
             prop->GeometryType = info->GeometryType;
             prop->PrimaryGeometryFieldName = info->PrimaryGeometryField;
             return {};
         }},
        {.Name = "GetFieldMetadata",
         .Id = 6,
         .Params = 1,
         .Call = [](M& m, ole::Args& a) -> ole::Variant {
             auto* prop = RequireHostImpl<TFieldProperty>(UnknownOf(a[0]), "the field property");
             Connection::ReadScope read(m.Warehouse());
             auto info = m.Warehouse().TableDefinition(m.TableName);
             // Names match case-insensitively and the first match wins. If no field matches,
             // HostFail reports both the field and the table name.
             for (const FieldInfo& f : info->Fields)
                 if (kv::SameText(f.Name, prop->Name)) {
                     prop->FieldType = f.Type;
                     prop->SubType = f.SubType;
                     prop->Displayable = f.Displayable;
                     return {};
                 }
             HostFail("field " + prop->Name + " not found in table " + m.TableName);
         }},
    };
    return table;
}

} // namespace sim
