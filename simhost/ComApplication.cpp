/*
 * Keeps the process-wide list of classes an add-in can create by ProgID and makes them creatable
 * through the platform, and builds the automation surface of the application and its GeoWorkspace
 * document. CreateHostObject looks a ProgID up in HostClasses, first exactly and then without
 * regard to case; AddHostClass replaces or appends entries, and RegisterHostClasses publishes each
 * one under a class id hashed from its lower-cased ProgID. The application's CreateService goes
 * through CreateHostObject and can strip sequences from new linear styles. OpenGeoWorkspace hands
 * the path to the loader shared through Loader(). Query folders, the workspace and the application
 * each expose their fields to callers through a static member table of named, numbered accessors.
 */
#include "simhost/ComApplication.h"

#include "host/HostIds.h"
#include "platform/automation/ComServer.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "simhost/ComGeometry.h"
#include "simhost/ComStyles.h"
#include "simhost/ComWorkspaceFile.h"
#include "simhost/LegendModel.h"

#include <cctype>
#include <mutex>

namespace sim {

namespace {

// The object is made as a T and handed out through its IDispatch base, which is the signature
// every HostClass factory needs.
template <class T> ole::ComPtr<ole::IDispatch> New() {
    return ole::ComPtr<ole::IDispatch>(static_cast<ole::IDispatch*>(ole::Make<T>().Get()));
}

// One creatable class: the ProgID spelling it is listed and registered under, and the factory that
// makes a new instance on each call.
struct HostClass {
    std::string ProgId;
    std::function<ole::ComPtr<ole::IDispatch>()> Create;
};

// The classes an add-in may create inside the host. The style classes answer
// both spellings of their ProgIDs through the case-insensitive lookup.
std::vector<HostClass>& HostClasses() {
    // Built on the first call and then shared by every lookup; its order is the order
    // HostClassProgIds reports, and classes added through AddHostClass go to the end.
    static std::vector<HostClass> classes{
        {host::ProgId::MetadataService, New<TMetadataService>},
        {host::ProgId::TableProperty, New<TTableProperty>},
        {host::ProgId::FieldProperty, New<TFieldProperty>},
        {host::ProgId::GeometryStorageService, New<TGeometryStorageService>},
        {host::ProgId::GeometryEditService, New<TGeometryEditService>},
        {host::ProgId::CSSTransformPipe, New<TCSSTransformPipe>},
        {host::ProgId::LinearStyle, New<TLinearStyle>},
        {host::ProgId::AreaStyle, New<TAreaStyle>},
        {host::ProgId::AnyStyle, New<TAnyStyle>},
        {host::ProgId::Point, New<TPoint>},
        {host::ProgId::PolygonGeometry, [] { return MakeGeometryObject(MakePolygon({})); }},
        {host::ProgId::Application, New<TApplication>},
    };
    return classes;
}

// A function-local static, so the file loader is in place before any caller needs it;
// SetGeoWorkspaceLoader replaces it for the whole process.
GeoWorkspaceLoader& Loader() {
    static GeoWorkspaceLoader loader = FileGeoWorkspaceLoader();
    return loader;
}

const HostClass* FindHostClass(const std::string& progId) {
    // Callers nearly always spell the ProgID as it is registered, and no two registered
    // ProgIDs are the same without regard to case (AddHostClass), so an exact match is the
    // one the folding comparison would find.
    for (const HostClass& c : HostClasses())
        if (c.ProgId == progId) return &c;
    // Second pass only when no exact spelling matched, so for example "geomedia.application" still
    // finds the Application class.
    for (const HostClass& c : HostClasses())
        if (kv::SameText(c.ProgId, progId)) return &c;
    // CreateHostObject turns this into a "Class not registered" COM error.
    return nullptr;
}

// 64-bit FNV-1a of a text with a seed, for name-based class ids.
std::uint64_t Fnv(const std::string& text, std::uint64_t seed) {
    // The seed stands in for the usual offset basis, so two different seeds give two independent
    // hashes of the same text.
    std::uint64_t h = seed;
    for (unsigned char ch : text) {
        h ^= ch;
        h *= 0x100000001B3ULL;
    }
    return h;
}

} // namespace

// Every application in the process shares the replaced loader from now on; an empty function makes
// OpenGeoWorkspace fail.
void SetGeoWorkspaceLoader(GeoWorkspaceLoader loader) {
    Loader() = std::move(loader);
}

ole::ComPtr<ole::IDispatch> CreateHostObject(const std::string& progId) {
    if (const HostClass* c = FindHostClass(progId)) return c->Create();
    // REGDB_E_CLASSNOTREG is the code platform class creation reports for an unknown class, so
    // callers see the same failure here.
    throw ole::ComError(ole::REGDB_E_CLASSNOTREG, "Class not registered: " + progId, "GeoMedia");
}

void AddHostClass(const std::string& progId, std::function<ole::ComPtr<ole::IDispatch>()> create) {
    // A match keeps its place and its first spelling in the list; only the factory changes.
    for (HostClass& c : HostClasses())
        if (kv::SameText(c.ProgId, progId)) {
            c.Create = std::move(create);
            return;
        }
    // Appending keeps the rule that no two entries are equal without regard to case, which the
    // exact-first lookup depends on.
    HostClasses().push_back({progId, std::move(create)});
}

std::vector<std::string> HostClassProgIds() {
    std::vector<std::string> out;
    for (const HostClass& c : HostClasses()) out.push_back(c.ProgId);
    return out;
}

ole::Guid HostClassId(const std::string& progId) {
    // Lower-casing first makes "GeoMedia.Point" and "geomedia.point" give the same class id.
    std::string key = kv::LowerCase(progId);
    // The second seed is the first with its 32-bit halves swapped; a supplies Data1 to Data3, b
    // supplies the eight Data4 bytes.
    std::uint64_t a = Fnv(key, 0xCBF29CE484222325ULL), b = Fnv(key, 0x84222325CBF29CE4ULL);
    ole::Guid g;
    // Data1 takes the top 32 bits of a, and Data2 takes bits 16 to 31 through the narrowing cast.
    g.Data1 = static_cast<std::uint32_t>(a >> 32);
    g.Data2 = static_cast<std::uint16_t>(a >> 16);
    // Version nibble 5 (name-based) and the standard variant bits.
    g.Data3 = static_cast<std::uint16_t>((a & 0x0FFF) | 0x5000);
    // The bytes of b go in most significant first, so Data4[0] is the top byte of b.
    for (int i = 0; i < 8; ++i) g.Data4[i] = static_cast<std::uint8_t>(b >> (56 - 8 * i));
    // Keeping the low six bits and setting the top two to binary 10 marks the standard variant.
    g.Data4[0] = static_cast<std::uint8_t>((g.Data4[0] & 0x3F) | 0x80);
    return g;
}

void RegisterHostClasses() {
    // The lock serializes concurrent calls, and the list of registered ProgIDs persists between
    // calls; each class object is therefore registered at most once per process, however often
    // this runs.
    static std::mutex lock;
    static std::vector<std::string> registered; // ProgIDs whose class object is in the process
    std::lock_guard guard(lock);
    // Written only when missing or different: every write rewrites the registry file.
    auto ensure = [](const std::string& path, const std::string& value) {
        std::optional<reg::Key> key = reg::Key::Open(reg::Hive::ClassesRoot, path);
        // The key's default value ("") must already be text and equal to the wanted value;
        // anything else, including a missing key, is rewritten.
        if (key && key->KindOf("") == reg::ValueKind::Text && key->ReadString("") == value) return;
        reg::Key::Create(reg::Hive::ClassesRoot, path).WriteString("", value);
    };
    for (const HostClass& c : HostClasses()) {
        ole::Guid clsid = HostClassId(c.ProgId);
        bool known = false;
        // The names are compared without regard to case, matching the class ids, which ignore case
        // too.
        for (const std::string& p : registered) known = known || kv::SameText(p, c.ProgId);
        if (!known) {
            std::string progId = c.ProgId;
            // The factory looks the class up at creation, so a class replaced later is the one
            // made.
            ole::RegisterClassObject(clsid, ole::MakeClassFactory([progId] {
                                         return ole::ComPtr<ole::IUnknown>(
                                             CreateHostObject(progId).Get());
                                     }));
            registered.push_back(c.ProgId);
        }
        // Every time: the registry file may have been changed since the last call.
        ensure(c.ProgId + "\\CLSID", clsid.ToString());
        ensure("CLSID\\" + clsid.ToString() + "\\ProgID", c.ProgId);
    }
}

// --- query folders ------------------------------------------------------------------------

TQueryFolder::TQueryFolder(std::string name)
    : THostObject(Table()), Name(std::move(name)), Queries(ole::Make<TCollection>()),
      SubFolders(ole::Make<TCollection>()) {
    // Callers can add queries to a folder's Queries collection; SubFolders keeps the collection's
    // default behaviour.
    Queries->Appendable = true;
}

// The new folder goes into this folder's "QueryFolders" collection and is returned so callers can
// fill it.
ole::ComPtr<TQueryFolder> TQueryFolder::AddFolder(const std::string& name) {
    auto folder = ole::Make<TQueryFolder>(name);
    SubFolders->Add(ole::ComPtr<ole::IDispatch>(folder.Get()));
    return folder;
}

void TQueryFolder::AddQuery(ole::ComPtr<TQuery> query) {
    Queries->Add(ole::ComPtr<ole::IDispatch>(query.Get()));
}

const ole::MemberTable& TQueryFolder::Table() {
    using F = TQueryFolder;
    // Member ids 1 to 3 are what automation callers bind to: Name, Queries, QueryFolders.
    static const ole::Members<F> table{
        {.Name = "Name", .Id = 1, .Get = [](F& f, ole::Args&) -> ole::Variant { return f.Name; }},
        {.Name = "Queries",
         .Id = 2,
         .Get = [](F& f, ole::Args&) -> ole::Variant { return Disp(f.Queries); }},
        {.Name = "QueryFolders",
         .Id = 3,
         .Get = [](F& f, ole::Args&) -> ole::Variant { return Disp(f.SubFolders); }},
    };
    return table;
}

// The workspace's "Queries" object: the way to its query folders.
class TQueries : public THostObject {
public:
    // Holds the workspace's own folder collection rather than a copy, so folders added later
    // through AddQueryFolder show up here.
    explicit TQueries(ole::ComPtr<TCollection> folders)
        : THostObject(Table()), FFolders(std::move(folders)) {}
    static const ole::MemberTable& Table() {
        static const ole::Members<TQueries> table{
            {.Name = "QueryFolders",
             .Id = 1,
             .Get = [](TQueries& q, ole::Args&) -> ole::Variant { return Disp(q.FFolders); }},
        };
        return table;
    }

private:
    ole::ComPtr<TCollection> FFolders;
};

// --- GeoWorkspace ---------------------------------------------------------------------------

TGeoWorkspace::TGeoWorkspace(std::string name, int epsg)
    : THostObject(Table()), Name(std::move(name)), Epsg(epsg),
      Connections(ole::Make<TCollection>()), Windows(ole::Make<TCollection>()),
      QueryFolders(ole::Make<TCollection>()), MasterLegend(ole::Make<TLegend>()),
      Legends(ole::Make<TCollection>()) {
    // The master legend always carries this name, whatever name the workspace has.
    MasterLegend->Name = "Master Legend";
}

ole::ComPtr<TConnection> TGeoWorkspace::AddConnection(const std::string& name,
                                                      const std::string& path,
                                                      const std::string& type, int epsg) {
    // The name is checked before the GeoPackage is opened, so a duplicate name fails without
    // opening the file; names are compared case-sensitively.
    if (FindConnection(name)) HostFail("a connection named '" + name + "' exists already");
    return AddConnection(name, Connection::Open(path, type), epsg);
}

ole::ComPtr<TConnection> TGeoWorkspace::AddConnection(const std::string& name,
                                                      std::shared_ptr<Connection> warehouse,
                                                      int epsg) {
    if (FindConnection(name)) HostFail("a connection named '" + name + "' exists already");
    // An epsg of 0 means the connection takes the workspace's coordinate system.
    auto c = ole::Make<TConnection>(name, std::move(warehouse), epsg ? epsg : Epsg);
    Connections->Add(ole::ComPtr<ole::IDispatch>(c.Get()));
    return c;
}

ole::ComPtr<TConnection> TGeoWorkspace::FindConnection(const std::string& name) const {
    for (const auto& item : Connections->Items()) {
        // Items that are not connections give null and are skipped.
        auto* c = HostImpl<TConnection>(item.Get());
        if (c && c->Name == name) return ole::ComPtr<TConnection>(c);
    }
    return nullptr;
}

ole::ComPtr<TWindow> TGeoWorkspace::AddMapWindow(const std::string& caption) {
    // The map view is created in the workspace's EPSG system, and the new window replaces any
    // earlier active window.
    auto w = ole::Make<TWindow>(host::TypeName::MapWindow, caption, ole::Make<TMapView>(Epsg));
    Windows->Add(ole::ComPtr<ole::IDispatch>(w.Get()));
    ActiveWindow = w;
    return w;
}

ole::ComPtr<TWindow> TGeoWorkspace::AddDataWindow(const std::string& caption) {
    // A data window gets no view and does not change the active window.
    auto w = ole::Make<TWindow>(host::TypeName::DataWindow, caption, nullptr);
    Windows->Add(ole::ComPtr<ole::IDispatch>(w.Get()));
    return w;
}

ole::ComPtr<TQueryFolder> TGeoWorkspace::AddQueryFolder(const std::string& name) {
    auto folder = ole::Make<TQueryFolder>(name);
    QueryFolders->Add(ole::ComPtr<ole::IDispatch>(folder.Get()));
    return folder;
}

ole::ComPtr<TQueryFolder> TGeoWorkspace::FindQueryFolder(const std::string& name) const {
    for (const auto& item : QueryFolders->Items()) {
        auto* f = HostImpl<TQueryFolder>(item.Get());
        if (f && f->Name == name) return ole::ComPtr<TQueryFolder>(f);
    }
    return nullptr;
}

const ole::MemberTable& TGeoWorkspace::Table() {
    using D = TGeoWorkspace;
    static const ole::Members<D> table{
        {.Name = "Name",
         .Id = host::DocDispId::Name,
         .Get = [](D& d, ole::Args&) -> ole::Variant { return d.Name; }},
        {.Name = "Windows",
         .Id = host::DocDispId::Windows,
         .Get = [](D& d, ole::Args&) -> ole::Variant { return Disp(d.Windows); }},
        {.Name = "Legends",
         .Id = host::DocDispId::Legends,
         .Get = [](D& d, ole::Args&) -> ole::Variant { return Disp(d.Legends); }},
        {.Name = "MasterLegend",
         .Id = host::DocDispId::MasterLegend,
         .Get = [](D& d, ole::Args&) -> ole::Variant { return Disp(d.MasterLegend); }},
        {.Name = "Connections",
         .Id = 1,
         .Get = [](D& d, ole::Args&) -> ole::Variant { return Disp(d.Connections); }},
        {.Name = "Queries",
         .Id = 2,
         .Get = [](D& d, ole::Args&) -> ole::Variant {
             // A fresh TQueries wrapper is made on each read, but it always wraps the same
             // QueryFolders collection.
             return Disp(ole::Make<TQueries>(d.QueryFolders));
         }},
        {.Name = "CoordSystemsMgr",
         .Id = 4,
         .Get = [](D& d, ole::Args&) -> ole::Variant {
             // Made anew from Epsg on each read; nothing persists between reads.
             return Disp(ole::Make<TCoordSystemsMgr>(d.Epsg));
         }},
        {.Name = "Version",
         .Id = 6,
         .Get = [](D& d, ole::Args&) -> ole::Variant { return d.Version; }},
        {.Name = "FullName",
         .Id = 7,
         .Get = [](D& d, ole::Args&) -> ole::Variant { return d.Path; }},
        {.Name = "ActiveWindow",
         .Id = 5,
         .Get = [](D& d, ole::Args&) -> ole::Variant { return Disp(d.ActiveWindow); },
         .Put =
             [](D& d, const ole::Variant& v, ole::Args&) {
                 // The value must be a host window, and the loop below accepts it only if it is
                 // already in this workspace's Windows, compared by identity.
                 auto* w = RequireHostImpl<TWindow>(UnknownOf(v), "the window");
                 for (const auto& item : d.Windows->Items())
                     if (HostImpl<TWindow>(item.Get()) == w) {
                         d.ActiveWindow = ole::ComPtr<TWindow>(w);
                         return;
                     }
                 // Setting a window from another workspace fails, and the active window stays as
                 // it was.
                 HostFail("the window '" + w->Caption + "' is not a window of this GeoWorkspace");
             }},
    };
    return table;
}

// --- application -------------------------------------------------------------------------------

namespace {

std::string& DefaultVersion() {
    // Shared by every application made afterwards, until SetDefaultHostVersion changes it.
    static std::string version = "06.01.00.01";
    return version;
}

// Takes the sequences from a new linear style, or from the boundary of a new area style.
void DropSequences(ole::IDispatch* object) {
    // A linear style is handled directly and the function returns; for anything else, including
    // null, nothing happens at this step.
    if (auto* line = HostImpl<TLinearStyle>(object)) line->HasSequences = false;
    if (!object || HostImpl<TLinearStyle>(object)) return;
    try {
        // Objects that lack a "Boundary" member throw a ComError, which the catch below swallows.
        ole::Variant boundary = ole::Dispatch(object).Get("Boundary");
        if (auto* line = HostImpl<TLinearStyle>(UnknownOf(boundary))) line->HasSequences = false;
    } catch (const ole::ComError&) {
        // not a style with a boundary
    }
}

} // namespace

const std::string& DefaultHostVersion() {
    return DefaultVersion();
}

void SetDefaultHostVersion(const std::string& version) {
    DefaultVersion() = version;
}

bool UsesGenericLegendModel(const std::string& version) {
    // Only the first two characters matter, and they must both be digits.
    if (version.size() < 2 || !std::isdigit(static_cast<unsigned char>(version[0])) ||
        !std::isdigit(static_cast<unsigned char>(version[1])))
        HostFail("the version text '" + version + "' does not begin with two digits");
    return (version[0] - '0') * 10 + (version[1] - '0') > 5;
}

TApplication::TApplication() : THostObject(Table()), Version(DefaultHostVersion()) {}

void* TApplication::FindInterface(const ole::Guid& iid) {
    // Callers asking for the application's interface get this object seen through DGMApplication;
    // every other IID goes to the base.
    if (iid == host::DGMApplication::IID) return static_cast<host::DGMApplication*>(this);
    return THostObject::FindInterface(iid);
}

ole::ComPtr<ole::IDispatch> TApplication::CreateService(const std::string& progId) {
    ole::ComPtr<ole::IDispatch> object = CreateHostObject(progId);
    // Only hosts with LinearStyleSequences false strip sequences, and only from the object just
    // made.
    if (!LinearStyleSequences) DropSequences(object.Get());
    return object;
}

void TApplication::OpenGeoWorkspace(const std::string& path) {
    // The default loader is installed at startup, so this fails only after SetGeoWorkspaceLoader
    // was given an empty function.
    if (!Loader()) HostFail("GeoWorkspace files cannot be opened: no file layer is installed");
    Document = Loader()(*this, path);
    // A file that names the model of its legends is shown in this host's model.
    if (Document && !Document->HostVersion.empty()) ConvertLegendWorld(*Document, Version);
}

const ole::MemberTable& TApplication::Table() {
    using A = TApplication;
    namespace id = host::AppDispId;
    static const ole::Members<A> table{
        {.Name = "Document",
         .Id = id::Document,
         .Get = [](A& a, ole::Args&) -> ole::Variant { return Disp(a.Document); }},
        {.Name = "Left",
         .Id = id::Left,
         .Get = [](A& a, ole::Args&) -> ole::Variant { return a.Left; },
         .Put = [](A& a, const ole::Variant& v, ole::Args&) { a.Left = v.ToInt(); }},
        {.Name = "Top",
         .Id = id::Top,
         .Get = [](A& a, ole::Args&) -> ole::Variant { return a.Top; },
         .Put = [](A& a, const ole::Variant& v, ole::Args&) { a.Top = v.ToInt(); }},
        {.Name = "Quit",
         .Id = id::Quit,
         .Call = [](A& a, ole::Args&) -> ole::Variant {
             // Quit only records the call; the application keeps running.
             a.QuitCalled = true;
             return {};
         }},
        {.Name = "ActiveWindow",
         .Id = id::ActiveWindow,
         .Get = [](A& a, ole::Args&) -> ole::Variant {
             // With no document open there is no active window, so Nothing is returned.
             if (!a.Document) return ole::Nothing;
             return Disp(a.Document->ActiveWindow);
         }},
        {.Name = "Version",
         .Id = id::Version,
         .Get = [](A& a, ole::Args&) -> ole::Variant { return a.Version; },
         .Put = [](A& a, const ole::Variant& v, ole::Args&) { a.Version = v.ToText(); }},
        {.Name = "OpenGeoWorkspace",
         .Id = id::OpenGeoWorkspace,
         .Params = 2,
         .Optional = 1,
         .Call = [](A& a, ole::Args& args) -> ole::Variant {
             // Only the path argument is read.
             a.OpenGeoWorkspace(args[0].ToText());
             return {};
         }},
        {.Name = "SetStatusText",
         .Id = id::SetStatusText,
         .Params = 2,
         .Optional = 1,
         .Call = [](A& a, ole::Args& args) -> ole::Variant {
             a.StatusText = args[0].ToText();
             return {};
         }},
        {.Name = "CreateService",
         .Id = id::CreateService,
         .Params = 1,
         .Call = [](A& a, ole::Args& args) -> ole::Variant {
             return a.CreateService(args[0].ToText());
         }},
        {.Name = "hWnd",
         .Id = id::hWnd,
         .Get = [](A& a, ole::Args&) -> ole::Variant { return a.MainWindowHandle; }},
        {.Name = "BeginModal",
         .Id = id::BeginModal,
         .Call = [](A& a, ole::Args&) -> ole::Variant {
             // ModalDepth tracks open BeginModal calls, while ModalCalls counts every call ever
             // made.
             ++a.ModalDepth;
             ++a.ModalCalls;
             return {};
         }},
        {.Name = "BusyNotify",
         .Id = id::BusyNotify,
         .Call = [](A& a, ole::Args&) -> ole::Variant {
             ++a.BusyCalls;
             return {};
         }},
        {.Name = "EndModal",
         .Id = id::EndModal,
         .Call = [](A& a, ole::Args&) -> ole::Variant {
             // Each EndModal must match an earlier BeginModal; an unmatched EndModal fails before
             // the depth can drop below zero.
             if (a.ModalDepth == 0) HostFail("EndModal without BeginModal");
             --a.ModalDepth;
             return {};
         }},
    };
    return table;
}

} // namespace sim
