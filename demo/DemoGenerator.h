#pragma once
// The demo municipality: a synthetic but plausible Austrian cadastre with zoning
// plan and address register, written as GeoPackage warehouses with a GeoWorkspace.
//
//   dkm.gpkg      (EPSG:31255)  DKM_KAT_GEM  cadastral communities: KG (5 digits), NAME
//                               DKM_GST      parcels: KG, NUMMER ("123/4", ".45"), GB, EZ, FLAECHE
//                               AZ           planning and cadastre documents (no geometry)
//   widmung.gpkg  (EPSG:31255)  WIDMUNG      zoning areas: KG, NUMMER, BEZ_LANG, FLAECHE,
//   WI_VON_DATUM adressen.gpkg (EPSG:3416)   GWR_ADRESSEN address points: SNAME, HNR ("12a"), PLZ,
//   ORT, KG demo.gws                    workspace in EPSG:31255: connections DKM, Widmung, Adressen
//                               (the last in ETRS89 / Austria Lambert), map windows "Karte
//                               Ortszentrum" (active) and "Karte Gemeinde", a data window on
//                               AZ, query folders "Queries" (two queries and a sub-folder)
//                               and "Features" (the feature classes), and legends with
//                               entries and styles of every kind (demo/DemoLegends.h)
//   C/Orvana/Symbols/*.fsm      the symbol files of the styles, "C:\Orvana\Symbols\..."
//   D/Symbole/*.fsm             the same files in a second folder
//
// Parcels lie on a jittered lattice, so neighbours share their boundary vertices
// exactly; blocks of 2 x 6 parcels are separated by street parcels, communities
// are rectangular groups of blocks with about 1,300 parcels each.
#include <string>

namespace demo {

struct Options {
    int Parcels = 2000;
    std::string OutDir = "demo-data";
    unsigned long long Seed = 4711;
    bool Quiet = true;
};

struct Summary {
    std::string WorkspaceFile;
    long long Communities = 0, Parcels = 0, ZoningAreas = 0, Addresses = 0;
    // A parcel that certainly exists, for examples and benchmarks.
    long long SampleKg = 0;
    std::string SampleNummer;
};

// Writes the three GeoPackages and demo.gws into OutDir (created if missing; files of
// an earlier run are replaced). Throws kv::Error on failure.
Summary Generate(const Options& options);

} // namespace demo
