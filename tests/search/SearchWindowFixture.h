#pragma once
// The parcel search window opened on the fixture warehouses as the tool bar opens it, the
// person's hands on it, and a recorder of the SQL a warehouse runs.
//
//     TEST_F(SearchWindowTest, Something) {
//         AddWarehouse("Kataster");
//         OpenWindow();                       // defaults: every group finds its tables
//         Act().Type("edQueryGST", "123/4");
//         Act().Click("btSucheGST");
//     }
#include "SearchFixture.h"
#include "platform/base/Text.h"
#include "platform/locale/Locale.h"
#include "search/FormGSTSuche.h"
#include "search/FormGSTSucheEinst.h"
#include "simhost/data/Geometry.h"

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace searchtest {

// Every SQL statement the warehouse of a connection starts while the recorder lives.
class SqlRecorder {
public:
    explicit SqlRecorder(sim::TConnection& connection) : FDb(connection.Warehouse()->Handle()) {
        sqlite3_trace_v2(FDb, SQLITE_TRACE_STMT, &SqlRecorder::Trace, this);
    }
    ~SqlRecorder() { sqlite3_trace_v2(FDb, 0, nullptr, nullptr); }
    SqlRecorder(const SqlRecorder&) = delete;
    SqlRecorder& operator=(const SqlRecorder&) = delete;

    std::vector<std::string> Statements;
    // The statements the searches ran, each once in the order first run: the host's own
    // catalogue lookups (and the statements SQLite runs inside them) left out.
    std::vector<std::string> Queries() const {
        std::vector<std::string> out;
        for (const std::string& s : Statements) {
            bool catalogue = s.rfind("--", 0) == 0 ||
                             s.find("sqlite_master") != std::string::npos ||
                             s.find("gpkg_") != std::string::npos ||
                             s.find("pragma_table_info") != std::string::npos;
            if (!catalogue && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
        }
        return out;
    }
    // The search queries that name `text` (the queries of one table, say).
    std::vector<std::string> Naming(const std::string& text) const {
        std::vector<std::string> out;
        for (const std::string& s : Queries())
            if (s.find(text) != std::string::npos) out.push_back(s);
        return out;
    }
    std::string Joined() const {
        std::string out;
        for (const std::string& s : Statements) out += s + "\n";
        return out;
    }
    // True when every statement only reads (a statement SQLite runs inside another one,
    // shown with "--" in front, is judged with its outer statement).
    bool OnlyReads() const {
        for (const std::string& s : Statements) {
            std::string head = kv::UpperCase(kv::Trim(s).substr(0, 6));
            if (head.rfind("--", 0) == 0) continue;
            if (head != "SELECT" && head.rfind("WITH", 0) != 0) return false;
        }
        return true;
    }

private:
    // Statements as they run: the warehouse may bind a filter's values to parameters, and
    // what counts is the query with those values.
    // The read transaction the host puts around each operation that reads is the host's
    // own bracket, not a statement of the search: left out.
    static int Trace(unsigned, void* self, void* stmt, void* sql) {
        auto& out = static_cast<SqlRecorder*>(self)->Statements;
        const char* text = static_cast<const char*>(sql);
        if (std::string_view(text) == "BEGIN" || std::string_view(text) == "COMMIT") return 0;
        char* expanded = std::string_view(text).rfind("--", 0) == 0
                             ? nullptr
                             : sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(stmt));
        out.emplace_back(expanded ? expanded : text);
        sqlite3_free(expanded);
        return 0;
    }
    sqlite3* FDb;
};

class SearchWindowTest : public SearchFixture {
protected:
    void TearDown() override {
        EXPECT_TRUE(User.Problems().empty()) << User.LogText();
        Form.reset();
        SearchFixture::TearDown();
    }
    // Creates the search window as the tool bar does and shows it (each group picks its
    // first connection in which the configured names are found).
    void OpenWindow() {
        if (!Form) {
            Form = ui::Make<kv::TfrmGSTSuche>(nullptr);
            Form->SetGeoMedia(GeoMedia());
        }
        Form->Show();
    }
    ui::Actor Act() const { return ui::Act(*Form); }
    kv::TfrmGSTSucheEinst& Einst() const { return *Form->FEinst; }

    // Community `kg` by number, then "Suche" for parcel pattern `gst`.
    void SearchParcels(const std::string& kg, const std::string& gst) {
        Act().Choose("cbKGNummern", kg);
        Act().Type("edQueryGST", gst);
        Act().Click("btSucheGST");
    }
    // The rectangles of the highlighted geometries, as "minX minY maxX maxY".
    std::vector<std::string> HighlightBoxes() const {
        std::vector<std::string> out;
        for (const sim::Highlight& h : View().Highlights)
            out.push_back(Box(sim::Envelope(*h.Shape)));
        return out;
    }
    static std::string Box(const sim::Rect& r) {
        auto n = [](double v) { return kv::FloatToStr(v); };
        return n(r.MinX) + " " + n(r.MinY) + " " + n(r.MaxX) + " " + n(r.MaxY);
    }
    std::string ZoomBox() const { return Box(View().ZoomRect); }
    // The grid rows below the header, cells joined by '|'.
    std::vector<std::string> GridRows() const {
        std::vector<std::string> out;
        for (int r = 1; r < Form->sgWi->RowCount(); ++r) {
            std::string line;
            for (int c = 0; c < 5; ++c) line += (c ? "|" : "") + Form->sgWi->Cells(c, r);
            out.push_back(line);
        }
        return out;
    }

    ui::Ptr<kv::TfrmGSTSuche> Form;
};

// The search window over one warehouse "Kataster" with all fixture tables.
class KatasterWindowTest : public SearchWindowTest {
protected:
    void SetUp() override {
        SearchWindowTest::SetUp();
        Conn = AddWarehouse("Kataster");
    }
    void TearDown() override {
        Conn.Reset();
        SearchWindowTest::TearDown();
    }
    // The rows of a warehouse table, counted past the host.
    long long Count(const std::string& table) const {
        auto rs = Conn->Warehouse()->OpenRecordset("SELECT COUNT(*) FROM " + table);
        return std::get<long long>(rs->GetValue(0));
    }

    ole::ComPtr<sim::TConnection> Conn;
};

} // namespace searchtest
