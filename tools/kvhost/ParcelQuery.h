#pragma once
// The parcels a search of the viewer tools found, read with the search window's live
// assignment (its settings window's connection, feature class and fields), so that a
// listing or an export shows what the window highlighted. Names are quoted as
// identifiers and values go into SQL as literals only.
#include "simhost/data/Geometry.h"
#include "simhost/data/Warehouse.h"
#include "tools/kvhost/Listing.h"
#include "tools/kvhost/ParcelList.h"

#include <optional>
#include <string>
#include <vector>

namespace ui {
class Actor;
}

namespace sim::kvhost {

// A text as an SQL string literal: single quotes doubled.
std::string TextLiteral(const std::string& text);

struct ParcelHit {
    std::vector<Value> Fields; // KG, number, then GB and EZ where the settings name them
    std::optional<Geometry> Shape;
};

struct ParcelHits {
    std::vector<std::string> FieldNames;
    int SrsId = 0; // of the geometry column
    std::vector<ParcelHit> Rows;
};

// The parcels of community `kgText` (a whole number) whose number matches `pattern` in
// the connection's LIKE dialect, in natural parcel order. Appends to `hits`; nothing when
// the window's assignment is incomplete or the number is not whole.
void FindParcels(const Session& session, const std::string& kgText, const std::string& pattern,
                 ParcelHits& hits);

// Sorts by community, then parcel number, in natural order.
void SortParcels(ParcelHits& hits);

// The area of a plane geometry (polygons, rectangles, boundaries less their holes,
// collections summed; 0 for points and lines), in square map units.
double PlaneArea(const Geometry& g);

// The hits as a listing: the fields, the area from the geometry ("Fläche", m²) and the
// extent (minX, minY, maxX, maxY).
Listing ParcelListing(const ParcelHits& hits);

// A parcel a point lies on: inside it, or on its boundary.
struct ParcelAtPoint {
    std::string Kg, Number;
    bool OnBoundary = false;
};

// The parcels of the search window's cadastre assignment at point (x, y) of the
// GeoWorkspace's coordinate system, found by the geometry engine's point location on the
// parcels around the point (those whose boxes hold it). A point inside a parcel gives
// that parcel; a point within `tolerance` map units of boundaries gives every parcel whose
// boundary it lies on (an address on a boundary concerns each), in natural order; a point
// on no parcel gives none.
std::vector<ParcelAtPoint> ParcelsAt(const Session& session, double x, double y, double tolerance);

// --- a list of parcels worked through the search window ------------------------------

// A parcel list read and matched against the search window's community lists.
struct ListRun {
    std::string File;
    ParcelList List;
    struct Item {
        const ParcelListEntry* Entry;
        std::string KgNumber, KgName; // as the window lists them
    };
    std::vector<Item> ToSearch; // the first line of each parcel whose community is listed
    std::vector<std::pair<const ParcelListEntry*, std::string>> NotFound; // with the reason
};

// Reads FILE ('-': standard input) and matches each line's community (by number or
// name) with the lists of the open search window; duplicates are marked. A file that
// cannot be read, or a list that names no parcel, fails.
ListRun PrepareList(ui::Actor& window, const std::string& file, Streams& io);
// Picks the item's community in the window and types its parcel number.
void EnterListed(ui::Actor& window, const ListRun::Item& item);
// Not found, duplicate and malformed lines, each with its line number, then a count.
void ReportList(std::ostream& out, const ListRun& run, size_t found, const char* foundWord);
// ExitNotFound when any line was not found or malformed, else ExitOk.
int ListExitCode(const ListRun& run);

} // namespace sim::kvhost
