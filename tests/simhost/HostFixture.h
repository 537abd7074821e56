/*
 * Builds a fresh GeoPackage and a simulated host application for each test. WriteWarehouse fills
 * the file; HostFixture::SetUp makes a per-test directory, writes the warehouse there, then gives
 * the application a document holding one connection to that file and one map window. Tests reach
 * these through the dispatch wrappers AppDisp and ConnDisp or the typed pointers App, Conn and
 * Map, and TearDown drops those pointers before removing the directory. ConnectionOf and WindowOf
 * fill workspace-file definitions for tests that write a GeoWorkspace of their own.
 */
#pragma once
// A small warehouse and an application with one GeoWorkspace over it, for the
// host's automation tests: parcels (areal, MGI GK M31), addresses (points) and
// a metadata table without geometry.
#include "simhost/ComApplication.h"
#include "simhost/data/Warehouse.h"
#include "simhost/data/WorkspaceFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace simtest {

// Workspace-file parts for tests that write a GeoWorkspace of their own.
inline sim::ConnectionDef ConnectionOf(std::string name, std::string path) {
    sim::ConnectionDef c;
    c.Name = std::move(name);
    c.Path = std::move(path);
    return c;
}

// Defaults to an inactive map window.
inline sim::WindowDef WindowOf(std::string caption, bool active = false,
                               std::string type = sim::kMapWindow) {
    sim::WindowDef w;
    w.Type = std::move(type);
    w.Caption = std::move(caption);
    w.Active = active;
    return w;
}

inline constexpr int GkM31 = 31255;

// Closes the ring by repeating the first corner, five points in all.
inline sim::Geometry Square(double x, double y, double side) {
    return sim::MakePolygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}});
}

// Writes the fixture GeoPackage at `path`.
inline void WriteWarehouse(const std::string& path) {
    // All tables are written inside one transaction, committed at the end.
    auto c = sim::Connection::Create(path);
    c->Begin();
    c->CreateFeatureTable("DKM_GST", "Geometry", sim::gtAreal, GkM31,
                          {{"KG", "INTEGER"}, {"NUMMER", "TEXT"}});
    // Three parcels with KG 72101, 72101, 72102 and NUMMER "123/4", "123/5", ".45"; the render
    // tests count thematic classes from these values.
    auto gst = c->Prepare("INSERT INTO DKM_GST (Geometry, KG, NUMMER) VALUES (?1, ?2, ?3)");
    gst.Bind(1, sim::EncodeGeometryBlob(Square(1000, 5000, 10), GkM31))
        .Bind(2, 72101LL)
        .Bind(3, "123/4")
        .Run();
    gst.Bind(1, sim::EncodeGeometryBlob(Square(2000, 6000, 20), GkM31))
        .Bind(2, 72101LL)
        .Bind(3, "123/5")
        .Run();
    gst.Bind(1, sim::EncodeGeometryBlob(Square(3000, 7000, 5), GkM31))
        .Bind(2, 72102LL)
        .Bind(3, ".45")
        .Run();
    c->CreateFeatureTable("GWR_ADRESSEN", "Geometry", sim::gtPoint, GkM31,
                          {{"SNAME", "TEXT"}, {"HNR", "TEXT"}});
    auto adr = c->Prepare("INSERT INTO GWR_ADRESSEN (Geometry, SNAME, HNR) VALUES (?1, ?2, ?3)");
    adr.Bind(1, sim::EncodeGeometryBlob(sim::MakePoint(1005, 5005), GkM31))
        .Bind(2, "Hauptstraße")
        .Bind(3, "12a")
        .Run();
    // The second address has no geometry, so only one address can be drawn.
    adr.BindNull(1).Bind(2, "O'Brien-Gasse").Bind(3, "1").Run();
    c->CreateAttributeTable("AZ", {{"TYP", "TEXT"}, {"STICHTAG_RECHTSKRAFT", "DATE"}});
    c->Execute("INSERT INTO AZ (TYP, STICHTAG_RECHTSKRAFT) VALUES ('ÖROP 3', '2019-04-01'), "
               "('DKM 2020', '2020-10-01')");
    // Extents are updated for the two feature tables only; AZ has no geometry.
    for (const char* t : {"DKM_GST", "GWR_ADRESSEN"}) c->UpdateExtent(t);
    c->Commit();
}

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name joins process id and test name, so concurrent test processes and
        // successive tests use different files.
        FDir = std::filesystem::temp_directory_path() /
               ("kvhost-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(FDir);
        FPath = (FDir / "kataster.gpkg").string();
        WriteWarehouse(FPath);
        // The document uses the same coordinate system as the tables, and its one map window is
        // "Karte 1".
        App = ole::Make<sim::TApplication>();
        App->Document = ole::Make<sim::TGeoWorkspace>("Gemeinde", GkM31);
        Conn = App->Document->AddConnection("Kataster", FPath, "KVGDO.Access");
        Map = App->Document->AddMapWindow("Karte 1");
    }
    void TearDown() override {
        // The COM pointers are released before the directory is removed; removal errors go to ec
        // and are not reported.
        Conn.Reset();
        Map.Reset();
        App.Reset();
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }
    ole::Dispatch AppDisp() const { return ole::Dispatch(static_cast<ole::IDispatch*>(App.Get())); }
    ole::Dispatch ConnDisp() const {
        return ole::Dispatch(static_cast<ole::IDispatch*>(Conn.Get()));
    }
    // Calls dispatch id 25 with a ProgID; HostApplicationTest shows it yields objects for host
    // classes and fails with REGDB_E_CLASSNOTREG otherwise.
    ole::Dispatch Create(const char* progId) const { return AppDisp().Call(25, progId); }

    std::filesystem::path FDir;
    std::string FPath;
    ole::ComPtr<sim::TApplication> App;
    ole::ComPtr<sim::TConnection> Conn;
    ole::ComPtr<sim::TWindow> Map;
};

} // namespace simtest
