#pragma once
// Warehouse access shared by both add-ins: connections, tables and fields of
// the open GeoWorkspace, its query folders, recordsets opened through the
// host's pipes, a few text helpers, the check that keeps names out of SQL
// unless they are plain identifiers, and the form owner that parents add-in
// windows to the host's main window.
//
// The operations keep nothing between calls (but what a caller hands them to keep); host objects
// they obtain are released on every path except those they hand back. Host failures arrive as
// ole::ComError and end the operation unless a comment says otherwise.
#include "host/Application.h"
#include "host/Recordset.h"
#include "platform/automation/Dispatch.h"
#include "platform/ui/Component.h"
#include "platform/ui/Types.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ui {
class TComboBox;
class TListBox;
} // namespace ui

namespace kv {

using TGMApplication = ole::ComPtr<host::DGMApplication>;

// Geometry kind: the host's geometry type modulo 10 (0 point, 1 linear,
// 2 areal, 3 any, 4 raster, 5 graphics text, 9 none).
using TGeometryKind = int;
inline constexpr TGeometryKind gkPoint = 0, gkLinear = 1, gkAreal = 2, gkAnySpatial = 3,
                               gkRaster = 4, gkGraphicsText = 5, gkNone = 9;
// A set of geometry kinds: bit k stands for kind k (0..15).
using TGeometryKinds = std::uint16_t;
inline constexpr TGeometryKinds AllGeometryKinds = 0x023F; // {0, 1, 2, 3, 4, 5, 9}
constexpr TGeometryKinds GeometryKinds(std::initializer_list<int> kinds) {
    unsigned set = 0;
    for (int k : kinds)
        if (k >= 0 && k <= 15) set |= 1u << k;
    return static_cast<TGeometryKinds>(set);
}
// A kind outside 0..15 is never a member.
constexpr bool InGeometryKinds(TGeometryKinds set, TGeometryKind kind) {
    return kind >= 0 && kind <= 15 && (set >> kind) & 1u;
}

// The last entry of a connection list that stands for the "Queries" query folder.
inline constexpr char QueriesEntry[] = "Queries";
// Marks a nested query name ("Sub\Query"), see GetQuery.
inline constexpr char QueryPathSeparator = '\\';
inline constexpr std::size_t MaxCopyLength = 100000;

// --- SQL safety -------------------------------------------------------------------------

// A plain identifier: a letter or '_' followed by letters, digits and '_' (letters
// beyond ASCII allowed), optionally with one owner prefix and a dot ("DKM.GST").
// Nothing else (spaces, quotes, ';', comment markers, brackets) ever passes.
bool IsPlainIdentifier(std::string_view name);
// Returns `name` when it is a plain identifier; otherwise throws kv::Error with a
// German message naming it, so that no SQL is built from it.
const std::string& CheckIdentifier(const std::string& name);
// A text literal for SQL: in single quotes, quotes inside doubled.
std::string SqlTextLiteral(std::string_view value);

// --- texts ------------------------------------------------------------------------------

// The token `index` (0-based) of `text` split at `separator`; empty when there is none.
std::string ExtractToken(const std::string& text, char separator, int index);
// Every occurrence of `searched` replaced (an empty `searched` replaces nothing); the
// rest after each replacement, and the result's tail, are cut to MaxCopyLength.
std::string ReplaceAll(const std::string& text, const std::string& searched,
                       const std::string& replacement);
// True for the server connection types whose LIKE takes '%' (exact spelling).
bool UsesPercentWildcard(const std::string& connectionType);
// Index of `name` in `list`, comparing an owner-prefixed name ("OWNER.T") by its
// table part on either side; -1 when absent.
int FindTableName(const ui::TStrings& list, const std::string& name);

// --- host objects ----------------------------------------------------------------------

// The connection of the open GeoWorkspace named exactly `name`.
bool GetConnection(const TGMApplication& app, const std::string& name, ole::Dispatch& connection);
// A query directly in the "Queries" folder named exactly `name`; a nested name
// ("Sub\Query") is looked up in the sub-folders it names. `query` is meaningful
// only when the result is true.
bool GetQuery(const TGMApplication& app, const std::string& name, ole::Dispatch& query);
// The geometry kind of the field `geometryField` of `recordset`, or of its first
// geometry field when the name is empty (the name is then filled in); 9 when none.
TGeometryKind FindGeometryField(const ole::ComPtr<host::GRecordset>& recordset,
                                std::string& geometryField);
// Host objects a window keeps between its searches, made at its first search: the metadata
// service (and its table property) that tells a table's geometry field, used again while the
// connection object is the same one, and the transformation pipe into the GeoWorkspace's
// coordinate system. What they tell is asked anew each time, and the pipe is given each
// search's recordset, geometry field and coordinate system.
struct TSearchObjects {
    ole::Dispatch Connection, Service, TableProperty;
    ole::Dispatch TransformPipe;
};
// Opens table `table` of connection `connection` through an originating pipe with
// the attribute condition `filter` (caller-built, may be empty); fills in the
// geometry field name when empty. With `coordSystem` the pipe delivers in the
// connection's coordinate system. `recordset` is null when the connection is unknown.
// With `kept`, the geometry field is told by the metadata objects kept there.
void OpenPipeRecordset(const TGMApplication& app, const std::string& connection,
                       const std::string& table, const std::string& filter, bool coordSystem,
                       std::string& geometryField, ole::ComPtr<host::GRecordset>& recordset,
                       TSearchObjects* kept = nullptr);
// `recordset` with geometries in the GeoWorkspace's coordinate system, or
// `recordset` itself when that cannot be built. With `kept`, through the pipe kept there.
ole::ComPtr<host::GRecordset> TransformToWorkspace(const TGMApplication& app,
                                                   const std::string& geometryField,
                                                   const ole::ComPtr<host::GRecordset>& recordset,
                                                   TSearchObjects* kept = nullptr);
// OpenPipeRecordset, then TransformToWorkspace when a geometry field is known.
void OpenFeatureRecordset(const TGMApplication& app, const std::string& connection,
                          const std::string& table, const std::string& filter, bool coordSystem,
                          std::string& geometryField, ole::ComPtr<host::GRecordset>& recordset,
                          TSearchObjects* kept = nullptr);
// Opens the whole table in the connection's coordinate system and files its
// query object in the "Features" folder.
void OpenFeatureQuery(const TGMApplication& app, const std::string& connection,
                      const std::string& table, std::string& geometryField,
                      ole::ComPtr<host::GRecordset>& recordset);
// Appends `query` to the first query folder named `folder`; failures are swallowed.
void AddQueryToFolder(const ole::Dispatch& query, const TGMApplication& app,
                      const std::string& folder);

// --- drop-down lists -------------------------------------------------------------------

// The open connections (status 1), then "Queries" when `withQueries`; the text
// becomes the first entry.
void FillConnectionList(const TGMApplication& app, bool withQueries, ui::TComboBox* list);
// The tables of the chosen connection whose geometry kind is in `kinds`, or the
// queries of the "Queries" folder; repairs a connection text that names nothing.
// A table whose metadata cannot be read is shown in the standard error box and skipped.
void FillTableList(const TGMApplication& app, TGeometryKinds kinds, ui::TComboBox* connections,
                   ui::TComboBox* tables);
// The fields of the chosen table or query (geometry fields only with
// `includeGeometry`); the target is enabled when a table is chosen.
void FillFieldList(const TGMApplication& app, ui::TComboBox* connections, ui::TComboBox* tables,
                   bool includeGeometry, ui::TComboBox* fields);
void FillFieldList(const TGMApplication& app, ui::TComboBox* connections, ui::TComboBox* tables,
                   bool includeGeometry, ui::TListBox* fields);

// --- modal windows --------------------------------------------------------------------

// Runs `body` (which shows an add-in window modally) between the host's BeginModal and
// EndModal. The bracket is closed on every path, also when the window fails; the first
// error is the one that propagates (the window's before a failing EndModal). Nothing runs
// when BeginModal fails.
void RunInModalBracket(const TGMApplication& app, const std::function<void()>& body);

// --- form owner -------------------------------------------------------------------------

// The owner of add-in windows that are parented to a window of the host; its only
// content is that window's handle.
class TGMFormOwner : public ui::TComponent {
public:
    explicit TGMFormOwner(ui::TComponent* AOwner) : ui::TComponent(AOwner) {}
    ui::HWND ParentWindowHdl() const { return FParentWindowHdl; }
    void SetParentWindowHdl(ui::HWND handle) { FParentWindowHdl = handle; }

protected:
    // Forget the handle first: owned windows destroyed next must not reach the host window.
    void BeforeDestruction() override { FParentWindowHdl = 0; }

private:
    ui::HWND FParentWindowHdl = 0;
};

} // namespace kv
