/*
 * Wraps the host's automation objects for the search windows: finding connections and queries by
 * name, listing connections, tables and fields into drop-downs, and opening feature recordsets
 * through originating pipes with an optional coordinate transformation. Table and field names that
 * reach SQL first pass IsPlainIdentifier, through CheckIdentifier or CheckNames, and text values
 * go through SqlTextLiteral. The drop-down fillers work as a chain: FillConnectionList sets the
 * connection box, FillTableList reads its text and fills the table box, and FillFieldList reads
 * both; each one clears a selection it cannot resolve. When a TSearchObjects is given, it keeps
 * metadata and transformation objects between calls, so repeated searches on one connection reuse
 * them.
 */
#include "services/GMUtilities.h"

#include "host/HostIds.h"
#include "platform/automation/SafeArray.h"
#include "platform/base/Error.h"
#include "platform/base/Text.h"
#include "platform/ui/Forms.h"

#include <exception>

namespace kv {

namespace {

// Byte length of the first `chars` code points of `s` (all of it when shorter).
std::size_t Utf8PrefixLength(std::string_view s, std::size_t chars) {
    // Each DecodeUtf8 call moves pos past one code point, so the loop stops after `chars` code
    // points or at the end of the text. A count of 0 gives 0.
    std::size_t pos = 0;
    while (chars > 0 && pos < s.size()) {
        DecodeUtf8(s, pos);
        --chars;
    }
    return pos;
}

std::string_view Utf8Prefix(std::string_view s, std::size_t chars) {
    // Cutting at a code point boundary keeps a multi-byte character whole.
    return s.substr(0, Utf8PrefixLength(s, chars));
}

ole::Dispatch App(const TGMApplication& app) {
    return ole::Dispatch(app);
}

ole::Dispatch Document(const TGMApplication& app) {
    // The application's document object, fetched by dispatch id.
    return App(app).Get(host::AppDispId::Document);
}

// The query folders of the GeoWorkspace (through its queries object).
ole::Dispatch QueryFolders(const TGMApplication& app) {
    return ole::Dispatch(Document(app).Get("Queries")).Get("QueryFolders");
}

int CountOf(const ole::Dispatch& collection) {
    return collection.Get("Count").ToInt();
}

ole::Dispatch ItemOf(const ole::Dispatch& collection, int index) {
    // Indexes as the collection does: 1-based for the connections, folders and queries in this
    // file, 0-based for field collections.
    return collection.Get("Item", index);
}

std::string NameOf(const ole::Dispatch& object) {
    return object.Get("Name").ToText();
}

bool IsGeometryField(const ole::Dispatch& field) {
    return host::FieldType::IsGeometry(field.Get("Type").ToInt());
}

// The geometry kind of a geometry field: its subtype modulo 10, sign kept.
TGeometryKind KindOfField(const ole::Dispatch& field) {
    return field.Get("SubType").ToInt() % 10;
}

// The first geometry field (from index 0) of a 0-based field collection, or nothing.
ole::Dispatch FirstGeometryField(const ole::Dispatch& fields) {
    int count = CountOf(fields);
    for (int i = 0; i < count; ++i) {
        ole::Dispatch field = ItemOf(fields, i);
        if (IsGeometryField(field)) return field;
    }
    return {};
}

// The fields of the table definition `table` of a connection's database.
ole::Dispatch TableDefFields(const ole::Dispatch& connection, const std::string& table) {
    ole::Dispatch database = connection.Get("Database");
    ole::Dispatch tableDefs = database.Get("TableDefs");
    // The table definition is looked up by its name in TableDefs.
    return ole::Dispatch(tableDefs.Get("Item", table)).Get("Fields");
}

// The host's metadata objects for one connection; the field property only `withFields`.
struct Metadata {
    ole::Dispatch Service, TableProperty, FieldProperty;

    // Creates the metadata service and the table property object through the host, and the field
    // property only when asked. The service is bound to the connection before any read.
    Metadata(const TGMApplication& app, const ole::Dispatch& connection, bool withFields = true) {
        ole::Dispatch a = App(app);
        Service = a.Call(host::AppDispId::CreateService, host::ProgId::MetadataService);
        TableProperty = a.Call(host::AppDispId::CreateService, host::ProgId::TableProperty);
        if (withFields)
            FieldProperty = a.Call(host::AppDispId::CreateService, host::ProgId::FieldProperty);
        Service.PutRef("Connection", connection);
    }
    // Wraps objects kept from an earlier call without creating new ones. FieldProperty stays
    // empty, so this form serves table reads only.
    Metadata(ole::Dispatch service, ole::Dispatch tableProperty)
        : Service(std::move(service)), TableProperty(std::move(tableProperty)) {}
    void ReadTable(const std::string& table) const {
        // The table name is set first, then GetTableMetadata fills TableProperty for that table.
        Service.Put("TableName", table);
        Service.Call("GetTableMetadata", TableProperty);
    }
    // The names the service delivers through `method` (GetTables, GetFields). The
    // element at the highest index is not part of the list.
    std::vector<std::string> Names(const char* method) const {
        ole::Variant zero = 0, names;
        // Both arguments go by reference and the names come back in `names`; anything other than
        // an array gives an empty list.
        Service.Call(method, ole::ByRef(zero), ole::ByRef(names));
        std::vector<std::string> out;
        if (!names.IsArray()) return out;
        const ole::SafeArray& array = names.Array();
        // For bounds 0 to 3, this yields the elements 0, 1 and 2.
        for (std::int32_t i = 0; i < array.UBound() - array.LBound(); ++i)
            out.push_back(array.Get(array.LBound() + i).ToText());
        return out;
    }
};

// The geometry field a table declares: the metadata's primary geometry field,
// else the first geometry field of its definition; empty when it has none.
// With `kept`, the metadata objects it holds for this very connection object serve, else
// new ones are made and kept there.
std::string TableGeometryField(const TGMApplication& app, const ole::Dispatch& connection,
                               const std::string& table, TSearchObjects* kept) {
    // The kept objects are rebuilt when they belong to another connection object, compared by
    // interface pointer. The first call on a connection creates them, and later calls on it reuse
    // them.
    if (kept && kept->Connection.Object().Get() != connection.Object().Get()) {
        Metadata made(app, connection, false);
        kept->Connection = connection;
        kept->Service = made.Service;
        kept->TableProperty = made.TableProperty;
    }
    const Metadata meta =
        kept ? Metadata(kept->Service, kept->TableProperty) : Metadata(app, connection, false);
    meta.ReadTable(table);
    std::string name = meta.TableProperty.Get("PrimaryGeometryFieldName").ToText();
    // An empty primary geometry name falls back to the table definition.
    if (name.empty()) {
        ole::Dispatch field = FirstGeometryField(TableDefFields(connection, table));
        if (field) name = NameOf(field);
    }
    return name;
}

// Table and geometry field names reach the warehouse's SQL through the pipe; they
// come from settings and editable lists, so only plain identifiers go on.
void CheckNames(const std::string& table, const std::string& geometryField) {
    CheckIdentifier(table);
    // An empty geometry field passes, because it is looked up later.
    if (!geometryField.empty()) CheckIdentifier(geometryField);
}

// The "Name" extension of a recordset (the query object behind it), or nothing.
ole::Dispatch NameExtension(const ole::ComPtr<host::GRecordset>& recordset) {
    ole::ComPtr<ole::IDispatch> ext;
    // A failed GetExtension is not treated as an error here; its error info is cleared so that it
    // does not stay with the thread.
    if (ole::Failed(recordset->GetExtension(host::NameExtension, ext))) {
        ole::ClearErrorInfo();
        return {};
    }
    return ole::Dispatch(ext);
}

ole::ComPtr<host::GRecordset> AsRecordset(const ole::Variant& value) {
    return ole::Dispatch(value).As<host::GRecordset>();
}

// Position of the query entry in a connection list: its index, or one past the last.
int QueriesPosition(const ui::TComboBox* connections) {
    int q = connections->Items().IndexOf(QueriesEntry);
    // Without a query entry, every listed connection lies before the returned count, so the query
    // branches of the fillers never run.
    return q >= 0 ? q : connections->Items().Count();
}

void RequireList(const void* list, const char* what) {
    // A null list throws before any list is touched.
    if (!list) throw Error(std::string("Keine Liste für ") + what + " angegeben");
}

// Walks a query folder's sub-folders first, then its queries, listing those that
// have a geometry field of a kind in `kinds` (every query for AllGeometryKinds).
// Nested queries are listed with the path of their folders: "Sub\Query".
void AddFolderQueries(const ole::Dispatch& folder, const std::string& prefix, TGeometryKinds kinds,
                      ui::TComboBox* tables) {
    // A folder without sub-folders gives a null collection, which counts as zero.
    ole::Dispatch subFolders = folder.Get("QueryFolders");
    int folderCount = subFolders ? CountOf(subFolders) : 0;
    for (int i = 1; i <= folderCount; ++i) {
        ole::Dispatch sub = ItemOf(subFolders, i);
        // Each level adds one folder name and one separator, so a query Q in folder A inside
        // folder B is listed as "B", separator, "A", separator, "Q".
        AddFolderQueries(sub, prefix + NameOf(sub) + QueryPathSeparator, kinds, tables);
    }
    ole::Dispatch queries = folder.Get("Queries");
    int count = CountOf(queries);
    for (int i = 1; i <= count; ++i) {
        ole::Dispatch query = ItemOf(queries, i);
        std::string name = NameOf(query);
        // With AllGeometryKinds, each query is listed without opening its output recordset.
        if (kinds == AllGeometryKinds) {
            tables->Items().Add(prefix + name);
            continue;
        }
        try {
            ole::Dispatch fields = ole::Dispatch(query.Get("OutputRecordset")).Get("GFields");
            int fieldCount = CountOf(fields);
            // The query is listed once, at its first geometry field of a wanted kind.
            for (int f = 0; f < fieldCount; ++f) {
                ole::Dispatch field = ItemOf(fields, f);
                if (IsGeometryField(field) && InGeometryKinds(kinds, KindOfField(field))) {
                    tables->Items().Add(prefix + name);
                    break;
                }
            }
        } catch (const Error&) {
            // A query whose recordset cannot be opened is left out of the list.
        }
    }
}

// Where FillFieldList puts its names: the items of a drop-down or of a list box.
struct FieldTarget {
    ui::TStrings& Items;
    ui::TControl& Control;
};

void FillFields(const TGMApplication& app, ui::TComboBox* connections, ui::TComboBox* tables,
                bool includeGeometry, FieldTarget target) {
    target.Items.Clear();
    // s is the position of the selected connection, or -1 when the text is not in the list; q is
    // the position of the query entry.
    int s = connections->Items().IndexOf(connections->Text());
    int q = QueriesPosition(connections);
    ole::Dispatch connection;
    // A connection text that the host does not know empties the connection box, which in turn
    // empties the table box below.
    if (s < q && !GetConnection(app, connections->Text(), connection)) {
        connections->SetText("");
        s = -1;
    }
    if (connections->Text().empty()) tables->SetText("");
    // A table text that is not in the table list is dropped, so only a listed table is read.
    if (tables->Items().IndexOf(tables->Text()) < 0) tables->SetText("");
    const std::string table = tables->Text();

    // Connection branch: each field the metadata names is read, and it is listed when it is
    // displayable and, unless includeGeometry is set, not a geometry field.
    if (!table.empty() && s < q) {
        Metadata meta(app, connection);
        meta.ReadTable(table);
        for (const std::string& name : meta.Names("GetFields")) {
            meta.FieldProperty.Put("Name", name);
            meta.Service.Call("GetFieldMetadata", meta.FieldProperty);
            int type = meta.FieldProperty.Get("FieldType").ToInt();
            if ((!host::FieldType::IsGeometry(type) || includeGeometry) &&
                meta.FieldProperty.Get("Displayable").ToBool())
                target.Items.Add(name);
        }
    }
    ole::Dispatch query;
    // Query branch: the output fields of the named query are listed, with no displayable test. A
    // query that is not found leaves the list empty.
    if (!table.empty() && s == q && GetQuery(app, table, query)) {
        ole::Dispatch fields = ole::Dispatch(query.Get("OutputRecordset")).Get("GFields");
        int count = CountOf(fields);
        for (int i = 0; i < count; ++i) {
            ole::Dispatch field = ItemOf(fields, i);
            if (!IsGeometryField(field) || includeGeometry) target.Items.Add(NameOf(field));
        }
    }
    // The field control is enabled only when a table is chosen.
    target.Control.SetEnabled(!table.empty());
}

} // namespace

// --- SQL safety -------------------------------------------------------------------------

bool IsPlainIdentifier(std::string_view name) {
    // Accepts a single name or owner.name: "AZ" and "OWNER.AZ" pass, while "1AZ", "A.B.C", "A-B"
    // and "" fail. Letters are ASCII letters, '_' and every code point from U+00C0 upward except
    // the multiplication sign, the division sign and U+FFFD, so "ÖROP" passes.
    int parts = 0;
    std::size_t pos = 0;
    while (true) {
        // One part: a letter or '_' first, then letters, digits or '_'.
        std::size_t start = pos;
        while (pos < name.size() && name[pos] != '.') {
            std::size_t at = pos;
            char32_t cp = DecodeUtf8(name, pos);
            bool letter = (cp >= 'A' && cp <= 'Z') || (cp >= 'a' && cp <= 'z') || cp == '_' ||
                          (cp >= 0xC0 && cp != 0xD7 && cp != 0xF7 && cp != 0xFFFD);
            bool digit = cp >= '0' && cp <= '9';
            // A digit is rejected only as the first character of a part.
            if (!letter && !(digit && at > start)) return false;
        }
        if (pos == start) return false; // empty part: "", ".T", "O.", "O..T"
        // A third part fails: in "A.B.C" the count reaches 3 at "C".
        if (++parts > 2) return false;
        if (pos == name.size()) return true;
        ++pos; // the dot
    }
}

const std::string& CheckIdentifier(const std::string& name) {
    // Throws for every name that is not plain, with the name in the message. On success the same
    // string comes back, so the check can stand inside an expression.
    if (!IsPlainIdentifier(name))
        throw Error("Ungültiger Tabellen- oder Feldname \"" + name +
                    "\": erlaubt sind nur Buchstaben, Ziffern und _, mit höchstens einem "
                    "Besitzer und Punkt davor. Es wurde keine Abfrage ausgeführt.");
    return name;
}

// Wraps the value in single quotes and doubles each quote inside it, so it's becomes 'it''s'.
std::string SqlTextLiteral(std::string_view value) {
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

// --- texts ------------------------------------------------------------------------------

std::string ExtractToken(const std::string& text, char separator, int index) {
    // Skips `index` separators; running out of text gives the empty result. For "OWNER.AZ" with
    // '.', index 0 gives "OWNER", 1 gives "AZ" and 2 gives "".
    std::string_view w = text;
    while (index > 0 && !w.empty()) {
        std::size_t at = w.find(separator);
        w = at == std::string_view::npos ? std::string_view{} : w.substr(at + 1, 2000000);
        --index;
    }
    if (w.empty()) return {};
    return std::string(w.substr(0, w.find(separator)));
}

std::string ReplaceAll(const std::string& text, const std::string& searched,
                       const std::string& replacement) {
    // An empty searched text replaces nothing. Each remaining piece is cut to MaxCopyLength code
    // points by Utf8Prefix.
    std::string result;
    std::string_view w = text;
    if (!searched.empty()) {
        for (std::size_t p = w.find(searched); p != std::string_view::npos; p = w.find(searched)) {
            result.append(w.substr(0, p));
            result += replacement;
            w = Utf8Prefix(w.substr(p + searched.size()), MaxCopyLength);
        }
    }
    result.append(Utf8Prefix(w, MaxCopyLength));
    return result;
}

bool UsesPercentWildcard(const std::string& connectionType) {
    // These three connection types take '%' as the LIKE wildcard; QueryInto uses '*' for all
    // others.
    return connectionType == host::ConnectionType::OracleR ||
           connectionType == host::ConnectionType::OracleO ||
           connectionType == host::ConnectionType::SQLServer;
}

int FindTableName(const ui::TStrings& list, const std::string& name) {
    // The key drops an owner prefix, so "OWNER.AZ" becomes "AZ".
    const std::string key = name.find('.') != std::string::npos ? ExtractToken(name, '.', 1) : name;
    // An exact entry wins. Otherwise the first entry whose part after the dot equals the key is
    // taken, so "AZ" finds "OWNER.AZ". The result is -1 when nothing matches.
    int i = list.IndexOf(key);
    if (i >= 0) return i;
    for (int j = 0; j < list.Count(); ++j) {
        std::string entry = list[j];
        if (entry.find('.') != std::string::npos) entry = ExtractToken(entry, '.', 1);
        if (entry == key) return j;
    }
    return -1;
}

// --- host objects ----------------------------------------------------------------------

bool GetConnection(const TGMApplication& app, const std::string& name, ole::Dispatch& connection) {
    // Connection names are compared exactly, letter case included, and the first match wins.
    ole::Dispatch connections = Document(app).Get("Connections");
    int count = CountOf(connections);
    for (int i = 1; i <= count; ++i) {
        ole::Dispatch c = ItemOf(connections, i);
        if (NameOf(c) == name) {
            connection = c;
            return true;
        }
    }
    return false;
}

bool GetQuery(const TGMApplication& app, const std::string& name, ole::Dispatch& query) {
    ole::Dispatch folders = QueryFolders(app);
    int count = CountOf(folders);
    for (int i = 1; i <= count; ++i) {
        ole::Dispatch folder = ItemOf(folders, i);
        // Only the folder named like the query entry is searched; all other folders are skipped.
        if (NameOf(folder) != QueriesEntry) continue;
        // A nested name leads through the sub-folders it names, as the table list shows it.
        std::vector<std::string> path = Split(name, QueryPathSeparator);
        // Every path part but the last names a sub-folder: "B", separator, "A", separator, "Q"
        // descends into B, then A, and looks for Q there. A missing folder gives false.
        for (std::size_t step = 0; step + 1 < path.size(); ++step) {
            ole::Dispatch subFolders = folder.Get("QueryFolders");
            int subCount = subFolders ? CountOf(subFolders) : 0;
            ole::Dispatch next;
            for (int j = 1; j <= subCount && !next; ++j) {
                ole::Dispatch sub = ItemOf(subFolders, j);
                if (NameOf(sub) == path[step]) next = sub;
            }
            if (!next) return false;
            folder = next;
        }
        // When Split gives no parts, the whole name is taken as the query name.
        const std::string& leaf = path.empty() ? name : path.back();
        ole::Dispatch queries = folder.Get("Queries");
        int queryCount = CountOf(queries);
        for (int j = 1; j <= queryCount; ++j) {
            query = ItemOf(queries, j);
            if (NameOf(query) == leaf) return true;
        }
        return false;
    }
    return false;
}

TGeometryKind FindGeometryField(const ole::ComPtr<host::GRecordset>& recordset,
                                std::string& geometryField) {
    ole::Dispatch fields = ole::Dispatch(recordset).Get("GFields");
    int count = CountOf(fields);
    for (int i = 0; i < count; ++i) {
        ole::Dispatch field = ItemOf(fields, i);
        if (!IsGeometryField(field)) continue;
        // An empty geometryField is filled with the first geometry field. A given name must match
        // a geometry field; otherwise gkNone comes back and the name stays as it was.
        if (geometryField.empty()) {
            geometryField = NameOf(field);
            return KindOfField(field);
        }
        if (NameOf(field) == geometryField) return KindOfField(field);
    }
    return gkNone;
}

void OpenPipeRecordset(const TGMApplication& app, const std::string& connection,
                       const std::string& table, const std::string& filter, bool coordSystem,
                       std::string& geometryField, ole::ComPtr<host::GRecordset>& recordset,
                       TSearchObjects* kept) {
    // The recordset is reset first, so every early return leaves the caller without one. An
    // unknown connection gives null, and a bad name throws from CheckNames before any host object
    // is made.
    recordset.Reset();
    CheckNames(table, geometryField);
    ole::Dispatch conn;
    if (!GetConnection(app, connection, conn)) return;
    ole::Dispatch pipe = conn.Call("CreateOriginatingPipe");
    pipe.Put("Table", table);
    if (!filter.empty()) pipe.Put("Filter", filter);
    // Without a given geometry field, the table's declared one is looked up and handed back
    // through geometryField.
    if (geometryField.empty()) geometryField = TableGeometryField(app, conn, table, kept);
    if (!geometryField.empty()) pipe.Put("GeometryFieldName", geometryField);
    if (coordSystem && !geometryField.empty()) {
        // When the connection has a coordinate system, it goes into the pipe as code and storage
        // value; without a geometry field, neither is set.
        ole::Dispatch csObject = conn.Get("CoordSystemsMgr").ToDispatchOrNull();
        if (csObject) {
            ole::Variant value;
            {
                ole::Dispatch storage = App(app).Call(host::AppDispId::CreateService,
                                                      host::ProgId::GeometryStorageService);
                value = storage.Call("CoordSystemToStorage", csObject.Get("CoordSystem"));
            }
            // The code is passed as a 16-bit integer.
            auto code = static_cast<std::int16_t>(csObject.Get("CoordSystemCode").ToInt());
            pipe.Put("CoordSystemCode", code);
            pipe.Put("CoordSystemValue", value);
        }
    }
    recordset = AsRecordset(pipe.Get("OutputRecordset"));
    // When the extension exists, the recordset is named "connection", a tab, then "table", through
    // its query object.
    if (ole::Dispatch name = NameExtension(recordset)) name.Put("Name", connection + "\t" + table);
}

ole::ComPtr<host::GRecordset> TransformToWorkspace(const TGMApplication& app,
                                                   const std::string& geometryField,
                                                   const ole::ComPtr<host::GRecordset>& recordset,
                                                   TSearchObjects* kept) {
    try {
        // A kept transformation pipe is reused, and a newly made one is kept; without `kept`, each
        // call makes its own.
        ole::Dispatch pipe = kept ? kept->TransformPipe : ole::Dispatch();
        if (!pipe) {
            pipe = App(app).Call(host::AppDispId::CreateService, host::ProgId::CSSTransformPipe);
            if (kept) kept->TransformPipe = pipe;
        }
        pipe.PutRef("InputRecordset", recordset);
        pipe.Put("InputGeometryFieldName", geometryField);
        // Transforms the rows into the coordinate system of the document.
        pipe.PutRef("CoordSystemsMgr", Document(app).Get("CoordSystemsMgr"));
        return AsRecordset(pipe.Get("OutputRecordset"));
    } catch (const Error&) {
        // Without the transformation the rows still serve, in the warehouse's system.
        return recordset;
    }
}

void OpenFeatureRecordset(const TGMApplication& app, const std::string& connection,
                          const std::string& table, const std::string& filter, bool coordSystem,
                          std::string& geometryField, ole::ComPtr<host::GRecordset>& recordset,
                          TSearchObjects* kept) {
    OpenPipeRecordset(app, connection, table, filter, coordSystem, geometryField, recordset, kept);
    // Only a recordset with a geometry field is transformed; otherwise the pipe's recordset is
    // returned as it is.
    if (recordset && !geometryField.empty())
        recordset = TransformToWorkspace(app, geometryField, recordset, kept);
}

void OpenFeatureQuery(const TGMApplication& app, const std::string& connection,
                      const std::string& table, std::string& geometryField,
                      ole::ComPtr<host::GRecordset>& recordset) {
    recordset.Reset();
    CheckNames(table, geometryField);
    ole::Dispatch conn;
    if (!GetConnection(app, connection, conn)) return;
    // The geometry field is settled here, without kept objects, so that OpenPipeRecordset does not
    // look it up again.
    if (geometryField.empty()) geometryField = TableGeometryField(app, conn, table, nullptr);
    // Opens with the coordinate system and with no filter.
    OpenPipeRecordset(app, connection, table, {}, true, geometryField, recordset);
    if (!recordset) return;
    // When the extension exists, the query behind the recordset is filed in the features folder.
    if (ole::Dispatch query = NameExtension(recordset))
        AddQueryToFolder(query, app, host::FeaturesFolderName);
}

void AddQueryToFolder(const ole::Dispatch& query, const TGMApplication& app,
                      const std::string& folder) {
    ole::Dispatch folders = QueryFolders(app);
    int count = CountOf(folders);
    for (int i = 1; i <= count; ++i) {
        ole::Dispatch f = ItemOf(folders, i);
        // Only the first folder with that name takes the query; when there is no such folder, the
        // query stays unfiled.
        if (NameOf(f) != folder) continue;
        try {
            ole::Dispatch(f.Get("Queries")).Call("Append", query);
        } catch (const Error&) {
            // Filing the query is a convenience; the recordset serves without it.
        }
        return;
    }
}

// --- drop-down lists -------------------------------------------------------------------

void FillConnectionList(const TGMApplication& app, bool withQueries, ui::TComboBox* list) {
    RequireList(list, "die Verbindungen");
    // Items and text are cleared first, so a host call that throws leaves no old entry behind.
    list->Items().Clear();
    list->SetText("");
    ole::Dispatch connections = Document(app).Get("Connections");
    int count = CountOf(connections);
    for (int i = 1; i <= count; ++i) {
        ole::Dispatch c = ItemOf(connections, i);
        // Only open connections are listed; the query entry, when wanted, comes after all of them.
        if (c.Get("Status").ToInt() == host::ConnectionStatus::Open) list->Items().Add(NameOf(c));
    }
    if (withQueries) list->Items().Add(QueriesEntry);
    // The first entry is selected, or the text is left empty for an empty list.
    list->SetText(list->Items().Count() > 0 ? list->Items()[0] : std::string());
}

void FillTableList(const TGMApplication& app, TGeometryKinds kinds, ui::TComboBox* connections,
                   ui::TComboBox* tables) {
    RequireList(connections, "die Verbindungen");
    RequireList(tables, "die Tabellen");
    tables->Items().Clear();
    tables->SetText("");
    int s = connections->Items().IndexOf(connections->Text());
    int q = QueriesPosition(connections);
    // A connection text that is not in the list is emptied and then treated as no selection.
    if (s < 0) {
        connections->SetText("");
        s = -1;
    }
    ole::Dispatch connection;
    if (s >= 0 && s < q && !GetConnection(app, connections->Text(), connection)) {
        s = -1;
        connections->SetText("");
    }
    if (s >= 0 && s < q) {
        Metadata meta(app, connection);
        for (const std::string& name : meta.Names("GetTables")) {
            TGeometryKind k;
            try {
                meta.ReadTable(name);
                // The geometry type modulo 10 gives the kind, and -1 is taken as no geometry.
                k = meta.TableProperty.Get("GeometryType").ToInt() % 10;
                if (k == -1) k = gkNone;
            } catch (const Error& e) {
                // One unreadable table must not hide the others.
                ui::Application().ShowException(e.Text());
                // The failed table keeps kind -1 after its error is shown, and it is listed only
                // when InGeometryKinds accepts -1.
                k = -1;
            }
            // For a general spatial or a point table, the subtype of its first geometry field
            // decides the kind.
            if (k == gkAnySpatial || k == gkPoint) {
                if (ole::Dispatch field = FirstGeometryField(TableDefFields(connection, name)))
                    k = KindOfField(field);
            }
            if (InGeometryKinds(kinds, k)) tables->Items().Add(name);
        }
        // The table box is enabled only in the connection branch; the query branch leaves its
        // state as it is.
        tables->SetEnabled(true);
    }
    if (s == q) {
        ole::Dispatch folders = QueryFolders(app);
        int count = CountOf(folders);
        for (int i = 1; i <= count; ++i) {
            ole::Dispatch folder = ItemOf(folders, i);
            if (NameOf(folder) == QueriesEntry) AddFolderQueries(folder, {}, kinds, tables);
        }
    }
    // The first table is selected; an empty list keeps the empty text.
    if (tables->Items().Count() > 0) tables->SetText(tables->Items()[0]);
}

void FillFieldList(const TGMApplication& app, ui::TComboBox* connections, ui::TComboBox* tables,
                   bool includeGeometry, ui::TComboBox* fields) {
    RequireList(connections, "die Verbindungen");
    RequireList(tables, "die Tabellen");
    RequireList(fields, "die Felder");
    // Only the drop-down version clears its text before filling.
    fields->SetText("");
    FillFields(app, connections, tables, includeGeometry, FieldTarget{fields->Items(), *fields});
}

void FillFieldList(const TGMApplication& app, ui::TComboBox* connections, ui::TComboBox* tables,
                   bool includeGeometry, ui::TListBox* fields) {
    RequireList(connections, "die Verbindungen");
    RequireList(tables, "die Tabellen");
    RequireList(fields, "die Felder");
    FillFields(app, connections, tables, includeGeometry, FieldTarget{fields->Items(), *fields});
}

void RunInModalBracket(const TGMApplication& app, const std::function<void()>& body) {
    ole::Dispatch host(app);
    // A failing BeginModal throws before the body runs, and EndModal is then not called.
    host.Call(host::AppDispId::BeginModal);
    std::exception_ptr failure;
    try {
        body();
    } catch (...) {
        // The host leaves its modal state also when the window failed.
        failure = std::current_exception();
    }
    try {
        host.Call(host::AppDispId::EndModal);
    } catch (...) {
        // An EndModal failure is rethrown only when the body succeeded; the body's own failure
        // takes precedence.
        if (!failure) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
}

} // namespace kv
