// The file and colour dialogs on the Qt backend: the person at the screen gets the real
// QFileDialog and QColorDialog, preset from the toolkit's dialog and read back into it; a
// scripted user keeps answering through its script, with no real dialog shown.
#include "tests/platform/uiqt/QtFixture.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Runs `answer` on the first modal widget of type T once it shows (from the event loop, so
// inside the dialog's own); `shown` says whether one did.
template <class T> void WhenModal(std::function<void(T&)> answer, bool& shown) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, answer, &shown] {
        if (auto* d = qobject_cast<T*>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            shown = true;
            answer(*d);
        }
    });
    timer->start();
    // Nobody answers a dialog that never shows: the timer goes with the test.
    QTimer::singleShot(10000, timer, [timer] { timer->deleteLater(); });
}

class ScreenDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() / ("kv-dialogs-" + std::to_string(::getpid()));
        fs::create_directories(Dir);
        std::ofstream(Dir / "plan.gws") << "{}";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(Dir, ec);
    }
    uiqt::BackendScope Backend{uiqt::Kind::Qt}; // the person at the screen is the user
    fs::path Dir;
};

TEST_F(ScreenDialogsTest, TheFileDialogIsTheRealOneWithTheFiltersAndTheChoiceReadBack) {
    ui::TOpenDialog d(nullptr);
    d.Title = "GeoWorkspace öffnen";
    d.Filter = "GeoWorkspace|*.gws|Alle Dateien|*.*;*";
    d.FilterIndex = 2;
    d.InitialDir = Dir.string();
    d.Options |= ui::ofFileMustExist;
    bool shown = false;
    QStringList filters;
    QString title, selected;
    WhenModal<QFileDialog>(
        [&](QFileDialog& f) {
            filters = f.nameFilters();
            selected = f.selectedNameFilter();
            title = f.windowTitle();
            f.selectNameFilter(filters.value(0));
            f.selectFile(QString::fromStdString((Dir / "plan.gws").string()));
            static_cast<QDialog&>(f).accept(); // as the Open button does
        },
        shown);
    ASSERT_TRUE(d.Execute());
    EXPECT_TRUE(shown);
    EXPECT_EQ(title, "GeoWorkspace öffnen");
    EXPECT_EQ(filters, (QStringList{"GeoWorkspace (*.gws)", "Alle Dateien (*.* *)"}));
    EXPECT_EQ(selected, "Alle Dateien (*.* *)");
    EXPECT_EQ(d.FileName, (Dir / "plan.gws").string());
    EXPECT_EQ(d.FilterIndex, 1);

    // Cancelled: false, and the dialog's file name stays.
    WhenModal<QFileDialog>([](QFileDialog& f) { f.reject(); }, shown);
    EXPECT_FALSE(d.Execute());
    EXPECT_EQ(d.FileName, (Dir / "plan.gws").string());
}

TEST_F(ScreenDialogsTest, TheColourDialogIsTheRealOnePresetWithTheColour) {
    ui::TColorDialog d(nullptr);
    d.Color = 0x0000FF; // red, as the host stores colours (0x00BBGGRR)
    bool shown = false;
    QColor preset;
    WhenModal<QColorDialog>(
        [&](QColorDialog& c) {
            preset = c.currentColor();
            c.setCurrentColor(QColor(10, 20, 200));
            static_cast<QDialog&>(c).accept();
        },
        shown);
    ASSERT_TRUE(d.Execute());
    EXPECT_TRUE(shown);
    EXPECT_EQ(preset, QColor(255, 0, 0));
    EXPECT_EQ(d.Color, static_cast<ui::TColor>(10 | 20 << 8 | 200 << 16));
}

TEST_F(ScreenDialogsTest, AScriptedUserAnswersWithoutARealDialog) {
    ui::ScriptedUser user;
    ui::UserScope scope(user);
    user.OnFileDialog([](ui::TOpenDialog& d) {
        d.FileName = "/daten/plan.gws";
        return true;
    });
    user.OnColorDialog([](ui::TColorDialog& d) {
        d.Color = 0x00FF00;
        return true;
    });
    bool shown = false;
    WhenModal<QDialog>([](QDialog& d) { d.reject(); }, shown);
    ui::TOpenDialog file(nullptr);
    ui::TColorDialog colour(nullptr);
    EXPECT_TRUE(file.Execute());
    EXPECT_TRUE(colour.Execute());
    QApplication::processEvents();
    EXPECT_FALSE(shown);
    EXPECT_EQ(file.FileName, "/daten/plan.gws");
    EXPECT_EQ(colour.Color, 0x00FF00);
}

} // namespace
