#pragma once
// Common ground of the search window tests: a temporary registry, a stand-in
// host application whose GeoWorkspace holds one or more GeoPackage connections
// with small cadastre, zoning, address and metadata tables, a map window as the
// active window, and a scripted user at the screen.
//
//     TEST_F(SearchFixture, Something) {
//         AddWarehouse("Kataster");                       // all five tables
//         AddWarehouse("Server", {.Kataster = false}, "KVGDO.SQLServer");
//         ... create a window with GeoMedia(), script User, assert on View() ...
//     }
#include "host/Application.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Ui.h"
#include "simhost/ComApplication.h"
#include "simhost/data/Warehouse.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace searchtest {

inline constexpr int GkM31 = 31255;
inline constexpr char SettingsKey[] = "\\SOFTWARE\\Tessaron\\GST-Suche";

inline sim::Geometry Square(double x, double y, double side) {
    return sim::MakePolygon({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}, {x, y}});
}

// Which tables a fixture warehouse holds, and an optional owner prefix
// ("KAT." gives "KAT.DKM_GST") for the feature classes of the cadastre.
struct Tables {
    bool Kataster = true;  // DKM_KAT_GEM and DKM_GST
    bool Widmung = true;   // WIDMUNG
    bool Adressen = true;  // GWR_ADRESSEN
    bool Metadaten = true; // AZ
    std::string ParcelPrefix = {};
};

// The parcels, all in KG 72101 unless said otherwise:
//   "123/4"  square 1000,5000 side 10         "123/5"  square 2000,6000 side 20
//   "123/4"  in KG 72102, square 3000,7000 side 5
//   "99"     without geometry
// Addresses: Hauptstraße 12a at 1005,5005; Hauptstraße 3 twice, at 0,5000 (on the
// central meridian) and at 100,5100; Bahnhofstraße 1 at 2010,6010; a null street
// with number 7; O'Brien-Gasse 1 without geometry.
// Metadata: three zoning documents (one without date) and three cadastre
// deliveries (one without date), in no particular order.
inline void WriteSearchWarehouse(const std::string& path, const Tables& t = {}) {
    auto c = sim::Connection::Create(path);
    c->Begin();
    if (t.Kataster) {
        c->CreateFeatureTable("DKM_KAT_GEM", "Geometry", sim::gtAreal, GkM31,
                              {{"KG", "INTEGER"}, {"NAME", "TEXT"}});
        auto kg = c->Prepare("INSERT INTO DKM_KAT_GEM (Geometry, KG, NAME) VALUES (?1, ?2, ?3)");
        kg.Bind(1, sim::EncodeGeometryBlob(Square(0, 4000, 4000), GkM31))
            .Bind(2, 72101LL)
            .Bind(3, "Altenmarkt")
            .Run();
        kg.Bind(1, sim::EncodeGeometryBlob(Square(2500, 6500, 2000), GkM31))
            .Bind(2, 72102LL)
            .Bind(3, "Bergdorf")
            .Run();
        kg.Bind(1, sim::EncodeGeometryBlob(Square(5000, 9000, 1000), GkM31))
            .Bind(2, 72103LL)
            .Bind(3, "Kirchberg")
            .Run();

        const std::string gstName = t.ParcelPrefix + "DKM_GST";
        c->CreateFeatureTable(
            gstName, "Geometry", sim::gtAreal, GkM31,
            {{"KG", "INTEGER"}, {"NUMMER", "TEXT"}, {"GB", "INTEGER"}, {"EZ", "INTEGER"}});
        auto gst = c->Prepare("INSERT INTO " + sim::QuoteIdentifier(gstName) +
                              " (Geometry, KG, NUMMER, GB, EZ) VALUES (?1, ?2, ?3, ?4, ?5)");
        gst.Bind(1, sim::EncodeGeometryBlob(Square(1000, 5000, 10), GkM31))
            .Bind(2, 72101LL)
            .Bind(3, "123/4")
            .Bind(4, 72101LL)
            .Bind(5, 12LL)
            .Run();
        gst.Bind(1, sim::EncodeGeometryBlob(Square(2000, 6000, 20), GkM31))
            .Bind(2, 72101LL)
            .Bind(3, "123/5")
            .Bind(4, 72101LL)
            .Bind(5, 13LL)
            .Run();
        gst.Bind(1, sim::EncodeGeometryBlob(Square(3000, 7000, 5), GkM31))
            .Bind(2, 72102LL)
            .Bind(3, "123/4")
            .Bind(4, 72102LL)
            .Bind(5, 40LL)
            .Run();
        gst.BindNull(1).Bind(2, 72101LL).Bind(3, "99").Bind(4, 72101LL).Bind(5, 99LL).Run();
    }
    if (t.Widmung) {
        c->CreateFeatureTable("WIDMUNG", "Geometry", sim::gtAreal, GkM31,
                              {{"KG", "INTEGER"},
                               {"NUMMER", "TEXT"},
                               {"BEZ_LANG", "TEXT"},
                               {"FLAECHE", "DOUBLE"},
                               {"WI_VON_DATUM", "DATE"}});
        auto wi = c->Prepare("INSERT INTO WIDMUNG (Geometry, KG, NUMMER, BEZ_LANG, FLAECHE, "
                             "WI_VON_DATUM) VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
        wi.Bind(1, sim::EncodeGeometryBlob(Square(1000, 5000, 5), GkM31))
            .Bind(2, 72101LL)
            .Bind(3, "123/4")
            .Bind(4, "Bauland Wohngebiet")
            .Bind(5, 25.5)
            .Bind(6, "2019-04-01")
            .Run();
        wi.Bind(1, sim::EncodeGeometryBlob(Square(1005, 5000, 5), GkM31))
            .Bind(2, 72101LL)
            .Bind(3, "123/4")
            .Bind(4, "Bauland Wohngebiet")
            .Bind(5, 24.25)
            .Bind(6, "2019-04-01")
            .Run();
        wi.Bind(1, sim::EncodeGeometryBlob(Square(1000, 5005, 5), GkM31))
            .Bind(2, 72101LL)
            .Bind(3, "123/4")
            .Bind(4, "Grünland")
            .Bind(5, 50.0)
            .Bind(6, "2015-01-01")
            .Run();
        wi.Bind(1, sim::EncodeGeometryBlob(Square(2000, 6000, 20), GkM31))
            .Bind(2, 72101LL)
            .Bind(3, "123/5")
            .Bind(4, "Bauland Kerngebiet")
            .Bind(5, 400.0)
            .Bind(6, "2019-04-01")
            .Run();
    }
    if (t.Adressen) {
        c->CreateFeatureTable("GWR_ADRESSEN", "Geometry", sim::gtPoint, GkM31,
                              {{"SNAME", "TEXT"}, {"HNR", "TEXT"}});
        auto adr =
            c->Prepare("INSERT INTO GWR_ADRESSEN (Geometry, SNAME, HNR) VALUES (?1, ?2, ?3)");
        auto point = [](double x, double y) {
            return sim::EncodeGeometryBlob(sim::MakePoint(x, y), GkM31);
        };
        adr.Bind(1, point(1005, 5005)).Bind(2, "Hauptstraße").Bind(3, "12a").Run();
        adr.Bind(1, point(0, 5000)).Bind(2, "Hauptstraße").Bind(3, "3").Run();
        adr.Bind(1, point(100, 5100)).Bind(2, "Hauptstraße").Bind(3, "3").Run();
        adr.Bind(1, point(2010, 6010)).Bind(2, "Bahnhofstraße").Bind(3, "1").Run();
        adr.Bind(1, point(3000, 7000)).BindNull(2).Bind(3, "7").Run();
        adr.BindNull(1).Bind(2, "O'Brien-Gasse").Bind(3, "1").Run();
    }
    if (t.Metadaten) {
        c->CreateAttributeTable("AZ", {{"STICHTAG_RECHTSKRAFT", "DATE"},
                                       {"TYP", "TEXT"},
                                       {"SUBTYP", "TEXT"},
                                       {"PLANGRUNDLAGE", "TEXT"},
                                       {"AZ", "TEXT"}});
        c->Execute("INSERT INTO AZ (STICHTAG_RECHTSKRAFT, TYP, SUBTYP, PLANGRUNDLAGE, AZ) VALUES "
                   "('2019-04-01', 'ÖROP 3.0', 'Änderung 3.01', 'DKM 2018', '031-2019'), "
                   "('2020-10-01', 'DKM 2020', 'Lieferung', NULL, 'DKM-2020'), "
                   "('2021-06-15', 'ÖROP 4.0', 'Neuerlassung', 'DKM 2020', '004-2021'), "
                   "(NULL, 'ÖROP 4.1', 'Entwurf', 'DKM 2020', '005-2022'), "
                   "('2018-04-01', 'DKM 2018', 'Lieferung', NULL, 'DKM-2018'), "
                   "(NULL, 'DKM 2022', 'Vorabzug', NULL, 'DKM-2022'), "
                   "('2022-02-01', 'Bebauungsplan', 'B 7', 'DKM 2020', 'BP-7')");
    }
    for (const std::string& table : c->TableNames())
        if (c->Table(table).IsFeatureClass) c->UpdateExtent(table);
    c->Commit();
}

class SearchFixture : public ::testing::Test {
protected:
    void SetUp() override {
        FDir = std::filesystem::temp_directory_path() /
               ("kvsearch-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(FDir);
        std::filesystem::create_directories(FDir);
        reg::SetRegistryFile((FDir / "registry").string());
        App = ole::Make<sim::TApplication>();
        App->Document = ole::Make<sim::TGeoWorkspace>("Gemeinde", GkM31);
        Map = App->Document->AddMapWindow("Karte 1");
        FUserScope = std::make_unique<ui::UserScope>(User);
    }
    void TearDown() override {
        FUserScope.reset();
        Map.Reset();
        App.Reset();
        reg::UseMemoryRegistry();
        std::error_code ec;
        std::filesystem::remove_all(FDir, ec);
    }

    // A new warehouse file in the test folder, added to the GeoWorkspace as connection `name`.
    ole::ComPtr<sim::TConnection> AddWarehouse(const std::string& name, const Tables& t = {},
                                               const std::string& type = "KVGDO.Access") {
        const std::string path = (FDir / (name + ".gpkg")).string();
        WriteSearchWarehouse(path, t);
        return App->Document->AddConnection(name, path, type);
    }
    // The application reference as the add-in windows hold it.
    ole::ComPtr<host::DGMApplication> GeoMedia() const {
        return ole::ComPtr<host::DGMApplication>(static_cast<host::DGMApplication*>(App.Get()));
    }
    sim::TMapView& View() const { return *Map->MapView; }

    // The stored search settings; nothing when the key or the value is missing.
    static std::optional<std::string> Setting(const std::string& name) {
        auto key = reg::Key::Open(reg::Hive::CurrentUser, SettingsKey);
        if (!key || key->KindOf(name) != reg::ValueKind::Text) return std::nullopt;
        return key->ReadString(name);
    }

    // The message boxes shown so far, as "title|text".
    std::vector<std::string> MessageTexts() const {
        std::vector<std::string> out;
        for (const ui::LogEntry& e : User.Messages()) out.push_back(e.Title + "|" + e.Text);
        return out;
    }

    std::filesystem::path FDir;
    ole::ComPtr<sim::TApplication> App;
    ole::ComPtr<sim::TWindow> Map;
    ui::ScriptedUser User;

private:
    std::unique_ptr<ui::UserScope> FUserScope;
};

} // namespace searchtest
