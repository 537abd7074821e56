#pragma once
// The application and its GeoWorkspace document, with windows, warehouse
// connections and query folders. Tests and kvhost build a document in code
// (AddConnection, AddMapWindow, ...) or open a GeoWorkspace file through the
// loader installed with SetGeoWorkspaceLoader.
#include "host/Application.h"
#include "simhost/ComMap.h"
#include "simhost/ComWarehouse.h"

#include <functional>
#include <string>
#include <vector>

namespace sim {

class TQueryFolder : public THostObject {
public:
    explicit TQueryFolder(std::string name);
    std::string Name;
    ole::ComPtr<TCollection> Queries;    // appendable
    ole::ComPtr<TCollection> SubFolders; // "QueryFolders"
    ole::ComPtr<TQueryFolder> AddFolder(const std::string& name);
    void AddQuery(ole::ComPtr<TQuery> query);
    static const ole::MemberTable& Table();
};

class TGeoWorkspace : public THostObject {
public:
    explicit TGeoWorkspace(std::string name, int epsg);
    std::string Name;
    int Epsg;
    std::string Version; // of the GeoWorkspace file it was read from ("" when made in code)
    std::string Path;    // that file ("" when made in code)
    // The version text of the host whose legend model the file's legends are in
    // (its "hostVersion"); "" when the file does not say, and its legends are shown
    // as they are stored. Saving the legend world writes it back.
    std::string HostVersion;
    ole::ComPtr<TCollection> Connections, Windows, QueryFolders;
    ole::ComPtr<TLegend> MasterLegend;
    ole::ComPtr<TCollection> Legends;  // the named legends ("Legends", id 15)
    ole::ComPtr<TWindow> ActiveWindow; // null: none

    // Opens the GeoPackage at `path`; `epsg` 0 takes the workspace's system.
    ole::ComPtr<TConnection> AddConnection(const std::string& name, const std::string& path,
                                           const std::string& type, int epsg = 0);
    // Adds an opened warehouse (a GeoPackage or a server) under `name`.
    ole::ComPtr<TConnection> AddConnection(const std::string& name,
                                           std::shared_ptr<Connection> warehouse, int epsg = 0);
    ole::ComPtr<TConnection> FindConnection(const std::string& name) const;
    // A map window (in the workspace's coordinate system) that becomes the active one.
    ole::ComPtr<TWindow> AddMapWindow(const std::string& caption);
    ole::ComPtr<TWindow> AddDataWindow(const std::string& caption);
    ole::ComPtr<TQueryFolder> AddQueryFolder(const std::string& name);
    ole::ComPtr<TQueryFolder> FindQueryFolder(const std::string& name) const;
    static const ole::MemberTable& Table();
};

class TApplication;
// Reads a GeoWorkspace file into a new document of `app` (installed by the file layer).
using GeoWorkspaceLoader =
    std::function<ole::ComPtr<TGeoWorkspace>(TApplication& app, const std::string& path)>;
void SetGeoWorkspaceLoader(GeoWorkspaceLoader loader);

class TApplication : public THostObject, public host::DGMApplication {
public:
    TApplication();
    ole::ComPtr<TGeoWorkspace> Document;
    int Left = 0, Top = 0;
    std::int32_t MainWindowHandle = 0x00010010;
    std::string Version; // DefaultHostVersion() when made
    // False makes this host one whose linear styles have no sequences: every linear
    // style it creates (also the boundaries of new area styles) refuses them.
    bool LinearStyleSequences = true;
    std::string StatusText;
    int ModalDepth = 0, ModalCalls = 0, BusyCalls = 0;
    bool QuitCalled = false;

    // A new object of a host class; "class not registered: X" for an unknown ProgID
    // (the ProgID is compared without regard to letter case, as the registry does).
    ole::ComPtr<ole::IDispatch> CreateService(const std::string& progId);
    void OpenGeoWorkspace(const std::string& path);
    static const ole::MemberTable& Table();

protected:
    void* FindInterface(const ole::Guid& iid) override;
};

// The version text new applications start with ("06.01.00.01" unless set), so that
// a second instance made by ProgID is of the same version as the first.
const std::string& DefaultHostVersion();
void SetDefaultHostVersion(const std::string& version);
// The legend model of a version text: true for the generic entries of version 6 and
// above, false for the classic kinds up to version 5. The major version is the number
// its first two characters form; a text without two leading digits fails.
bool UsesGenericLegendModel(const std::string& version);

// A host object by ProgID, without an application (what CreateService does).
ole::ComPtr<ole::IDispatch> CreateHostObject(const std::string& progId);

// Adds a creatable class of the host (for host units beyond the application's own
// list); replaces an earlier one of the same ProgID (compared without regard to case).
void AddHostClass(const std::string& progId, std::function<ole::ComPtr<ole::IDispatch>()> create);
// The ProgIDs of every creatable host class, in the "GeoMedia."/"GMService." spelling.
std::vector<std::string> HostClassProgIds();
// The class id of a host class: derived from its ProgID (without regard to letter
// case), so that it stays the same in every process and build.
ole::Guid HostClassId(const std::string& progId);
// Makes the host's classes creatable through the platform, as the installed host is:
// every class object registered in this process (ole::RegisterClassObject) and its
// ProgID entered in the class root of the registry (HKCR\<ProgID>\CLSID), so that
// ole::CreateOleObject finds them by ProgID and by class id. Entries that are there
// already are left as they are; calling it again registers only classes added since.
void RegisterHostClasses();

} // namespace sim
