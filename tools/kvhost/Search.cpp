// kvhost search: the parcel search of the viewer tools, clicked as a person clicks it.
#include "tools/kvhost/ViewerSession.h"

#include "simhost/ComMap.h"
#include "simhost/data/Warehouse.h"

#include <charconv>
#include <ostream>

namespace sim::kvhost {

namespace {

std::string TextLiteral(const std::string& text) {
    std::string out = "'";
    for (char ch : text) out += ch == '\'' ? std::string("''") : std::string(1, ch);
    return out + "'";
}

// The parcels the window's filter selects, read with the window's live assignment (its
// settings window's connection, feature class and fields), so the list shows what was
// highlighted. Names are quoted as identifiers and values go in as literals only.
std::vector<std::vector<std::string>> FoundParcels(const Session& session,
                                                   const std::string& kgText,
                                                   const std::string& pattern,
                                                   std::vector<std::string>& header) {
    const std::string einst = "frmGSTSucheEinst";
    auto combo = [&](const char* name) { return ViewerSession::ComboText(einst, name); };
    const std::string connection = combo("cbConnectionDKM"), table = combo("cbGST"),
                      kgField = combo("cbGST_KG"), nrField = combo("cbGST_Nummer");
    long long kg = 0;
    auto [end, ec] = std::from_chars(kgText.data(), kgText.data() + kgText.size(), kg);
    if (ec != std::errc{} || end != kgText.data() + kgText.size()) return {};
    ole::ComPtr<TConnection> c = session.Document().FindConnection(connection);
    if (!c || table.empty() || kgField.empty() || nrField.empty()) return {};

    std::vector<std::string> fields = {kgField, nrField};
    for (const char* optional : {"cbGST_GB", "cbGST_EZ"})
        if (std::string f = combo(optional); !f.empty()) fields.push_back(f);
    Connection& w = *c->Warehouse();
    std::string sql = "SELECT ";
    for (const std::string& f : fields) sql += w.QuoteName(f) + ", ";
    const std::string geometry = w.Table(table).PrimaryGeometryField;
    sql += geometry.empty() ? "NULL" : w.QuoteName(geometry);
    sql += " FROM " + w.QuoteName(table) + " WHERE " + w.QuoteName(kgField) + " = " +
           std::to_string(kg) + " AND " + w.QuoteName(nrField) + " LIKE " + TextLiteral(pattern);
    // The connection's own warehouse: its LIKE dialect is the one the window's search used.
    std::unique_ptr<Recordset> rs = c->Warehouse()->OpenRecordset(sql);
    header = fields;
    header.push_back("extent");
    std::vector<std::vector<std::string>> rows;
    const int g = static_cast<int>(fields.size());
    for (; !rs->Eof(); rs->MoveNext()) {
        std::vector<std::string> row;
        for (int i = 0; i < g; ++i)
            row.push_back(IsNull(rs->GetValue(i)) ? "" : ValueToText(rs->GetValue(i)));
        std::optional<Geometry> shape = rs->GetGeometry(g);
        Rect r = shape ? Envelope(*shape) : Rect{};
        row.push_back(r.Valid ? RectText(r.MinX, r.MinY, r.MaxX, r.MaxY) : "no geometry");
        rows.push_back(std::move(row));
    }
    return rows;
}

int Search(const kv::cli::Parsed& args, Streams& io) {
    const ParcelArgs parcel = ParcelArgsOf(args);
    const std::string map = args.Value("--map");
    ViewerSession viewer(args.Arg(0), args.Value("--snapshots"));
    const size_t start = viewer.User().Log().size();
    viewer.WithSearchWindow([&](ui::Actor& window) {
        TMapView& view = viewer.MapView();
        const int refreshes = view.RefreshCount;
        EnterParcel(window, parcel.Kg, parcel.Pattern);
        window.Click("btSucheGST");

        const std::string kg = window.Get<ui::TComboBox>("cbKGNummern").Text();
        io.out << "Parcel search: KG " << kg << " " << window.Get<ui::TComboBox>("cbKGNamen").Text()
               << ", GST \"" << parcel.Pattern << "\"\n";
        std::vector<std::string> header;
        auto rows = FoundParcels(viewer.Host(), kg, parcel.Pattern, header);
        if (!rows.empty()) io.out << FormatTable(header, rows);
        io.out << "(" << rows.size() << (rows.size() == 1 ? " parcel" : " parcels") << " found, "
               << view.Highlights.size() << " highlighted in the map window)\n";
        viewer.ReportMap(io.out, refreshes, map);
    });
    viewer.Finish(io.out, start);
    return ExitOk;
}

const bool registered = RegisterCommand(
    {"search",
     "parcel search of the viewer tools: highlight and zoom",
     {"kvhost search",
      "Opens the GeoWorkspace, creates the registered viewer tools (KVViewerTools.KVManager),\n"
      "clicks the tool bar's search button, picks the cadastral community by number or name,\n"
      "types the parcel number and clicks \"Suche\". Prints the parcels found with their\n"
      "extents, how many the map window highlights, and the rectangle it was zoomed to.",
      {WorkspaceArg()},
      Join(ParcelOptions(), {MapOption("with the highlight"), SnapshotsOption()}),
      "./kv run search --kg 45101 --gst '3?/*' --map out/search.svg"},
     &Search});

} // namespace

} // namespace sim::kvhost
