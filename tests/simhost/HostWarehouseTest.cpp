// Connections, database objects, recordsets, the metadata service and the pipes.
#include "tests/simhost/HostFixture.h"

#include "host/HostIds.h"
#include "simhost/ComGeometry.h"
#include "simhost/data/CoordSystem.h"

#include <sqlite3.h>

#include <algorithm>

using namespace simtest;

namespace {
// Walks the recordset from its current row to EOF and collects field number field (0-based) of
// each row as text; the recordset is left at EOF, so a second call on the same object returns an
// empty list.
std::vector<std::string> Texts(ole::Dispatch rs, int field) {
    std::vector<std::string> out;
    while (!rs.Get("EOF").ToBool()) {
        out.push_back(ole::Dispatch(ole::Dispatch(rs.Get("GFields")).Get("Item", field))
                          .Get("Value")
                          .ToText());
        rs.Call("MoveNext");
    }
    return out;
}
} // namespace

TEST_F(HostFixture, ConnectionAnswersNameStatusTypeAndCoordinateSystem) {
    ole::Dispatch conns =
        ole::Dispatch(AppDisp().Get(host::AppDispId::Document)).Get("Connections");
    // The Connections collection is 1-based: Item 1 is the only connection and Item 2 throws.
    ASSERT_EQ(conns.Get("Count").ToInt(), 1);
    ole::Dispatch c = conns.Get("Item", 1);
    EXPECT_EQ(c.Get("Name").ToText(), "Kataster");
    EXPECT_EQ(c.Get("Status").ToInt(), 1);
    EXPECT_EQ(c.Get("Type").ToText(), "KVGDO.Access");
    ole::Dispatch mgr = c.Get("CoordSystemsMgr");
    // The manager gives the same system two ways: the host's own code, which HostCsCode derives
    // from the EPSG code, and the EPSG code itself through its CoordSystem object.
    EXPECT_EQ(mgr.Get("CoordSystemCode").ToInt(), sim::HostCsCode(GkM31));
    EXPECT_EQ(ole::Dispatch(mgr.Get("CoordSystem")).Get("EPSGCode").ToInt(), GkM31);
    EXPECT_THROW(conns.Get("Item", 2), ole::ComError);
}

// On an Access-type connection LIKE takes '*' as its wildcard, and matching ignores case beyond
// ASCII too, so 'örop*' finds "ÖROP 3".
TEST_F(HostFixture, OpenRecordSetRunsSqlWithTheDesktopLike) {
    ole::Dispatch db = ConnDisp().Get("Database");
    EXPECT_EQ(Texts(db.Call("OpenRecordSet", "select NUMMER from DKM_GST where NUMMER like '123*' "
                                             "order by NUMMER"),
                    0),
              (std::vector<std::string>{"123/4", "123/5"}));
    EXPECT_EQ(Texts(db.Call("OpenRecordSet", "select TYP from AZ where TYP like 'örop*'"), 0),
              (std::vector<std::string>{"ÖROP 3"}));
    ole::Dispatch rs = db.Call("OpenRecordSet", "select KG, NUMMER, Geometry from DKM_GST");
    ole::Dispatch fields = rs.Get("GFields");
    // Field items take a 0-based index or a case-insensitive name: index 2 is Geometry, "kg" finds
    // KG, and index 3 or an unknown name throws.
    ASSERT_EQ(fields.Get("Count").ToInt(), 3);
    ole::Dispatch geom = fields.Get("Item", 2);
    EXPECT_EQ(geom.Get("Type").ToInt(), host::FieldType::Spatial);
    EXPECT_EQ(geom.Get("SubType").ToInt(), host::GeometryType::Areal);
    EXPECT_EQ(ole::Dispatch(fields.Get("Item", "kg")).Get("Value").ToInt(), 72101);
    EXPECT_THROW(fields.Get("Item", 3), ole::ComError);
    EXPECT_THROW(fields.Get("Item", "NOPE"), ole::ComError);
    // A statement that fails to prepare raises a ComError whose text contains the SQL exactly as
    // passed in.
    try {
        db.Call("OpenRecordSet", "select NOPE from DKM_GST");
        FAIL();
    } catch (const ole::ComError& e) {
        EXPECT_NE(e.Text().find("select NOPE from DKM_GST"), std::string::npos) << e.Text();
    }
}

// A KVGDO.SQLServer connection keeps '%' as the wildcard, so 'DKM*' is matched literally and finds
// nothing.
TEST_F(HostFixture, ServerConnectionsKeepPercentWildcards) {
    auto server = App->Document->AddConnection("Server", FPath, "KVGDO.SQLServer");
    ole::Dispatch db = ole::Dispatch(static_cast<ole::IDispatch*>(server.Get())).Get("Database");
    EXPECT_EQ(Texts(db.Call("OpenRecordSet", "select TYP from AZ where TYP like 'DKM%'"), 0),
              (std::vector<std::string>{"DKM 2020"}));
    EXPECT_TRUE(
        Texts(db.Call("OpenRecordSet", "select TYP from AZ where TYP like 'DKM*'"), 0).empty());
}

TEST_F(HostFixture, MetadataServiceListsNamesBelowTheLastElement) {
    ole::Dispatch meta = Create(host::ProgId::MetadataService);
    meta.PutRef("Connection", static_cast<ole::IDispatch*>(Conn.Get()));
    ole::Variant zero = 0, names;
    meta.Call("GetTables", ole::ByRef(zero), ole::ByRef(names));
    const ole::SafeArray& a = names.Array();
    std::vector<std::string> read;
    // The last element of the array is empty, so the loop stops one short of it: with LBound 0 and
    // UBound 3 it reads indexes 0 to 2, the three table names.
    for (int i = 0; i <= a.UBound() - a.LBound() - 1; ++i) read.push_back(a.Get(i).ToText());
    EXPECT_EQ(read, (std::vector<std::string>{"DKM_GST", "GWR_ADRESSEN", "AZ"}));

    ole::Dispatch table = Create(host::ProgId::TableProperty);
    struct Case {
        const char* Table;
        int Type;
        const char* Geometry;
    };
    // AZ has no geometry column, so it reports type -1 and an empty geometry field name; the other
    // two tables report their own type codes.
    for (Case c : {Case{"DKM_GST", 2, "Geometry"}, Case{"GWR_ADRESSEN", 10, "Geometry"},
                   Case{"AZ", -1, ""}}) {
        meta.Put("TableName", c.Table);
        // The same TableProperty object is filled again on each call, so every case checks what
        // that call wrote.
        meta.Call("GetTableMetadata", table);
        EXPECT_EQ(table.Get("GeometryType").ToInt(), c.Type) << c.Table;
        EXPECT_EQ(table.Get("PrimaryGeometryFieldName").ToText(), c.Geometry) << c.Table;
    }
    meta.Put("TableName", "DKM_GST");
    meta.Call("GetFields", ole::ByRef(zero), ole::ByRef(names));
    EXPECT_EQ(names.Array().UBound(), 4); // fid, Geometry, KG, NUMMER and one empty element
    ole::Dispatch field = Create(host::ProgId::FieldProperty);
    field.Put("Name", "Geometry");
    meta.Call("GetFieldMetadata", field);
    EXPECT_EQ(field.Get("FieldType").ToInt(), host::FieldType::Spatial);
    EXPECT_TRUE(field.Get("Displayable").ToBool());

    // An unknown table fails with exactly this message and nothing more.
    meta.Put("TableName", "WIDMUNG");
    try {
        meta.Call("GetTableMetadata", table);
        FAIL();
    } catch (const ole::ComError& e) {
        EXPECT_EQ(e.Text(), "table WIDMUNG not found");
    }
}

TEST_F(HostFixture, OriginatingPipeFiltersAndNamesItsRecordset) {
    ole::Dispatch pipe = ConnDisp().Call("CreateOriginatingPipe");
    pipe.Put("Table", "DKM_GST");
    pipe.Put("Filter", "KG = 72101 and NUMMER like '123/5'");
    pipe.Put("GeometryFieldName", "Geometry");
    ole::Dispatch rs = pipe.Get("OutputRecordset");
    ole::Dispatch name = rs.Call("GetExtension", "Name");
    // The Name extension is the connection name and the table name joined by a tab; a name written
    // into it is what a later GetExtension call returns.
    EXPECT_EQ(name.Get("Name").ToText(), "Kataster\tDKM_GST");
    name.Put("Name", "Kataster\tParzellen");
    EXPECT_EQ(ole::Dispatch(rs.Call("GetExtension", "Name")).Get("Name").ToText(),
              "Kataster\tParzellen");
    // Field 3 is NUMMER; the filter keeps a single parcel.
    EXPECT_EQ(Texts(rs, 3), (std::vector<std::string>{"123/5"}));

    // Table names that are not a plain identifier are refused only when the recordset is
    // requested, not when Table is set: one with a statement after it, one with two dots, an empty
    // one and one starting with a digit.
    for (const char* bad : {"DKM_GST; drop table AZ", "a.b.c", "", "1ABC"}) {
        pipe.Put("Table", bad);
        EXPECT_THROW(pipe.Get("OutputRecordset"), ole::ComError) << bad;
    }
    // A well-formed name of a table that does not exist fails as well.
    pipe.Put("Table", "WIDMUNG");
    EXPECT_THROW(pipe.Get("OutputRecordset"), ole::ComError);
}

TEST_F(HostFixture, TransformPipeMovesGeometriesAsProjSays) {
    ole::Dispatch pipe = ConnDisp().Call("CreateOriginatingPipe");
    pipe.Put("Table", "GWR_ADRESSEN");
    pipe.Put("Filter", "HNR = '12a'");
    ole::Dispatch input = pipe.Get("OutputRecordset");

    ole::Dispatch css = Create(host::ProgId::CSSTransformPipe);
    css.PutRef("InputRecordset", input);
    css.Put("InputGeometryFieldName", "Geometry");
    auto lambert = ole::Make<sim::TCoordSystemsMgr>(31287); // MGI / Austria Lambert
    css.PutRef("CoordSystemsMgr", static_cast<ole::IDispatch*>(lambert.Get()));
    ole::Dispatch out = css.Get("OutputRecordset");
    EXPECT_EQ(ole::Dispatch(out.Call("GetExtension", "Name")).Get("Name").ToText(),
              "Kataster\tGWR_ADRESSEN");
    ole::Variant stored =
        ole::Dispatch(ole::Dispatch(out.Get("GFields")).Get("Item", "Geometry")).Get("Value");
    ole::Dispatch storage = Create(host::ProgId::GeometryStorageService);
    ole::Dispatch g = storage.Call("StorageToGeometry", stored);
    ole::Dispatch origin = g.Get("Origin");
    // The expected point comes from the same coordinate operation, so the tolerance only covers
    // rounding; the next check makes sure the point really moved, since an untransformed origin
    // would be far from it.
    sim::Point3 expected =
        sim::CoordinateOperation(GkM31, 31287).Transform(sim::Point3{1005, 5005, 0});
    EXPECT_NEAR(origin.Get("X").ToDouble(), expected.X, 1e-6);
    EXPECT_NEAR(origin.Get("Y").ToDouble(), expected.Y, 1e-6);
    EXPECT_GT(std::abs(expected.X - 1005), 1000.0); // really moved

    // SNAME is not a geometry field, so building the output fails.
    css.Put("InputGeometryFieldName", "SNAME");
    EXPECT_THROW(css.Get("OutputRecordset"), ole::ComError);
}

// A pipe chain learns its fields without running the query; reading runs it once. A
// failure in the first row comes back as a failure status of the typed EOF.
TEST_F(HostFixture, PipesRunTheirQueryOnceAndEofReportsFailures) {
    std::vector<std::string> ran;
    sqlite3* db = Conn->Warehouse()->Handle();
    // Each traced statement is appended to ran with its bound values written out;
    // sqlite3_expanded_sql can return null and its result must be freed with sqlite3_free.
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* out, void* stmt, void*) {
            // As run: values bound to parameters written out.
            char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
            static_cast<std::vector<std::string>*>(out)->emplace_back(sql ? sql : "");
            sqlite3_free(sql);
            return 0;
        },
        &ran);
    ole::Dispatch pipe = ConnDisp().Call("CreateOriginatingPipe");
    pipe.Put("Table", "GWR_ADRESSEN");
    pipe.Put("Filter", "HNR = '12a'");
    ole::Dispatch css = Create(host::ProgId::CSSTransformPipe);
    css.PutRef("InputRecordset", ole::Dispatch(pipe.Get("OutputRecordset")));
    css.Put("InputGeometryFieldName", "Geometry");
    auto lambert = ole::Make<sim::TCoordSystemsMgr>(31287);
    css.PutRef("CoordSystemsMgr", static_cast<ole::IDispatch*>(lambert.Get()));
    ole::Dispatch out = css.Get("OutputRecordset");
    // The transformation takes over the pass its input opened: one statement for the chain.
    int prepared = 0;
    // Counts the statements on the connection that name the table after the chain is built but
    // before any row is read; a second prepared statement would mean the transformation opened its
    // own pass.
    for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s))
        if (std::string_view(sqlite3_sql(s)).find("GWR_ADRESSEN") != std::string_view::npos)
            ++prepared;
    EXPECT_EQ(prepared, 1);
    EXPECT_EQ(Texts(out, 3), (std::vector<std::string>{"12a"}));
    // Tracing is turned off before ran is read, so no later statement is added to it.
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    // The text the originating pipe builds from its quoted Table and its Filter; it must appear
    // once among all the statements run.
    const std::string query = "SELECT * FROM \"GWR_ADRESSEN\" WHERE HNR = '12a'";
    EXPECT_EQ(std::count(ran.begin(), ran.end(), query), 1) << ::testing::PrintToString(ran);
    // The input recordset whose pass was taken still reads its rows itself.
    EXPECT_EQ(Texts(ole::Dispatch(css.Get("InputRecordset")), 3),
              (std::vector<std::string>{"12a"}));

    ole::ComPtr<host::GRecordset> rs;
    // A database object made straight over the warehouse, so the raw HRESULTs can be checked
    // without the late-bound layer turning them into exceptions.
    auto database = ole::Make<sim::TDatabase>(Conn->Warehouse());
    ole::HRESULT hr =
        database->OpenRecordset("select TYP from AZ where TYP like 'a' escape '!'", rs);
    bool eof = false;
    // The escape clause makes the first step fail, so either opening fails or the typed EOF
    // reports a failure; a plain false from EOF would hide the error.
    EXPECT_TRUE(!ole::Succeeded(hr) || !ole::Succeeded(rs->get_EOF(eof)));
}

TEST_F(HostFixture, QueryFoldersTakeAppendedQueries) {
    auto queries = App->Document->AddQueryFolder(host::QueriesFolderName);
    queries->AddFolder("Unterordner");
    App->Document->AddQueryFolder(host::FeaturesFolderName);
    ole::Dispatch folders =
        ole::Dispatch(ole::Dispatch(AppDisp().Get(3)).Get("Queries")).Get("QueryFolders");
    ASSERT_EQ(folders.Get("Count").ToInt(), 2);
    // Folders keep the order they were added in, so the Features folder is Item 2.
    ole::Dispatch features = folders.Get("Item", 2);
    EXPECT_EQ(features.Get("Name").ToText(), "Features");
    ole::Dispatch pipe = ConnDisp().Call("CreateOriginatingPipe");
    pipe.Put("Table", "AZ");
    ole::Dispatch q = ole::Dispatch(pipe.Get("OutputRecordset")).Call("GetExtension", "Name");
    // Appending the Name extension stores a query that later hands out its own recordset, with all
    // rows of AZ.
    ole::Dispatch(features.Get("Queries")).Call("Append", q);
    ole::Dispatch stored = ole::Dispatch(features.Get("Queries")).Get("Item", 1);
    EXPECT_EQ(stored.Get("Name").ToText(), "Kataster\tAZ");
    EXPECT_EQ(Texts(stored.Get("OutputRecordset"), 1).size(), 2u);
    // The first folder lists the one subfolder added to it.
    EXPECT_EQ(ole::Dispatch(ole::Dispatch(folders.Get("Item", 1)).Get("QueryFolders"))
                  .Get("Count")
                  .ToInt(),
              1);
}
