// The new legend entry window: which feature class it suggests for a source
// title, the title it suggests, when OK may be pressed, and what it keeps.
#include "LegendFixture.h"

#include <gtest/gtest.h>

using namespace legendtest;

namespace {

using Strings = std::vector<std::string>;

class LMFormNeuTest : public LegendFixture {
protected:
    void SetUp() override {
        LegendFixture::SetUp();
        // Owner-prefixed and lower-case feature classes beside the plain ones.
        AddWarehouse(
            "Server",
            {.Widmung = false, .Adressen = false, .Metadaten = false, .ParcelPrefix = "GIS."});
        Neu = ui::Make<kv::TfrmLMNeu>(nullptr);
        Neu->FGeoMedia = GeoMedia();
        Neu->SetGeometryTypes(39);
    }
    void TearDown() override {
        Neu.reset();
        LegendFixture::TearDown();
    }
    // Shows the window for a source entry; `script` acts on it.
    ui::TModalResult Show(const std::string& title, const std::string& featureName, bool withField,
                          const std::string& fieldName, ui::ScriptedUser::Script script) {
        Neu->FTitleQ = title;
        Neu->FFeatureNameQ = featureName;
        Neu->FFieldNameQ = fieldName;
        Neu->SetFieldVisible(withField);
        User.OnModal("frmLMNeu", std::move(script));
        return Neu->ShowModal();
    }
    ui::Ptr<kv::TfrmLMNeu> Neu;
};

TEST_F(LMFormNeuTest, OwnerPrefixedNamesMatchEitherWayAndCaseCounts) {
    const struct {
        const char* Connection;
        const char* Wanted;
        const char* Chosen;
    } cases[] = {
        {"Kataster", "DKM_GST", "DKM_GST"},   {"Kataster", "GIS.DKM_GST", "DKM_GST"},
        {"Server", "DKM_GST", "GIS.DKM_GST"}, {"Server", "X.DKM_GST", "GIS.DKM_GST"},
        {"Kataster", "dkm_gst", ""},          {"Kataster", "Parzellen", ""},
    };
    for (const auto& c : cases) {
        Show(std::string(c.Wanted) + " by KG", c.Wanted, false, "", [&](ui::Actor& a) {
            a.Choose("cbConnection", c.Connection);
            EXPECT_EQ(Neu->cbFeature->Text(), c.Chosen) << c.Wanted;
            const bool found = *c.Chosen != '\0';
            EXPECT_EQ(Neu->edTitle->Text(), found ? std::string(c.Chosen) + " by KG" : "")
                << c.Wanted;
            EXPECT_EQ(Neu->btOK->Enabled(), found) << c.Wanted;
            a.Click("BitBtn2");
        });
    }
    EXPECT_EQ(User.Pending(), 0);
}

TEST_F(LMFormNeuTest, TitleSuggestionAndOkFollowTheChoices) {
    ui::TModalResult result = Show("DKM_GST by KG", "DKM_GST", false, "", [&](ui::Actor& a) {
        EXPECT_EQ(Items(Neu->cbConnection->Items()), (Strings{"Kataster", "Server", "Queries"}));
        EXPECT_EQ(Neu->cbConnection->Text(), "Kataster");
        EXPECT_EQ(Neu->edTitleQ->Text(), "DKM_GST by KG");
        EXPECT_FALSE(Neu->edTitleQ->Enabled());
        // Areal, linear, point and text feature classes; no attribute tables.
        EXPECT_EQ(Items(Neu->cbFeature->Items()),
                  (Strings{"DKM_GST", "DKM_KAT_GEM", "GWR_ADRESSEN", "WIDMUNG"}));
        EXPECT_EQ(Neu->edTitle->Text(), "DKM_GST by KG");
        EXPECT_EQ(Neu->cbField->Text(), "");
        EXPECT_TRUE(Neu->btOK->Enabled());

        a.Choose("cbFeature", "WIDMUNG");
        EXPECT_EQ(Neu->edTitle->Text(), "WIDMUNG by KG");
        a.Enter("edTitle");
        a.Key("edTitle", U'\b');
        EXPECT_FALSE(Neu->btOK->Enabled());
        a.Type("edTitle", "Widmungen");
        EXPECT_TRUE(Neu->btOK->Enabled());
        a.Enter("cbFeature");
        a.Key("cbFeature", U'\b');
        EXPECT_EQ(Neu->edTitle->Text(), "");
        EXPECT_FALSE(Neu->btOK->Enabled());
        a.Choose("cbConnection", "Server");
        a.Choose("cbFeature", "GIS.DKM_GST");
        a.Click("btOK");
    });
    EXPECT_EQ(result, ui::mrOk);
    EXPECT_EQ(Neu->edTitle->Text(), "GIS.DKM_GST by KG");

    // The connection of the last entry is offered again; an empty feature-class part
    // of the title leaves the title as it is.
    result = Show(" by KG", "", false, "", [&](ui::Actor& a) {
        EXPECT_EQ(Neu->cbConnection->Text(), "Server");
        EXPECT_EQ(Neu->cbFeature->Text(), "");
        a.Choose("cbFeature", "GIS.DKM_GST");
        EXPECT_EQ(Neu->edTitle->Text(), " by KG");
        a.Click("BitBtn2");
    });
    EXPECT_EQ(result, ui::mrAbort);
}

TEST_F(LMFormNeuTest, AShownAttributeFieldIsRequired) {
    Show("WIDMUNG by Fläche", "WIDMUNG", true, "flaeche", [&](ui::Actor& a) {
        EXPECT_TRUE(Neu->stField->Visible());
        EXPECT_EQ(Neu->cbField->Text(), "FLAECHE"); // found without regard to case
        EXPECT_TRUE(Neu->btOK->Enabled());
        a.Type("cbField", "GIBTESNICHT");
        EXPECT_EQ(Neu->cbField->Text(), "");
        EXPECT_FALSE(Neu->btOK->Enabled());
        a.Choose("cbField", "KG");
        EXPECT_TRUE(Neu->btOK->Enabled());
        // A feature class without the field: the first field is preselected.
        a.Choose("cbFeature", "GWR_ADRESSEN");
        EXPECT_EQ(Neu->cbField->Text(), Neu->cbField->Items()[0]);
        EXPECT_TRUE(Neu->btOK->Enabled());
        a.Click("BitBtn2");
    });
    // A typed connection that names nothing: no feature classes, OK stays disabled.
    Show("WIDMUNG by Fläche", "WIDMUNG", true, "FLAECHE", [&](ui::Actor& a) {
        EXPECT_EQ(Neu->cbField->Items().Items().empty(), false);
        a.Type("cbConnection", "Nirgends");
        EXPECT_TRUE(Neu->cbFeature->Items().Items().empty());
        EXPECT_FALSE(Neu->btOK->Enabled());
        a.Click("BitBtn2");
    });
    EXPECT_TRUE(User.Messages().empty()) << User.LogText();
}

} // namespace
