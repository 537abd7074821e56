/*
 * Builds the floating tool bar that sits over the host window and wires its two buttons. The
 * constructor creates both speed buttons in code, gives them glyphs drawn from character rows, and
 * attaches the click, create and destroy handlers. CreateParams makes the window topmost and, when
 * the owner is a TGMFormOwner, takes the window parent from it. The legend button runs the symbol
 * path updater once per click. The search button creates the search window on first use, keeps it
 * in FfrmGSTSuche and shows it modally on every click.
 */
#include "addin/FormManager.h"

#include "host/HostIds.h"
#include "platform/base/ScopeGuard.h"
#include "platform/ui/Dialogs.h"
#include "search/FormGSTSuche.h"
#include "services/UpdateSymbolPath.h"

namespace kv {

namespace {

// Legend button: three legend rows (a swatch and a text line each), 16 by 15.
ui::TBitmap LegendeGlyph() {
    // Each character picks its colour from the table after the rows, so every row must be 16
    // characters and there are 15 rows.
    return ui::TBitmap::FromRows(
        {
            "................",
            ".rrr............",
            ".rrr.kkkkkkkkk..",
            ".rrr............",
            "................",
            ".ggg............",
            ".ggg.kkkkkkk....",
            ".ggg............",
            "................",
            ".bbb............",
            ".bbb.kkkkkkkkkk.",
            ".bbb............",
            "................",
            "................",
            "................",
        },
        {{'.', ui::clFuchsia},
         {'r', ui::clRed},
         {'g', ui::clGreen},
         {'b', ui::clBlue},
         {'k', ui::clBlack}});
}

// Search button: a parcel under a magnifier, normal and disabled side by side (32 by 16).
ui::TBitmap GSTSucheGlyph() {
    const std::vector<std::string> normal = {
        "................", ".yyyyyyy........", ".y.....y........", ".y..kkkk........",
        ".y.k....k.......", ".yk......k......", ".yk......k......", ".yk......k......",
        ".yyk....k.......", "....kkkkkk......", "........kkk.....", ".........kkk....",
        "..........kkk...", "...........kkk..", "............kk..", "................",
    };
    // Each row gets a copy appended in which every non-background pixel turns gray, so a 16-wide
    // row becomes 32: normal left, disabled right, matching NumGlyphs = 2.
    std::vector<std::string> rows;
    for (const std::string& row : normal) {
        std::string disabled = row;
        for (char& c : disabled)
            if (c != '.') c = 'g';
        rows.push_back(row + disabled);
    }
    return ui::TBitmap::FromRows(
        rows, {{'.', ui::clFuchsia}, {'y', ui::clOlive}, {'k', ui::clBlack}, {'g', ui::clGray}});
}

ui::TSpeedButton* MakeToolButton(ui::TForm* form, const char* name, int left) {
    auto* b = new ui::TSpeedButton(form);
    b->SetName(name);
    b->SetParent(form);
    // Every button sits at top 0 and is 23 by 22, filling the client height of 22.
    b->SetBounds(left, 0, 23, 22);
    return b;
}

} // namespace

void RunSymbolPathUpdater(const TGMApplication& app) {
    // Freed also when Execute fails; the caller shows the error.
    ui::Ptr<TUpdateSymbolPath> updater = ui::Make<TUpdateSymbolPath>(nullptr);
    updater->SetGeoMedia(app);
    updater->Execute();
}

TfrmManager::TfrmManager(ui::TComponent* AOwner) : ui::TForm(AOwner) {
    SetName("frmManager");
    BorderIcons = 0;
    BorderStyle = ui::TFormBorderStyle::bsNone;
    SetBorderWidth(2);
    SetClientHeight(22);
    SetColor(ui::clBtnFace);

    btLegende = MakeToolButton(this, "btLegende", 0);
    btLegende->Glyph = LegendeGlyph();
    btLegende->OnClick = ui::Handler(this, &TfrmManager::btLegendeClick);

    btGSTSuche = MakeToolButton(this, "btGSTSuche", 26);
    btGSTSuche->Glyph = GSTSucheGlyph();
    btGSTSuche->NumGlyphs = 2;
    btGSTSuche->OnClick = ui::Handler(this, &TfrmManager::btGSTSucheClick);

    OnCreate = ui::Handler(this, &TfrmManager::FormCreate);
    OnDestroy = ui::Handler(this, &TfrmManager::FormDestroy);
}

void TfrmManager::CreateParams(ui::TCreateParams& params) {
    ui::TForm::CreateParams(params);
    // The topmost style keeps the tool bar above other windows.
    params.ExStyle |= ui::WS_EX_TOPMOST;
    // Parented to the host's main window, whose handle the owner carries.
    if (auto* owner = dynamic_cast<TGMFormOwner*>(Owner()))
        params.WndParent = owner->ParentWindowHdl();
}

void TfrmManager::FormCreate(ui::TObject*) {
    // Width ends 5 pixels past the last button's right edge: 26 + 23 + 5 = 54.
    SetWidth(btGSTSuche->Left() + btGSTSuche->Width() + 5);
}

void TfrmManager::FormDestroy(ui::TObject*) {
    // The search window stores its settings when it goes.
    FfrmGSTSuche.reset();
    FGeoMedia.Reset();
}

void TfrmManager::btLegendeClick(ui::TObject*) {
    // Brings the tool bar to the front once the updater returns, also when it throws.
    ScopeExit front([this] { BringToFront(); });
    RunSymbolPathUpdater(FGeoMedia);
}

void TfrmManager::btGSTSucheClick(ui::TObject*) {
    RunInModalBracket(FGeoMedia, [&] {
        if (!FfrmGSTSuche) {
            // Kept only once it is whole, so a failed first opening is tried afresh next time.
            ole::Dispatch app(FGeoMedia);
            ui::Ptr<TfrmGSTSuche> form = ui::Make<TfrmGSTSuche>(nullptr);
            form->SetGeoMedia(FGeoMedia);
            // Places the search window at the host's left edge and 80 pixels below its top, e.g.
            // host top 100 gives 180.
            form->SetLeft(app.Get(host::AppDispId::Left).ToInt());
            form->SetTop(app.Get(host::AppDispId::Top).ToInt() + 80);
            FfrmGSTSuche = std::move(form);
        }
        // The same form is reused on each click, so what it holds stays between openings.
        FfrmGSTSuche->ShowModal();
    });
}

} // namespace kv
