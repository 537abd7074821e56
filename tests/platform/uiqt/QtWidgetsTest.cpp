// What the Qt backend adds to the model: a person's real keys and clicks arrive as the
// controls' events, glyphs are see-through, the clipboard is the system's (in columns for
// spreadsheets), message boxes are real and answered by a click, captions are not cut,
// and a window can be pictured.
#include "QtFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <unistd.h>

using namespace ui;

namespace {

// The backend is declared first and the form last, so the form is destroyed first, while the user
// and the Qt backend are still installed.
class QtWidgetsTest : public testing::Test {
protected:
    uiqt::BackendScope backend{uiqt::Kind::Qt};
    ScriptedUser user;
    UserScope scope{user};
    std::vector<std::string> log;
    Ptr<TForm> form = Make<TForm>(nullptr);

    template <class T> T* Add(const char* name, int left, int top, int width = 0, int height = 0) {
        return Place<T>(form.get(), name, left, top, width, height);
    }
    // qobject_cast gives null if the peer is not a W.
    template <class W> W* Peer(const TControl* c) { return qobject_cast<W*>(ui::qt::PeerOf(*c)); }
};

TEST_F(QtWidgetsTest, PersonTypesAndClicksThroughTheRealWidgets) {
    auto* ed = Add<TEdit>("edNummer", 10, 10);
    auto* ed2 = Add<TEdit>("edZweit", 10, 40);
    auto* bt = Add<TButton>("btSuche", 10, 70);
    ed->OnKeyPress = [&](TObject*, char32_t& key) {
        if (key >= '0' && key <= '9') {
            key = 0;
            Beep();
        }
    };
    ed->OnChange = [&](TObject*) { log.push_back("change " + ed->Text()); };
    bt->OnClick = [&](TObject*) { log.push_back("click"); };
    form->Show();
    // The backend is synced after Show so the QTest events below go to the widgets of the shown
    // form.
    ui::qt::Sync();

    // The real key "1" reaches OnKeyPress and is dropped, so the model and the widget both read
    // "ab" and one beep is counted. The backspace then leaves "a".
    QTest::keyClicks(Peer<QLineEdit>(ed), "ab1");
    EXPECT_EQ(ed->Text(), "ab");
    EXPECT_EQ(Peer<QLineEdit>(ed)->text(), "ab");
    EXPECT_EQ(user.Beeps(), 1);
    QTest::keyClick(Peer<QLineEdit>(ed), Qt::Key_Backspace);
    EXPECT_EQ(ed->Text(), "a");
    QTest::mouseClick(Peer<QPushButton>(bt), Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"change a", "change ab", "change a", "click"}));
    // The real click moved the focus to the button, as a person's click does.
    EXPECT_EQ(form->ActiveControl(), bt);

    // An exit check that keeps the focus swallows the person's click, as on the platform.
    ed2->OnExit = [&](TObject*) { ed2->SetFocus(); };
    // This click moves the focus from the button to ed2, which has just been given its exit
    // handler.
    QTest::mouseClick(Peer<QLineEdit>(ed2), Qt::LeftButton);
    EXPECT_EQ(form->ActiveControl(), ed2);
    log.clear();
    // Leaving ed2 for the button runs its exit handler, which takes the focus back, so the click
    // handler never runs and `log` stays empty.
    QTest::mouseClick(Peer<QPushButton>(bt), Qt::LeftButton);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(form->ActiveControl(), ed2);
    EXPECT_EQ(Peer<QLineEdit>(ed2)->window()->focusWidget(), Peer<QLineEdit>(ed2));
}

TEST_F(QtWidgetsTest, GlyphsHonourTheirTransparentColour) {
    auto* sb = Add<TSpeedButton>("btLegende", 0, 0);
    // A magenta background (the bottom-left pixel) around a black dot.
    sb->Glyph = TBitmap::FromRows({"...", ".k.", "..."}, {{'.', clFuchsia}, {'k', clBlack}});
    form->Show();
    ui::qt::Sync();
    // Each pixel in the 3×3 picture is read. The top-left pixel is a background ('.') pixel, so it
    // must be fully transparent, while the black centre stays black.
    const QImage img = Peer<QToolButton>(sb)->icon().pixmap(3, 3).toImage();
    ASSERT_EQ(img.size(), QSize(3, 3));
    EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0);
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::black));
}

TEST_F(QtWidgetsTest, ClipboardIsTheSystemsAndHoldsColumns) {
    // The text is tab-separated with CRLF line ends. The check below shows the same data also
    // offered as an HTML table row.
    Clipboard().SetAsText("Widmung\tFläche\r\nBauland\t1.234,5\r\n");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->text(), QString::fromUtf8("Widmung\tFläche\r\nBauland\t1.234,5\r\n"));
    EXPECT_TRUE(data->html().contains("<tr><td>Bauland</td><td>1.234,5</td></tr>"));
    // What another program puts there is what the toolkit reads.
    QGuiApplication::clipboard()->setText("4711/2");
    EXPECT_EQ(Clipboard().AsText(), "4711/2");
}

// Notes every message box the screen shows.
class BoxWatcher : public QObject {
public:
    std::vector<QString> Shown;
    QString DefaultButton;

protected:
    // Returning false lets every event go on to its object; the filter only watches.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(o)) {
                Shown.push_back(box->text());
                if (box->defaultButton()) DefaultButton = box->defaultButton()->text();
            }
        return false;
    }
};

TEST_F(QtWidgetsTest, MessageBoxIsShownAndAnsweredByAClick) {
    BoxWatcher watcher;
    // A filter on the application sees the show events of every object, including the message box.
    qApp->installEventFilter(&watcher);
    // The scripted answer is given before the box opens. The watcher shows that a real box
    // appeared, with "&Ja" as its default button.
    user.Answer(mrNo);
    EXPECT_EQ(MessageDlg("Einstellungen speichern?", TMsgDlgType::mtConfirmation, mbYesNo), mrNo);
    qApp->removeEventFilter(&watcher);
    EXPECT_EQ(watcher.Shown, std::vector<QString>{"Einstellungen speichern?"});
    EXPECT_EQ(watcher.DefaultButton, "&Ja");
    ASSERT_EQ(user.Messages().size(), 1u);
    EXPECT_EQ(user.Messages()[0].Result, mrNo);
}

TEST_F(QtWidgetsTest, CaptionsAndCellsAreNotCut) {
    auto* lb = Add<TLabel>("lbGST", 10, 10);
    lb->SetCaption("GST Nummer:");
    auto* grid = Add<TStringGrid>("sgWidmung", 10, 40, 300, 120);
    grid->SetColCount(2);
    grid->SetRowCount(2);
    // A column far narrower than the text: the check below expects the backend to widen it to at
    // least the text's width.
    grid->SetColWidths(1, 40);
    grid->SetCells(1, 1, "Bauland-Kerngebiet 15.03.2021");
    form->Show();
    ui::qt::Sync();
    auto* label = Peer<QLabel>(lb);
    EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
    auto* table = Peer<QTableWidget>(grid);
    EXPECT_GE(table->columnWidth(1),
              QFontMetrics(table->font()).horizontalAdvance(table->item(1, 1)->text()));
}

TEST_F(QtWidgetsTest, RealWindowIsPicturedAsPng) {
    form->SetName("frmBild");
    form->SetClientWidth(200);
    form->SetClientHeight(80);
    Add<TButton>("btOK", 10, 10)->SetCaption("OK");
    form->Show();
    // The process id in the file name keeps parallel runs from sharing the file.
    const auto path =
        std::filesystem::temp_directory_path() / ("kvgrab-" + std::to_string(::getpid()) + ".png");
    Act(*form).Snapshot(path.string());
    QImage img(QString::fromStdString(path.string()));
    // The picture is expected to be exactly the client size set above, 200×80.
    EXPECT_EQ(img.size(), QSize(200, 80));
    std::filesystem::remove(path);
}

} // namespace

#include "controls/ColorButton.h"

namespace {

TEST_F(QtWidgetsTest, ColourButtonIsDrawnByItsOwnPaintOnTheRealButton) {
    auto* cb = Place<kv::TColorButton>(form.get(), "btFarbe", 10, 10, 60, 25);
    cb->SetColor(clRed);
    form->Show();
    ui::qt::Sync();
    const QImage img = ui::qt::PeerOf(*cb)->grab().toImage();
    const TRect swatch = cb->SwatchRect();
    // The colour is sampled at the centre of the swatch, with the centre taken as the midpoint of
    // its edges.
    EXPECT_EQ(img.pixelColor((swatch.Left + swatch.Right) / 2, (swatch.Top + swatch.Bottom) / 2),
              QColor(Qt::red));
    // A click picks the colour with the dialog, answered by the script.
    user.ChooseColor(clBlue);
    Act(*form).Click("btFarbe");
    EXPECT_EQ(cb->Color(), clBlue);
}

} // namespace
