#pragma once
// The host's export and import commands, created by ProgID through the registry
// and run with "Initialize"(application, nothing) (both by reference),
// "Activate" and "Terminate":
//   "GMLegendManager.SaveLegendEntry"  writes the entries of the active map view's
//                                      legend, with their styles, to a file;
//   "GMLegendManager.LoadLegendEntry"  appends the entries of such a file to it;
//   "GMQueryManager.SaveQuery"         writes the queries of the folder "Queries";
//   "GMQueryManager.LoadQuery"         adds the queries of such a file to that folder.
// The file is asked for with the toolkit's file dialog; cancelling does nothing.
// Files are JSON (legend entries as in GeoWorkspace files, with the exporting host's
// "hostVersion": a host of the other legend model imports them converted; queries as
// {"queries": [{"name", "description", "connection", "sql" | "table"}]}).
#include "simhost/HostObject.h"

#include <string>

namespace sim {

class TApplication;
class TGeoWorkspace;
struct Workspace;

class THostCommand : public THostObject {
public:
    enum Kind { SaveLegendEntry, LoadLegendEntry, SaveQuery, LoadQuery };
    explicit THostCommand(Kind kind);
    Kind What;
    ole::ComPtr<ole::IDispatch> Application; // from Initialize
    bool Terminated = false;
    void Activate();
    static const ole::MemberTable& Table();

private:
    TApplication& App() const;
    TGeoWorkspace& Document() const;
    std::string AskFile(bool saving) const; // empty: cancelled
};

// The query file text of the document's folder "Queries" (definitions known from
// its GeoWorkspace file or from earlier imports), and the import of such a text.
std::string QueriesToJson(const TGeoWorkspace& doc);
int QueriesFromJson(TGeoWorkspace& doc, const std::string& text, const std::string& where);
// Adds the imported queries of the document's folder "Queries" to that folder of
// `ws` (a query of the same name there is left as it is).
void StoreImportedQueries(const TGeoWorkspace& doc, Workspace& ws);

} // namespace sim
