// The application's members by dispatch id, and the GeoWorkspace's windows.
#include "tests/simhost/HostFixture.h"

#include "host/HostIds.h"

using namespace simtest;
namespace id = host::AppDispId;

// Every member here is addressed by its numeric dispatch id from host::AppDispId, not by name; the
// typed interface check confirms the object also answers as DGMApplication.
TEST_F(HostFixture, ApplicationAnswersByDispatchId) {
    ole::Dispatch app = AppDisp();
    EXPECT_TRUE(ole::Dispatch(app).TryAs<host::DGMApplication>());
    // Fields set on the implementation are read back through dispatch, and a put through dispatch
    // lands in the field; negative coordinates pass unchanged.
    App->Left = -20;
    App->Top = 300;
    EXPECT_EQ(app.Get(id::Left).ToInt(), -20);
    EXPECT_EQ(app.Get(id::Top).ToInt(), 300);
    app.Put(id::Left, 15); // tests move the main window
    EXPECT_EQ(App->Left, 15);
    EXPECT_NE(app.Get(id::hWnd).ToInt(), 0);
    App->Version = "05.00.22";
    EXPECT_EQ(app.Get(id::Version).ToText(), "05.00.22");
    // "Gemeinde" is the document name the fixture gives the GeoWorkspace.
    EXPECT_EQ(ole::Dispatch(app.Get(id::Document)).Get(host::DocDispId::Name).ToText(), "Gemeinde");

    // BeginModal and EndModal count a nesting depth; ending at depth zero throws instead of going
    // negative.
    app.Call(id::BeginModal);
    EXPECT_EQ(App->ModalDepth, 1);
    app.Call(id::EndModal);
    EXPECT_EQ(App->ModalDepth, 0);
    EXPECT_THROW(app.Call(id::EndModal), ole::ComError); // unbalanced bracket is a fault
    app.Call(id::BusyNotify);
    EXPECT_EQ(App->BusyCalls, 1);
    app.Call(id::SetStatusText, "loading DKM_GST", 1);
    EXPECT_EQ(App->StatusText, "loading DKM_GST");
    app.Call(id::Quit);
    EXPECT_TRUE(App->QuitCalled);
}

// The fixture's only window, "Karte 1", is active at first, and its MapView's Dispatch property
// must return that same view object.
TEST_F(HostFixture, ActiveWindowIsMapDataOrNone) {
    ole::Dispatch app = AppDisp();
    ole::Dispatch w = app.Get(id::ActiveWindow);
    EXPECT_EQ(w.Get("Type").ToText(), "MapWindow");
    EXPECT_EQ(w.Get(host::WindowDispId::Caption).ToText(), "Karte 1");
    ole::Dispatch view = w.Get("MapView");
    EXPECT_TRUE(ole::SameObject(view.Get("Dispatch").ToDispatch().Get(), view.Object().Get()));

    auto data = App->Document->AddDataWindow("Tabelle");
    ole::Dispatch doc = app.Get(id::Document);
    // Making the data window active goes through a by-reference put on the document.
    doc.PutRef("ActiveWindow", static_cast<ole::IDispatch*>(data.Get()));
    w = app.Get(id::ActiveWindow);
    EXPECT_EQ(w.Get("Type").ToText(), "DataWindow");
    EXPECT_TRUE(w.Get("MapView").IsNothing());

    ole::Dispatch windows = doc.Get(host::DocDispId::Windows);
    EXPECT_EQ(windows.Get(host::CollectionDispId::Count).ToInt(), 2);
    // Item is one-based: index 2 is the data window added second.
    EXPECT_EQ(ole::Dispatch(windows.Get(host::CollectionDispId::Item, 2)).Get("Caption").ToText(),
              "Tabelle");

    // ActiveWindow reads as Nothing both when the document has no active window and when there is
    // no document at all.
    App->Document->ActiveWindow.Reset();
    EXPECT_TRUE(app.Get(id::ActiveWindow).IsNothing());
    App->Document.Reset();
    EXPECT_TRUE(app.Get(id::ActiveWindow).IsNothing());
}

TEST_F(HostFixture, CreateServiceKnowsTheHostClassesOnly) {
    for (const char* progId :
         {host::ProgId::MetadataService, host::ProgId::TableProperty, host::ProgId::FieldProperty,
          host::ProgId::GeometryStorageService, host::ProgId::GeometryEditService,
          host::ProgId::CSSTransformPipe, host::ProgId::HighlightLinearStyle,
          host::ProgId::HighlightAreaStyle, host::ProgId::HighlightAnyStyle,
          host::ProgId::PolygonGeometry, host::ProgId::Point})
        EXPECT_TRUE(Create(progId)) << progId;
    try {
        Create("GeoMedia.NoSuchThing");
        FAIL() << "an unknown ProgID must fail";
    } catch (const ole::ComError& e) {
        EXPECT_EQ(e.Code(), ole::REGDB_E_CLASSNOTREG);
        EXPECT_NE(e.Text().find("GeoMedia.NoSuchThing"), std::string::npos);
    }
}

TEST_F(HostFixture, OpeningAFileWithoutFileLayerFailsClearly) {
    // Clears the loader, so opening a workspace file has nothing to read it with and must throw.
    sim::SetGeoWorkspaceLoader(nullptr);
    EXPECT_THROW(AppDisp().Call(id::OpenGeoWorkspace, "/tmp/x.gws", false), ole::ComError);
}
