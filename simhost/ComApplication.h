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
    ole::ComPtr<TCollection> Connections, Windows, QueryFolders;
    ole::ComPtr<TLegend> MasterLegend;
    ole::ComPtr<TWindow> ActiveWindow; // null: none

    // Opens the GeoPackage at `path`; `epsg` 0 takes the workspace's system.
    ole::ComPtr<TConnection> AddConnection(const std::string& name, const std::string& path,
                                           const std::string& type, int epsg = 0);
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
    std::string Version = "06.01.00.01";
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

// A host object by ProgID, without an application (what CreateService does).
ole::ComPtr<ole::IDispatch> CreateHostObject(const std::string& progId);

} // namespace sim
