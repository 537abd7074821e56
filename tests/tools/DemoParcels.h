#pragma once
// What the demo's cadastre holds, read straight from its GeoPackage, to check what the
// commands and windows show against.
#include "simhost/data/Geometry.h"
#include "simhost/data/Warehouse.h"

#include <filesystem>
#include <string>
#include <utility>

namespace kvtest {

// The joint box of the parcels of a community whose number matches a GLOB pattern, and how
// many there are; demo is the folder kvdemogen wrote.
inline std::pair<sim::Rect, int> DemoParcels(const std::filesystem::path& demo, long long kg,
                                             const std::string& glob) {
    auto c = sim::Connection::Open((demo / "dkm.gpkg").string(), "KVGDO.SQLServer", true);
    auto rs = c->OpenRecordset("SELECT GEOMETRIE FROM DKM_GST WHERE KG = " + std::to_string(kg) +
                               " AND NUMMER GLOB '" + glob + "'");
    sim::Rect r;
    int n = 0;
    for (; !rs->Eof(); rs->MoveNext(), ++n) r.Widen(sim::Envelope(*rs->GetGeometry(0)));
    return {r, n};
}

} // namespace kvtest
