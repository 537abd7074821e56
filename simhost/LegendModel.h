#pragma once
// The two legend models of the host and the conversion between them. A host's
// version text decides which one it shows (UsesGenericLegendModel): up to version 5
// the classic entry kinds with style objects, from version 6 on the generic
// "LegendEntry" with a property set and style definitions. A GeoWorkspace written by
// one host opens in the other with its legends converted, and converts back to the
// same entries and styles.
//
// Classic -> generic:
//   record and raster entries   "LegendEntryType" "Standard" (a raster entry keeps
//                               "Brightness" and its other raster properties)
//   range entries               "Range Thematic", one class sub-entry per range:
//                               "Class Type" 1, "Class" {minimum, maximum}
//   unique-value entries        "Unique Value Thematic", sub-entries "Class Type" 0,
//                               "Class" the value
//   "AttributeFieldName"        "Thematic Attribute Field"; the other display
//                               properties under their own names
// Styles become style definitions whose "StyleType" names the kind (StyleTypeOf);
// a point symbol's file and name become "Source" "path;name" of a "Symbol Style"
// with the renderer "FSM"; the symbol of a patterned area style and the symbol style
// of a patterned linear style are their "PointStyle"; a boundary is component 0; the
// sub-styles of an any style are its components in the order of their bits.
#include "simhost/ComLegend.h"

#include <string>

namespace sim {

class TGeoWorkspace;

// "Class Type" of the class sub-entries of generic thematic entries.
namespace ClassType {
inline constexpr int UniqueValue = 0;
inline constexpr int Range = 1;
} // namespace ClassType

// The "StyleType" of a style kind ("LinearStyle" -> "Line Style"); "" for none.
std::string StyleTypeOf(const std::string& kind);

// A style object as a style definition, and back (null when `definition` names no
// style kind of this host). A null style gives null.
ole::ComPtr<TStyleDefinition> StyleToDefinition(ole::IDispatch* style);
ole::ComPtr<ole::IDispatch> DefinitionToStyle(ole::IDispatch* definition);

// An entry in the other model; an entry that is in the wanted model already (or
// that has no counterpart there) is returned as it is.
ole::ComPtr<ole::IDispatch> ToGenericEntry(ole::IDispatch* entry);
ole::ComPtr<ole::IDispatch> ToClassicEntry(ole::IDispatch* entry);

// Every legend of `doc` (map views, named legends, master legend) in the model of
// the host version text `version`.
void ConvertLegendWorld(TGeoWorkspace& doc, const std::string& version);

} // namespace sim
