/*
 * Converts Geometry values to and from well-known binary (ISO WKB) and GeoPackage geometry blobs.
 * WkbWriter emits little-endian WKB whose dimension is fixed once per geometry by HasZ.
 * Rectangles, oriented points, text points and boundaries holding them have no WKB form and are
 * written under private type codes, which are allowed only in a blob whose header sets the
 * extended flag and carries the four-byte extension marker. WkbReader parses either byte order and
 * both ISO and extended dimension flags, bounds-checks every read, limits nesting depth and maps
 * the WKB types back onto host types. The public functions wrap this in the GeoPackage header
 * (magic, version, flags, SRS id, optional envelope) and offer quick paths for the SRS id, the
 * envelope and plain lines and polygons.
 */
#include "simhost/data/GeometryBlob.h"

#include "platform/base/Error.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace sim {

namespace {

// The values from 1 to 12 are the ISO base codes. The four private codes lie outside the ISO range
// and are read only when the reader was told that host types are allowed.
enum WkbType : std::uint32_t {
    wkbPoint = 1,
    wkbLineString = 2,
    wkbPolygon = 3,
    wkbMultiPoint = 4,
    wkbMultiLineString = 5,
    wkbMultiPolygon = 6,
    wkbCollection = 7,
    wkbCircularString = 8,
    wkbCompoundCurve = 9,
    wkbCurvePolygon = 10,
    wkbMultiCurve = 11,
    wkbMultiSurface = 12,
    kvRectangle = 19001,
    kvOrientedPoint = 19002,
    kvTextPoint = 19003,
    kvBoundary = 19004
};

// Written right after the header envelope when the extended flag is set; DecodeGeometryBlob
// refuses an extended blob that does not start with exactly these bytes.
constexpr char kExtensionCode[4] = {'K', 'V', 'H', 'G'};
// Bounds the recursion of Read over nested collections, compounds and curve polygons, so a deeply
// nested blob raises an error instead of exhausting the stack.
constexpr int kMaxDepth = 32;

// C++20 has no std::byteswap yet; GCC's builtins do the same.
inline std::uint32_t Swap(std::uint32_t v) {
    return __builtin_bswap32(v);
}
inline std::uint64_t Swap(std::uint64_t v) {
    return __builtin_bswap64(v);
}

// Every reading failure ends here as a kv::Error. ReadPlainShape relies on catching exactly that
// type.
[[noreturn]] void Damaged(const char* what) {
    throw kv::Error(std::string("geometry blob is damaged: ") + what);
}

// ---- writing ------------------------------------------------------------

class WkbWriter {
public:
    // z is decided once for the whole geometry, so every nested part is written with the same
    // coordinate dimension.
    WkbWriter(Blob& out, bool z) : FOut(out), FZ(z) {}

    void Write(const Geometry& g) {
        switch (g.Type) {
        case GeometryType::Point:
            Head(wkbPoint);
            Coord(g.Origin);
            break;
        // A line becomes a two-point line string; the reader turns any two-point line string back
        // into a Line, so a two-point Polyline also comes back as a Line.
        case GeometryType::Line:
            Head(wkbLineString);
            U32(2);
            Coord(g.Start);
            Coord(g.End);
            break;
        case GeometryType::Polyline:
            Head(wkbLineString);
            Coords(g.Points);
            break;
        case GeometryType::Polygon:
            Head(wkbPolygon);
            U32(1);
            Ring(g.Points);
            break;
        // The arc is stored as a three-point circular string (start, computed midpoint, end);
        // centre and direction are rebuilt by MakeArcThrough on reading. A closed arc comes back
        // through that function's full-circle case, which builds a counter-clockwise arc.
        case GeometryType::Arc:
            Head(wkbCircularString);
            U32(3);
            Coord(g.Start);
            Coord(ArcMidPoint(g));
            Coord(g.End);
            break;
        case GeometryType::CompositePolyline:
            Head(wkbCompoundCurve);
            Compound(g, false);
            break;
        // A composite polygon is a curve polygon with a single ring, written as a compound curve
        // that is closed by an added line when needed.
        case GeometryType::CompositePolygon:
            Head(wkbCurvePolygon);
            U32(1);
            CurveRing(g);
            break;
        case GeometryType::Boundary: WriteBoundary(g); break;
        case GeometryType::Collection:
            Head(wkbCollection);
            U32(static_cast<std::uint32_t>(g.Members.size()));
            for (auto& m : g.Members) Write(m);
            break;
        // The private shapes write their origin with Z even when the rest of the geometry is 2D,
        // which matches ReadPrivate reading three doubles.
        case GeometryType::Rectangle:
            Private(kvRectangle, g.Origin);
            F64(g.Width);
            F64(g.Height);
            F64(g.Rotation);
            break;
        case GeometryType::OrientedPoint:
            Private(kvOrientedPoint, g.Origin);
            F64(g.Orientation.I);
            F64(g.Orientation.J);
            F64(g.Orientation.K);
            break;
        // Text layout: rotation, the alignment and format bytes, a 32-bit byte length, then the
        // raw text bytes with no terminator.
        case GeometryType::TextPoint:
            Private(kvTextPoint, g.Origin);
            F64(g.Rotation);
            FOut.push_back(g.Alignment);
            FOut.push_back(g.Format);
            U32(static_cast<std::uint32_t>(g.Text.size()));
            FOut.insert(FOut.end(), g.Text.begin(), g.Text.end());
            break;
        }
    }

private:
    Blob& FOut;
    bool FZ;

    void U32(std::uint32_t v) {
        std::uint8_t b[4];
        std::memcpy(b, &v, 4); // the machine is little endian, as is what we write
        FOut.insert(FOut.end(), b, b + 4);
    }
    void F64(double v) {
        std::uint8_t b[8];
        std::memcpy(b, &v, 8);
        FOut.insert(FOut.end(), b, b + 8);
    }
    // Byte order mark 1 means little endian. A 3D geometry uses the ISO code plus 1000; for
    // example, a polygon with Z is written as 1003.
    void Head(std::uint32_t type) {
        FOut.push_back(1);
        U32(FZ ? type + 1000 : type);
    }
    void Private(std::uint32_t type, const Point3& origin) {
        FOut.push_back(1);
        U32(type);
        F64(origin.X);
        F64(origin.Y);
        F64(origin.Z);
    }
    void Coord(const Point3& p) {
        F64(p.X);
        F64(p.Y);
        if (FZ) F64(p.Z);
    }
    void Coords(const std::vector<Point3>& pts) {
        U32(static_cast<std::uint32_t>(pts.size()));
        for (auto& p : pts) Coord(p);
    }
    // A linear ring: closed on writing when the points do not repeat the first one.
    void Ring(const std::vector<Point3>& pts) {
        // A ring that does not repeat its first point gets it appended: four square corners are
        // written with a count of 5. An empty ring is written with a count of 0.
        bool close = !pts.empty() && !(pts.front() == pts.back());
        U32(static_cast<std::uint32_t>(pts.size() + (close ? 1 : 0)));
        for (auto& p : pts) Coord(p);
        if (close) Coord(pts.front());
    }
    // A composite's first point is the first point of its first member, found recursively; a Line
    // or Arc gives its Start. An empty polyline yields the zero point.
    static Point3 FirstOf(const Geometry& m) {
        if (m.Type == GeometryType::Polyline) return m.Points.empty() ? Point3{} : m.Points.front();
        if (!m.Members.empty()) return FirstOf(m.Members.front());
        return m.Start;
    }
    static Point3 LastOf(const Geometry& m) {
        if (m.Type == GeometryType::Polyline) return m.Points.empty() ? Point3{} : m.Points.back();
        if (!m.Members.empty()) return LastOf(m.Members.back());
        return m.End;
    }
    // Nested composites are expanded in order into their leaf curves, because a compound curve can
    // hold only simple curves.
    static void Flatten(const Geometry& g, std::vector<const Geometry*>& parts) {
        for (auto& m : g.Members) {
            if (m.Type == GeometryType::CompositePolyline ||
                m.Type == GeometryType::CompositePolygon)
                Flatten(m, parts);
            else
                parts.push_back(&m);
        }
    }
    // The body of a CompoundCurve (count and members); `close` adds a closing line.
    void Compound(const Geometry& g, bool close) {
        std::vector<const Geometry*> parts;
        Flatten(g, parts);
        // A closing line is added only for rings (close is true) whose last point differs from the
        // first; an open composite polyline is written as it is.
        bool addClosing = close && !parts.empty() && !(FirstOf(g) == LastOf(g));
        U32(static_cast<std::uint32_t>(parts.size() + (addClosing ? 1 : 0)));
        for (auto* m : parts) {
            // Points, rectangles, polygons and similar members have no place in a compound curve
            // and stop the writing with an error.
            if (m->Type != GeometryType::Line && m->Type != GeometryType::Polyline &&
                m->Type != GeometryType::Arc)
                throw kv::Error(std::string("a composite geometry cannot hold a ") +
                                TypeName(m->Type));
            Write(*m);
        }
        // The closing line runs from the composite's last point back to its first point.
        if (addClosing) Write(MakeLine(LastOf(g), FirstOf(g)));
    }
    void CurveRing(const Geometry& ring) {
        if (ring.Type == GeometryType::Polygon) {
            Head(wkbLineString);
            Ring(ring.Points);
        } else if (ring.Type == GeometryType::CompositePolygon) {
            Head(wkbCompoundCurve);
            Compound(ring, true);
        } else {
            throw kv::Error(std::string("a boundary cannot have a ") + TypeName(ring.Type) +
                            " as a ring");
        }
    }
    void WriteBoundary(const Geometry& g) {
        // A boundary with any host-only member cannot be expressed as a standard polygon, so it
        // takes the private boundary code. Its members are then written with Write, each under its
        // own code.
        if (NeedsHostExtension(g)) {
            FOut.push_back(1);
            U32(kvBoundary);
            U32(static_cast<std::uint32_t>(g.Members.size()));
            for (auto& m : g.Members) Write(m);
            return;
        }
        // When every ring is a plain polygon, a standard polygon is enough; otherwise a curve
        // polygon is needed, and CurveRing rejects any ring that is not a Polygon or
        // CompositePolygon.
        bool plain = true;
        for (auto& m : g.Members) plain = plain && m.Type == GeometryType::Polygon;
        if (plain) {
            Head(wkbPolygon);
            U32(static_cast<std::uint32_t>(g.Members.size()));
            for (auto& m : g.Members) Ring(m.Points);
        } else {
            Head(wkbCurvePolygon);
            U32(static_cast<std::uint32_t>(g.Members.size()));
            for (auto& m : g.Members) CurveRing(m);
        }
    }
};

// ---- reading ------------------------------------------------------------

class WkbReader {
public:
    // hostTypes decides whether the private codes are accepted; the GeoPackage path sets it from
    // the header's extended flag.
    WkbReader(const std::uint8_t* p, std::size_t n, bool hostTypes)
        : FP(p), FEnd(p + n), FHostTypes(hostTypes) {}

    // Each nested geometry is read through Read with depth + 1, so the limit counts levels of
    // nesting, not members.
    Geometry Read(int depth = 0) {
        if (depth > kMaxDepth) Damaged("nested too deeply");
        std::uint32_t raw = TypeCode();
        // The private codes are checked before Dimensions, which would reject 19001 because 19001
        // / 1000 = 19 is not a known dimension count.
        if (raw >= 19001 && raw <= 19004) {
            if (!FHostTypes) Damaged("host shape outside the host extension");
            return ReadPrivate(raw, depth);
        }
        return ReadBody(Dimensions(raw), depth);
    }

    // A line string or a polygon as Read would read it, its coordinates appended to `xy`
    // (x, y pairs) and the point count of each ring (a line: one) to `rings`; false for
    // any other type.
    bool ReadPlain(bool& areal, std::vector<double>& xy, std::vector<std::uint32_t>& rings) {
        std::uint32_t raw = TypeCode();
        if (raw >= 19001 && raw <= 19004) return false;
        const std::uint32_t base = Dimensions(raw);
        // Checked on the base code, so Z, M and ZM variants of line strings and polygons also
        // qualify.
        if (base != wkbLineString && base != wkbPolygon) return false;
        areal = base == wkbPolygon;
        // A line string is handled as a single ring whose count is read next. For a polygon, the
        // number of rings is bounded by 4 bytes each, the size of a ring's own count.
        const std::uint32_t n = areal ? Count(4) : 1;
        // Bytes per point: 16 for X and Y, plus 8 each for Z and M; Count uses this to bound the
        // point count against the remaining data.
        const std::size_t size = 16 + (FZ ? 8 : 0) + (FM ? 8 : 0);
        for (std::uint32_t i = 0; i < n; ++i) {
            const std::uint32_t points = Count(size);
            rings.push_back(points);
            for (std::uint32_t k = 0; k < points; ++k) {
                const Point3 p = Coord();
                xy.push_back(p.X);
                xy.push_back(p.Y);
            }
        }
        return true;
    }

    bool AtEnd() const { return FP == FEnd; }

private:
    // The byte order and the type code of the next geometry, without the extended-WKB
    // flags some writers use besides the ISO codes (they set the dimensions here).
    std::uint32_t TypeCode() {
        // Each nested geometry carries its own byte order mark, so FLittle is set anew for every
        // geometry head, and FZ and FM are reset from that head's flags.
        std::uint8_t order = U8();
        if (order > 1) Damaged("bad byte order mark");
        FLittle = order == 1;
        std::uint32_t raw = U32();
        FZ = (raw & 0x80000000u) != 0;
        FM = (raw & 0x40000000u) != 0;
        // The SRS id belongs in the GeoPackage header, so an embedded SRID in the WKB is refused
        // rather than skipped.
        if (raw & 0x20000000u) Damaged("embedded SRID is not allowed");
        return raw & 0x0FFFFFFFu;
    }
    // The base type of an ISO code; its thousands set the dimensions.
    std::uint32_t Dimensions(std::uint32_t raw) {
        // For example, 1003 gives a polygon with Z, and 3002 a line string with Z and M; thousands
        // above 3 are rejected.
        std::uint32_t base = raw % 1000, dims = raw / 1000;
        if (dims > 3) Damaged("unknown geometry type");
        if (dims == 1 || dims == 3) FZ = true;
        if (dims == 2 || dims == 3) FM = true;
        return base;
    }

private:
    const std::uint8_t* FP;
    const std::uint8_t* FEnd;
    bool FHostTypes;
    bool FLittle = true, FZ = false, FM = false;

public:
    // Set by DecodeWkbBody from the blob header's empty flag before reading starts.
    bool FEmptyPoint = false; // the blob is marked empty: NaN NaN is the empty point

    void Need(std::size_t n) {
        // The remaining byte count is compared directly, so the pointer is never advanced past the
        // end to test.
        if (static_cast<std::size_t>(FEnd - FP) < n) Damaged("unexpected end");
    }
    std::uint8_t U8() {
        Need(1);
        return *FP++;
    }
    std::uint32_t U32() {
        Need(4);
        std::uint32_t v;
        std::memcpy(&v, FP, 4);
        FP += 4;
        return FLittle ? v : Swap(v);
    }
    double F64() {
        Need(8);
        std::uint64_t v;
        std::memcpy(&v, FP, 8);
        FP += 8;
        if (!FLittle) v = Swap(v);
        // The swapped bits are reinterpreted as an IEEE double without any numeric conversion.
        return std::bit_cast<double>(v);
    }
    // Coordinates must be finite: an infinite or NaN coordinate from a warehouse would
    // reach envelopes, zoom rectangles and grid cells. Only a blob marked empty may
    // carry the standard empty point (NaN NaN).
    Point3 Coord() {
        Point3 p;
        p.X = F64();
        p.Y = F64();
        if (FZ) p.Z = F64();
        // An M value is read to keep the position in step and then discarded; the geometry model
        // has no M.
        if (FM) F64();
        if (!std::isfinite(p.X) || !std::isfinite(p.Y) || !std::isfinite(p.Z)) {
            // The exception applies only when the blob is marked empty and both X and Y are NaN;
            // in that case the point is accepted whatever its Z is.
            if (!(FEmptyPoint && std::isnan(p.X) && std::isnan(p.Y)))
                Damaged("a coordinate is not a finite number");
        }
        return p;
    }
    // A count whose items take at least `minBytes` each must fit into what is left.
    std::uint32_t Count(std::size_t minBytes) {
        std::uint32_t n = U32();
        // Division avoids overflowing n * minBytes. For example, with 100 bytes left and 16 bytes
        // per point, a count of 7 fails because 100 / 16 = 6 < 7. This also keeps the reserve in
        // Coords bounded.
        if (static_cast<std::size_t>(FEnd - FP) / minBytes < n) Damaged("count exceeds the data");
        return n;
    }
    std::vector<Point3> Coords() {
        std::size_t size = 16 + (FZ ? 8 : 0) + (FM ? 8 : 0);
        std::uint32_t n = Count(size);
        std::vector<Point3> pts;
        pts.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) pts.push_back(Coord());
        return pts;
    }
    static Geometry FromLinePoints(std::vector<Point3> pts) {
        // Exactly two points give a Line, as the writer produces for one; any other count,
        // including 0 or 1, gives a Polyline.
        if (pts.size() == 2) return MakeLine(pts[0], pts[1]);
        return MakePolyline(std::move(pts));
    }
    // Arcs of a circular string; collinear triples (degenerate arcs) become lines.
    static void ArcsOf(const std::vector<Point3>& pts, std::vector<Geometry>& out) {
        // A circular string needs an odd count of at least 3. Neighbouring arcs share their end
        // points, so 5 points give the arcs (0,1,2) and (2,3,4).
        if (pts.size() < 3 || pts.size() % 2 == 0)
            Damaged("circular string with a bad point count");
        for (std::size_t i = 0; i + 2 < pts.size(); i += 2) {
            try {
                out.push_back(MakeArcThrough(pts[i], pts[i + 1], pts[i + 2]));
            } catch (const kv::Error&) {
                // The middle point of a collinear triple is dropped; the line runs from the first
                // point to the third.
                out.push_back(MakeLine(pts[i], pts[i + 2]));
            }
        }
    }
    static Geometry FromArcs(std::vector<Geometry> arcs) {
        // A single arc stays an Arc, so the writer's three-point circular string reads back as the
        // same type.
        if (arcs.size() == 1) return std::move(arcs.front());
        return MakeCompositePolyline(std::move(arcs));
    }
    // Members of a compound curve, arcs of circular strings flattened.
    std::vector<Geometry> CompoundMembers(int depth) {
        // Each member takes at least 5 bytes: the byte order mark and the type code.
        std::uint32_t n = Count(5);
        std::vector<Geometry> members;
        for (std::uint32_t i = 0; i < n; ++i) {
            Geometry m = Read(depth + 1);
            // A circular string with several arcs, or a nested compound, arrives as a
            // CompositePolyline; its members are spliced in, so the result stays one flat
            // compound.
            if (m.Type == GeometryType::CompositePolyline) {
                for (auto& a : m.Members) members.push_back(std::move(a));
            } else if (m.Type == GeometryType::Line || m.Type == GeometryType::Polyline ||
                       m.Type == GeometryType::Arc) {
                members.push_back(std::move(m));
            } else {
                Damaged("compound curve with a member that is not a curve");
            }
        }
        return members;
    }
    Geometry RingOf(Geometry curve) {
        switch (curve.Type) {
        // A Line ring gives a two-point polygon, keeping both points as they are.
        case GeometryType::Line: return MakePolygon({curve.Start, curve.End});
        case GeometryType::Polyline: return MakePolygon(std::move(curve.Points));
        case GeometryType::Arc: return MakeCompositePolygon({std::move(curve)});
        case GeometryType::CompositePolyline: return MakeCompositePolygon(std::move(curve.Members));
        default: Damaged("curve polygon with a ring that is not a curve");
        }
    }
    static Geometry FromRings(std::vector<Geometry> rings) {
        // No rings give an empty Polygon, a single ring stands alone, and more rings give a
        // Boundary whose first member is the exterior.
        if (rings.empty()) return MakePolygon({});
        if (rings.size() == 1) return std::move(rings.front());
        Geometry ext = std::move(rings.front());
        rings.erase(rings.begin());
        return MakeBoundary(std::move(ext), std::move(rings));
    }
    Geometry ReadBody(std::uint32_t base, int depth) {
        switch (base) {
        case wkbPoint: {
            Point3 p = Coord();
            return MakePoint(p.X, p.Y, p.Z);
        }
        case wkbLineString: return FromLinePoints(Coords());
        case wkbPolygon: {
            std::uint32_t n = Count(4);
            std::vector<Geometry> rings;
            // Each ring keeps the points exactly as stored, including a repeated closing point.
            for (std::uint32_t i = 0; i < n; ++i) rings.push_back(MakePolygon(Coords()));
            return FromRings(std::move(rings));
        }
        case wkbCircularString: {
            std::vector<Geometry> arcs;
            ArcsOf(Coords(), arcs);
            return FromArcs(std::move(arcs));
        }
        case wkbCompoundCurve: return MakeCompositePolyline(CompoundMembers(depth));
        case wkbCurvePolygon: {
            std::uint32_t n = Count(5);
            std::vector<Geometry> rings;
            for (std::uint32_t i = 0; i < n; ++i) rings.push_back(RingOf(Read(depth + 1)));
            return FromRings(std::move(rings));
        }
        // All multi and collection types become a Collection, so the specific multi kind is not
        // kept; writing the result back emits type 7.
        case wkbMultiPoint:
        case wkbMultiLineString:
        case wkbMultiPolygon:
        case wkbCollection:
        case wkbMultiCurve:
        case wkbMultiSurface: {
            std::uint32_t n = Count(5);
            std::vector<Geometry> members;
            for (std::uint32_t i = 0; i < n; ++i) members.push_back(Read(depth + 1));
            return MakeCollection(std::move(members));
        }
        default: Damaged("unknown geometry type");
        }
    }
    Geometry ReadPrivate(std::uint32_t type, int depth) {
        Point3 origin;
        // Only the boundary has no origin; it is followed directly by its member count.
        if (type != kvBoundary) {
            origin.X = F64();
            origin.Y = F64();
            origin.Z = F64();
        }
        switch (type) {
        case kvRectangle: {
            double w = F64(), h = F64(), r = F64();
            return MakeRectangle(origin, w, h, r);
        }
        case kvOrientedPoint: {
            double i = F64(), j = F64(), k = F64();
            return MakeOrientedPoint(origin, i, j, k);
        }
        case kvTextPoint: {
            double rot = F64();
            std::uint8_t align = U8(), format = U8();
            // A minimum of one byte per character means the length must fit into the remaining
            // data, which keeps the string construction within the blob.
            std::uint32_t len = Count(1);
            std::string text(reinterpret_cast<const char*>(FP), len);
            FP += len;
            return MakeTextPoint(origin, std::move(text), rot, align, format);
        }
        default: { // kvBoundary
            std::uint32_t n = Count(5);
            // Member 0 is taken as the exterior below, so a boundary needs at least one member.
            if (n == 0) Damaged("boundary without exterior");
            std::vector<Geometry> rings;
            // Members are read with Read, so a hole may be a standard ring or itself a private
            // shape.
            for (std::uint32_t i = 0; i < n; ++i) rings.push_back(Read(depth + 1));
            Geometry ext = std::move(rings.front());
            rings.erase(rings.begin());
            return MakeBoundary(std::move(ext), std::move(rings));
        }
        }
    }
};

// Points, lines, arcs and rectangles are never empty here; the other types are empty when they
// have no points or no members.
bool IsEmpty(const Geometry& g) {
    switch (g.Type) {
    case GeometryType::Polyline:
    case GeometryType::Polygon: return g.Points.empty();
    case GeometryType::CompositePolyline:
    case GeometryType::CompositePolygon:
    case GeometryType::Boundary:
    case GeometryType::Collection: return g.Members.empty();
    default: return false;
    }
}

struct Header {
    bool Little = true;
    bool Empty = false;
    bool Extended = false;
    int SrsId = 0;
    std::size_t Size = 8; // bytes before the geometry
    int EnvelopeKind = 0;
    Rect Envelope;
};

// GeoPackage binary header: the bytes 'G' and 'P', version 0, a flags byte, a 32-bit SRS id, then
// an optional envelope. Flag bit 0 is the byte order, bits 1 to 3 give the envelope kind, bit 4
// marks empty and bit 5 marks the extended kind.
Header ReadHeader(const std::uint8_t* data, std::size_t size) {
    if (size < 8 || data[0] != 'G' || data[1] != 'P') Damaged("no GeoPackage header");
    if (data[2] != 0) Damaged("unknown GeoPackage blob version");
    Header h;
    std::uint8_t flags = data[3];
    h.Little = flags & 1;
    h.EnvelopeKind = (flags >> 1) & 7;
    h.Empty = (flags >> 4) & 1;
    h.Extended = (flags >> 5) & 1;
    // Doubles per envelope kind: XY, XYZ, XYM, XYZM. Kind 2 gives a header of 8 + 48 = 56 bytes.
    // The first four doubles are always minx, maxx, miny, maxy.
    static const int kEnvelopeDoubles[] = {0, 4, 6, 6, 8};
    if (h.EnvelopeKind > 4) Damaged("bad envelope code");
    h.Size = 8 + 8 * kEnvelopeDoubles[h.EnvelopeKind];
    if (size < h.Size) Damaged("unexpected end");
    auto u32 = [&](const std::uint8_t* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return h.Little ? v : Swap(v);
    };
    auto f64 = [&](const std::uint8_t* p) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        return std::bit_cast<double>(h.Little ? v : Swap(v));
    };
    // Read as signed, so negative ids such as -1 keep their value.
    h.SrsId = static_cast<std::int32_t>(u32(data + 4));
    if (h.EnvelopeKind > 0) {
        double minx = f64(data + 8), maxx = f64(data + 16), miny = f64(data + 24),
               maxy = f64(data + 32);
        // A NaN minx marks an empty envelope, which leaves the rectangle invalid; any other
        // non-finite value is refused.
        if (!std::isnan(minx)) {
            for (double v : {minx, maxx, miny, maxy})
                if (!std::isfinite(v)) Damaged("an envelope coordinate is not a finite number");
            h.Envelope.Widen(minx, miny);
            h.Envelope.Widen(maxx, maxy);
        }
    }
    return h;
}

} // namespace

// Recurses through members, so a rectangle inside a collection or boundary also needs the
// extension.
bool NeedsHostExtension(const Geometry& g) {
    switch (g.Type) {
    case GeometryType::Rectangle:
    case GeometryType::OrientedPoint:
    case GeometryType::TextPoint: return true;
    default:
        for (auto& m : g.Members)
            if (NeedsHostExtension(m)) return true;
        return false;
    }
}

Blob EncodeWkb(const Geometry& g) {
    Blob out;
    // Plain WKB has no marker for host shapes; the writer still emits their private codes, which
    // DecodeWkb reads back only with allowHostTypes.
    WkbWriter(out, HasZ(g)).Write(g);
    return out;
}

namespace {
Geometry DecodeWkbBody(const std::uint8_t* data, std::size_t size, bool allowHostTypes,
                       bool markedEmpty) {
    WkbReader r(data, size, allowHostTypes);
    // Lets the standard empty point (NaN, NaN) through only when the header marked the blob empty.
    r.FEmptyPoint = markedEmpty;
    Geometry g = r.Read();
    // The geometry must use up every byte; anything left over is treated as damage.
    if (!r.AtEnd()) Damaged("trailing bytes after the geometry");
    return g;
}
} // namespace

Geometry DecodeWkb(const std::uint8_t* data, std::size_t size, bool allowHostTypes) {
    // Bare WKB has no empty flag, so a NaN coordinate is always refused here.
    return DecodeWkbBody(data, size, allowHostTypes, false);
}

Blob EncodeGeometryBlob(const Geometry& g, int srsId) {
    bool extended = NeedsHostExtension(g);
    bool empty = IsEmpty(g);
    bool point = g.Type == GeometryType::Point;
    Rect env = Envelope(g);
    // A point's extent is the point itself, and an empty geometry has none, so both are written
    // without an envelope.
    bool withEnvelope = !point && !empty && env.Valid;

    Blob out;
    out.reserve(64 + 24 * g.Points.size());
    out.push_back('G');
    out.push_back('P');
    out.push_back(0);
    // Bit 0 is always set (little endian). Bit 1 selects envelope kind 1 (XY only), even for
    // geometries with Z. Bit 4 marks empty, and bit 5 marks the extended kind.
    out.push_back(static_cast<std::uint8_t>(1 | (withEnvelope ? 2 : 0) | (empty ? 16 : 0) |
                                            (extended ? 32 : 0)));
    // The id and the envelope are copied in machine byte order, which must be little endian to
    // match the flag set above, as in WkbWriter::U32.
    std::int32_t srs = srsId;
    const auto* s = reinterpret_cast<const std::uint8_t*>(&srs);
    out.insert(out.end(), s, s + 4);
    if (withEnvelope) {
        for (double v : {env.MinX, env.MaxX, env.MinY, env.MaxY}) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(&v);
            out.insert(out.end(), b, b + 8);
        }
    }
    // The marker sits between the envelope and the WKB, which is where DecodeGeometryBlob expects
    // it.
    if (extended) out.insert(out.end(), kExtensionCode, kExtensionCode + 4);
    WkbWriter(out, HasZ(g)).Write(g);
    return out;
}

Geometry DecodeGeometryBlob(const std::uint8_t* data, std::size_t size, int* srsId) {
    Header h = ReadHeader(data, size);
    if (srsId) *srsId = h.SrsId;
    const std::uint8_t* p = data + h.Size;
    std::size_t n = size - h.Size;
    if (h.Extended) {
        if (n < 4 || std::memcmp(p, kExtensionCode, 4) != 0) Damaged("unknown geometry extension");
        p += 4;
        n -= 4;
    }
    // An empty blob with no WKB body at all decodes as an empty collection.
    if (h.Empty && n == 0) return MakeCollection({});
    return DecodeWkbBody(p, n, h.Extended, h.Empty);
}

// Quick path for plain line strings and polygons: it returns false for any other shape and for any
// error, so the caller can fall back to DecodeGeometryBlob, which reports the problem.
bool ReadPlainShape(const std::uint8_t* data, std::size_t size, bool& areal,
                    std::vector<double>& xy, std::vector<std::uint32_t>& rings) {
    xy.clear();
    rings.clear();
    try {
        Header h = ReadHeader(data, size);
        // Extended and empty blobs are left to the full reader.
        if (h.Extended || h.Empty) return false;
        // Host types are disallowed, so a private code is refused here as well.
        WkbReader r(data + h.Size, size - h.Size, false);
        return r.ReadPlain(areal, xy, rings) && r.AtEnd();
    } catch (const kv::Error&) {
        return false; // the full reading names what is wrong
    }
}

std::optional<int> BlobHeaderSrsId(const std::uint8_t* data, std::size_t size) {
    // Only the first eight bytes are examined; the version and the envelope are not checked.
    if (size < 8 || data[0] != 'G' || data[1] != 'P') return std::nullopt;
    const bool little = (data[3] & 1) != 0;
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(data[little ? 4 + i : 7 - i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

Rect BlobEnvelope(const std::uint8_t* data, std::size_t size) {
    Header h = ReadHeader(data, size);
    // The header envelope is used when one is present, even if it was marked empty by NaN and is
    // therefore invalid. Only a blob without an envelope is decoded in full to compute its extent.
    if (h.EnvelopeKind > 0) return h.Envelope;
    if (h.Empty) return {};
    return Envelope(DecodeGeometryBlob(data, size));
}

} // namespace sim
