#pragma once
// The demo's legend world, added to a written demo GeoWorkspace through the host's
// own objects: symbol files, the legends of both map windows and two named legends
// with entries and styles of every kind, saved into the .gws for a host of version 5
// (classic entry kinds; a host of version 6 shows them as generic entries).
//
//   <out>/C/Orvana/Symbols/*.fsm   the symbol files the styles name as
//                                  "C:\Orvana\Symbols\<file>.fsm" (drive C: mapped
//                                  to <out>/C, e.g. kvhost --drive C=<out>/C)
//   <out>/D/Symbole/*.fsm          the same files in a second folder ("D:\Symbole\"),
//                                  for re-pointing the symbol paths
//
//   "Karte Ortszentrum" (active)   parcels, zoning by designation, communities, addresses
//   "Karte Gemeinde"               communities, orthophoto
//   legend "Kataster"              parcels, communities, parcels by area (ranges),
//                                  lettering, orthophoto, survey marks
//   legend "Widmung"               zoning by designation (unique values), building land
//                                  (query), zoning boundary, roads
//   master legend                  parcels, addresses
#include <string>

namespace demo {

// The version text the demo's legends are written for.
inline constexpr char DemoHostVersion[] = "05.01.00.00";

// Writes the symbol files into `outDir` and the legends into the GeoWorkspace file
// `workspaceFile` (which names the map windows and the "Features" queries the
// entries are bound to). Throws kv::Error or ole::ComError on failure.
void WriteDemoLegends(const std::string& workspaceFile, const std::string& outDir);

} // namespace demo
