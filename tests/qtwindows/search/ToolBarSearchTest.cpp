// The viewer tools on the Qt backend (offscreen), driven by the scripted user whose actions
// arrive as real widget events: the tool bar over a host window that moves, a parcel search
// typed into the real combo boxes and edits that zooms and highlights the map, and the
// settings window that saves to the registry.
#include "tests/qtwindows/QtInstall.h"

#include "controls/EditQuill.h"
#include "tests/search/SearchWindowFixture.h"

#include "addin/KVManager.h"
#include "search/FormGSTSuche.h"

#include <QLineEdit>
#include <QWidget>

#include <algorithm>

namespace {

using qtwindows::FormNamed;

using QtWindowsTest = qtwindows::QtWindowsTest<searchtest::SearchWindowTest>;

TEST_F(QtWindowsTest, ToolBarFollowsTheHostAndAParcelSearchZoomsTheMap) {
    AddWarehouse("Kataster");
    QWidget host;
    host.setGeometry(100, 50, 800, 600);
    host.show();
    auto manager = ole::Make<kv::TKVManager>();
    std::int16_t enabled = 0;
    // The host polls its add-ins when its window moves; the tool bar follows then.
    ui::qt::SetHostMainWindow(&host, App->MainWindowHandle, [&] {
        App->Left = host.x();
        App->Top = host.y();
        manager->CanEnable(enabled);
    });
    App->Left = host.x();
    App->Top = host.y();
    ASSERT_EQ(manager->Initialize(static_cast<ole::IDispatch*>(App.Get()), nullptr), ole::S_OK);
    manager->CanEnable(enabled);
    ui::TForm* bar = FormNamed("frmManager");
    ASSERT_TRUE(bar);
    ui::qt::Sync();
    QWidget* barPeer = ui::qt::PeerOf(*bar);
    ASSERT_TRUE(barPeer);
    EXPECT_EQ(barPeer->parentWidget(), &host);
    EXPECT_TRUE(barPeer->windowFlags() & Qt::WindowStaysOnTopHint);
    // The tool bar sits at its offsets from the host window's corner.
    EXPECT_EQ(barPeer->pos(), QPoint(host.x() + 10, host.y() + 46));
    host.move(300, 200);
    EXPECT_EQ(barPeer->pos(), QPoint(310, 246));

    QString typed;
    size_t highlights = 0;
    sim::Rect zoom;
    User.OnModal("frmGSTSuche", [&](ui::Actor& a) {
        auto& form = static_cast<kv::TfrmGSTSuche&>(a.Form());
        a.Choose("cbKGNummern", "72101");
        a.Type("edQueryGST", "123*");
        typed = qobject_cast<QLineEdit*>(ui::qt::PeerOf(*form.edQueryGST))->text();
        a.Click("btSucheGST");
        highlights = View().Highlights.size();
        zoom = View().ZoomRect;
        a.Click("btOptionen");
        a.Click("btClose");
    });
    User.OnModal("frmGSTSucheEinst", [&](ui::Actor& a) {
        a.Choose("cbGST_GB", "EZ");
        a.Click("BitBtn1");
    });
    ui::Act(*bar).Click("btGSTSuche");
    EXPECT_EQ(typed, "123*");
    // Both parcels of the pattern were highlighted and the map showed exactly their box
    // while the window was open.
    EXPECT_EQ(highlights, 2u) << User.LogText();
    EXPECT_EQ(Box(zoom), "1000 5000 2020 6020");

    // The search window stores its settings when it goes with the tool bar.
    EXPECT_EQ(manager->Terminate(), ole::S_OK);
    EXPECT_EQ(Setting("DEFAULT_GST_GB"), "EZ");
    EXPECT_EQ(Setting("DEFAULT_KG"), "DKM_KAT_GEM");
    EXPECT_TRUE(User.Problems().empty()) << User.LogText();
}

} // namespace
