// The Qt backend: one peer widget per control. The model stays the truth: properties are
// pushed to the peers (whenever the event loop falls idle and after every input), and the
// peers' native input (keys, clicks, picks) is handed to the controls' own input paths, so
// that the key filters, change events and focus checks run exactly as without a screen.
#include "platform/ui/qt/QtBackend.h"

#include "platform/base/Error.h"
#include "platform/ui/Backend.h"
#include "platform/ui/Ui.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace ui::qt {

namespace {

QString Q(const std::string& s) {
    // The byte count is passed explicitly, so a std::string with embedded zero bytes converts
    // whole.
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
std::string U(const QString& s) {
    return s.toUtf8().toStdString();
}
QColor ToQColor(TColor c) {
    const TColor rgb = ColorToRGB(c);
    // The value from ColorToRGB is read with red in the low byte, green in the next, blue in the
    // third.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// The toolkit's fonts are points at 96 dots per inch; the families of the home desktop
// fall back to the system's sans-serif.
QFont ToQFont(const TFont& f) {
    QFont q = QApplication::font();
    // Other family names are passed to Qt as they stand; these three keep the application's
    // default family.
    if (f.Name != "Tahoma" && f.Name != "MS Sans Serif" && f.Name != "Segoe UI")
        q.setFamily(Q(f.Name));
    // Converts points to pixels at 96 per inch, rounding to nearest (+36 is half of 72). Size 8
    // gives (768+36)/72 = 11 pixels; size 6 gives 8, raised to the floor of 9.
    q.setPixelSize(std::max(9, (f.Size * 96 + 36) / 72));
    q.setBold(f.Style & fsBold);
    q.setItalic(f.Style & fsItalic);
    q.setUnderline(f.Style & fsUnderline);
    q.setStrikeOut(f.Style & fsStrikeOut);
    return q;
}

// The layouts were made for a narrow font: a caption that would not fit its control is
// set a pixel smaller (down to 9 pixels), and only then may the control grow.
QFont FittingFont(const QFont& base, const QString& text, int room) {
    QFont f = base;
    QString plain = text;
    // Mnemonic ampersands take no room on screen, so they are left out of the measurement.
    plain.remove('&');
    // Shrinks one pixel at a time until the text fits or 9 pixels is reached; a text still too
    // wide stays at 9.
    while (f.pixelSize() > 9 && QFontMetrics(f).horizontalAdvance(plain) > room)
        f.setPixelSize(f.pixelSize() - 1);
    return f;
}

// A glyph as a pixmap: the transparent colour (the bottom-left pixel unless the bitmap
// names one, as the platform's glyphs do) becomes see-through.
QPixmap GlyphPixmap(const TBitmap& b, int part, int parts) {
    if (b.Empty()) return {};
    // A strip of parts glyphs side by side: a 32-pixel-wide bitmap with 2 glyphs gives 16-pixel
    // parts, and part 1 reads columns 16 to 31. parts below 1 counts as 1.
    const int w = b.Width / std::max(1, parts);
    const TColor clear = b.TransparentColor != clNone
                             ? b.TransparentColor
                             : b.Pixels[size_t(b.Height - 1) * size_t(b.Width)];
    QImage img(w, b.Height, QImage::Format_ARGB32);
    for (int y = 0; y < b.Height; ++y)
        for (int x = 0; x < w; ++x) {
            const TColor c = b.Pixels[size_t(y) * size_t(b.Width) + size_t(part * w + x)];
            // Both the transparent colour and clNone become fully transparent; every other pixel
            // is opaque.
            img.setPixel(x, y, c == clear || c == clNone ? qRgba(0, 0, 0, 0) : ToQColor(c).rgb());
        }
    return QPixmap::fromImage(img);
}

QIcon GlyphIcon(const TBitmap& b, int numGlyphs) {
    QIcon icon;
    if (b.Empty()) return icon;
    icon.addPixmap(GlyphPixmap(b, 0, numGlyphs), QIcon::Normal);
    // The second glyph, when there is one, is the disabled look; a single glyph leaves Qt to
    // derive that state.
    if (numGlyphs >= 2) icon.addPixmap(GlyphPixmap(b, 1, numGlyphs), QIcon::Disabled);
    return icon;
}

QRect ToQRect(const TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// Plays back what an owner-drawn control drew on its device context.
void PaintOps(QPainter& p, const std::vector<DrawOp>& ops, QWidget* w) {
    for (const DrawOp& op : ops) {
        const QRect r = ToQRect(op.Area);
        switch (op.What) {
        case DrawOp::Rectangle:
            p.setPen(ToQColor(op.Pen));
            p.setBrush(op.Fill == clNone ? QBrush(Qt::NoBrush) : QBrush(ToQColor(op.Fill)));
            // The one-pixel shrink keeps the outline inside the area, since a pen-drawn QRect
            // covers one pixel more than its width and height.
            p.drawRect(r.adjusted(0, 0, -1, -1));
            break;
        case DrawOp::FillRect:
            if (op.Fill != clNone) p.fillRect(r, ToQColor(op.Fill));
            break;
        case DrawOp::FrameRect:
            // A frame uses the fill colour when one is set, else the pen colour.
            p.setPen(ToQColor(op.Fill != clNone ? op.Fill : op.Pen));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            break;
        case DrawOp::ButtonFace: {
            QStyleOptionButton o;
            o.initFrom(w);
            o.rect = r;
            // The pushed flag draws the face sunken, else raised; dfcsInactive removes the enabled
            // state so the style greys it.
            o.state |= (op.Flags & dfcsPushed) ? QStyle::State_Sunken : QStyle::State_Raised;
            if (op.Flags & dfcsInactive) o.state &= ~QStyle::State_Enabled;
            w->style()->drawPrimitive(QStyle::PE_PanelButtonCommand, &o, &p, w);
            break;
        }
        case DrawOp::FocusRect:
            p.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            break;
        case DrawOp::Text: {
            p.setFont(ToQFont(op.Font));
            p.setPen((op.Flags & dtDisabled) ? QColor(0xa0, 0xa0, 0xa0) : ToQColor(op.Font.Color));
            // TextShowMnemonic makes an ampersand underline the next letter instead of being
            // drawn.
            int align = Qt::TextShowMnemonic;
            align |= (op.Flags & dtCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
            align |= (op.Flags & dtVCenter) ? Qt::AlignVCenter : Qt::AlignTop;
            p.drawText(r, align, Q(op.Caption));
            break;
        }
        }
    }
}

// Push button peer; an owner-drawn button paints what its control draws.
class ButtonPeer : public QPushButton {
public:
    using QPushButton::QPushButton;
    // Null when the control is gone (ComponentDestroyed clears it), and then the peer paints as a
    // plain Qt button.
    TButton* Model = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override {
        if (!Model || !Model->OwnerDrawn()) return QPushButton::paintEvent(e);
        // Repaint has the control draw again, so the recorded drawing matches its state before it
        // is played back.
        Model->Repaint();
        QPainter p(this);
        PaintOps(p, Model->Drawing(), this);
    }
};

class FormPeer;

// The person at the screen: modal forms run until the person ends them, message boxes and
// dialogs are the window system's.
class ScreenUser : public User {
public:
    void RunModal(TForm& form) override;
    TModalResult AnswerMessage(const MessageBoxInfo& box) override;
    bool AnswerOpenDialog(TOpenDialog& dialog) override;
    bool AnswerColorDialog(TColorDialog& dialog) override;
    // The person at the screen keeps no log; Records returns false, so the toolkit does not even
    // build entries.
    void Record(LogEntry) override {}
    bool Records(LogKind) const override { return false; }
};

class QtBackend final : public QObject, public Backend {
public:
    QtBackend();
    ~QtBackend() override;

    void FormShown(TForm& form) override;
    void FormHidden(TForm& form) override;
    void ComponentDestroyed(TComponent* component) override;
    void RunModal(TForm& form, User& user) override;
    bool Send(const UserInput& input) override;
    TModalResult ShowMessageBox(const MessageBoxInfo& box, User& user) override;
    bool ExecuteOpenDialog(TOpenDialog& dialog, User& user) override;
    bool ExecuteColorDialog(TColorDialog& dialog, User& user) override;
    void Beep() override { QApplication::beep(); }
    void CursorChanged(TCursor cursor) override;
    void ClipboardChanged(const std::string& text) override;
    bool ClipboardText(std::string& text) override;
    bool Grab(TForm& form, const std::string& pngPath) override;

    void SyncAll();
    void RunModalLoop(TForm& form, const std::function<void()>& script);
    // Null for a component that has no peer yet or whose peer was destroyed.
    QWidget* Peer(const TComponent* c) const {
        auto it = FPeers.find(c);
        return it == FPeers.end() ? nullptr : it->second;
    }
    // Maps any watched object to its control: the main peer and its helpers, such as a combo box's
    // line edit, a list or grid viewport, and a page control's tab bar.
    TControl* Model(const QObject* o) const {
        auto it = FModels.find(o);
        return it == FModels.end() ? nullptr : it->second;
    }
    // Input from the person (not from a script's Send) moves the model's focus first.
    bool Sending() const { return FSending > 0; }
    bool Syncing() const { return FSyncing > 0; }
    void FormKey(TForm& form, int key);
    void SetHost(QWidget* w, HWND handle, std::function<void()> moved);
    ScreenUser Person;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Session {
        TForm* Form;
        QEventLoop* Loop;
    };
    QWidget* Create(TControl& c, QWidget* parent);
    void Register(QWidget* peer, TControl& c);
    void Watch(QObject* o, TControl& c);
    void SyncForm(TForm& f);
    void SyncChildren(TWinControl& parent, QWidget* peer);
    void Push(TControl& c, QWidget* w);
    void PushForm(TForm& f, QWidget* w);
    QWidget* WindowParent(TForm& f) const;
    void ReadCaret(TControl& c);
    bool KeyInto(TControl& c, QKeyEvent* k);
    void CheckSessions();
    void Click(QWidget* target, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier,
               bool twice = false);

    std::unordered_map<const TComponent*, QWidget*> FPeers;
    std::unordered_map<const QObject*, TControl*> FModels;
    std::vector<Session> FSessions;
    // Counters rather than flags, so nested syncs and sends each undo only their own step; Syncing
    // makes the peers' signals and the event filter ignore changes the backend makes itself.
    int FSending = 0, FSyncing = 0;
    bool FWaitCursor = false;
    // Set by a double-click event so that the release after it does not count as a further click.
    bool FSkipRelease = false;
    QPointer<QWidget> FHost;
    HWND FHostHandle = 0;
    std::function<void()> FHostMoved;
    QMetaObject::Connection FIdle;
};

// The one installed backend; the free functions below and the peers check it before using it.
QtBackend* gQt = nullptr;

class FormPeer : public QWidget {
public:
    FormPeer(TForm& form, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags), Model(&form) {}
    TForm* Model;

protected:
    void closeEvent(QCloseEvent* e) override {
        // The close box asks the form; it hides itself (or not) through the model.
        e->ignore();
        // Skipped while the backend is syncing, and after the control is gone (Model is then
        // null).
        if (Model && gQt && !gQt->Syncing()) {
            TForm* f = Model;
            Deliver([f] { f->Close(); });
            gQt->SyncAll();
        }
    }
    bool focusNextPrevChild(bool next) override {
        if (Model && gQt) {
            // Tab and Backtab move the model's focus; returning true stops Qt's own focus move,
            // and SyncAll then puts Qt's focus where the model's is.
            Model->SelectNext(next);
            gQt->SyncAll();
        }
        return true;
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (Model && gQt &&
            (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter ||
             e->key() == Qt::Key_Escape)) {
            // These keys, when they reach the window itself, press the form's buttons just as in a
            // control.
            gQt->FormKey(*Model, e->key());
            return;
        }
        QWidget::keyPressEvent(e);
    }
    void moveEvent(QMoveEvent* e) override {
        QWidget::moveEvent(e);
        Follow();
    }
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        Follow();
    }

private:
    // The person moved or sized the window: the model follows.
    void Follow() {
        // Ignored while syncing, so the backend's own move and resize of the peer do not feed back
        // into the model, and ignored while hidden.
        if (!Model || !gQt || gQt->Syncing() || !isVisible()) return;
        // The peer is sized to the client area, so the change in client size is added to the
        // model's outer size. A client width 400 in a Width of 416, resized to 420, gives dw = 20
        // and a Width of 436.
        const int dw = width() - Model->ClientWidth(), dh = height() - Model->ClientHeight();
        Model->SetBounds(x(), y(), Model->Width() + dw, Model->Height() + dh);
    }
};

// --- the person at the screen ----------------------------------------------------------

void ScreenUser::RunModal(TForm& form) {
    // A null script means the loop runs until the person ends the form.
    if (gQt) gQt->RunModalLoop(form, {});
}

QMessageBox::Icon ToQIcon(MessageIcon i) {
    switch (i) {
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Question: return QMessageBox::Question;
    // Any other icon, MessageIcon::None included, shows no icon.
    default: return QMessageBox::NoIcon;
    }
}

// Captions of the platform's message-box buttons in the user's language.
QString ButtonText(TModalResult r) {
    switch (r) {
    case mrOk: return "OK";
    case mrCancel: return "Abbrechen";
    case mrAbort: return "&Abbrechen";
    case mrRetry: return "&Wiederholen";
    case mrIgnore: return "&Ignorieren";
    case mrYes: return "&Ja";
    case mrNo: return "&Nein";
    case mrAll: return "&Alle";
    case mrNoToAll: return "N&ein für alle";
    case mrYesToAll: return "Ja für &alle";
    case mrHelp: return "&Hilfe";
    case mrClose: return "&Schließen";
    // Results without a caption of their own show their result name.
    default: return Q(ModalResultName(r));
    }
}

QMessageBox::ButtonRole RoleOf(TModalResult r) {
    switch (r) {
    case mrOk:
    case mrYes:
    case mrYesToAll:
    case mrAll:
    // The role decides where Qt places each button; the order in which they were added is kept
    // only within a role.
    case mrRetry: return QMessageBox::AcceptRole;
    case mrNo:
    case mrNoToAll: return QMessageBox::NoRole;
    case mrHelp: return QMessageBox::HelpRole;
    case mrCancel:
    case mrAbort:
    case mrClose: return QMessageBox::RejectRole;
    // Results without a role of their own become action buttons.
    default: return QMessageBox::ActionRole;
    }
}

// A message box as the platform shows it: icon, text, the buttons in order, the default
// button focused; Escape presses Cancel (or No) when there is one.
struct MessageBoxPeer {
    QMessageBox Box;
    std::vector<std::pair<QAbstractButton*, TModalResult>> Buttons;

    explicit MessageBoxPeer(const MessageBoxInfo& info) {
        Box.setIcon(ToQIcon(info.Icon));
        Box.setWindowTitle(Q(info.Title));
        Box.setText(Q(info.Text));
        for (TModalResult r : info.Buttons) {
            QPushButton* b = Box.addButton(ButtonText(r), RoleOf(r));
            Buttons.emplace_back(b, r);
            // The default result's button gets the focus.
            if (r == info.Default) Box.setDefaultButton(b);
            // Cancel always becomes the Escape button; No becomes it only when no Escape button
            // was set before. With Buttons {No, Cancel}, No is set first and then replaced by
            // Cancel.
            if (r == mrCancel || (r == mrNo && !Box.escapeButton())) Box.setEscapeButton(b);
        }
    }
    // Null when the result is not one of the box's buttons.
    QAbstractButton* ButtonOf(TModalResult r) const {
        for (auto& [b, result] : Buttons)
            if (result == r) return b;
        return nullptr;
    }
    TModalResult Result(TModalResult fallback) const {
        for (auto& [b, result] : Buttons)
            if (b == Box.clickedButton()) return result;
        return fallback;
    }
};

TModalResult ScreenUser::AnswerMessage(const MessageBoxInfo& box) {
    MessageBoxPeer peer(box);
    peer.Box.exec();
    // The result behind the Escape button, mrCancel when there is none, is the answer for a box
    // closed without a button, but only when that result is among the box's buttons; otherwise it
    // is the default.
    TModalResult cancel = mrCancel;
    if (auto* e = peer.Box.escapeButton())
        for (auto& [b, r] : peer.Buttons)
            if (b == e) cancel = r;
    return peer.Result(std::find(box.Buttons.begin(), box.Buttons.end(), cancel) !=
                               box.Buttons.end()
                           ? cancel
                           : box.Default);
}

// "Description|pattern;pattern|..." as Qt's "Description (pattern pattern);;...".
QString QtFilter(const std::string& filter) {
    QStringList parts = Q(filter).split('|');
    QStringList out;
    // Works in description and pattern pairs. "Text|*.txt;*.csv|All|*.*" gives "Text (*.txt
    // *.csv);;All (*.*)"; a trailing part without a partner is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(';', ' ');
        out << parts[i] + " (" + patterns + ")";
    }
    return out.join(";;");
}

bool ScreenUser::AnswerOpenDialog(TOpenDialog& d) {
    QFileDialog dlg(nullptr, Q(d.Title.empty() ? "Öffnen" : d.Title), Q(d.InitialDir));
    dlg.setNameFilter(QtFilter(d.Filter));
    const QStringList filters = dlg.nameFilters();
    // FilterIndex counts from 1; a value out of range leaves Qt's first filter selected.
    if (d.FilterIndex >= 1 && d.FilterIndex <= filters.size())
        dlg.selectNameFilter(filters[d.FilterIndex - 1]);
    if (!d.DefaultExt.empty()) dlg.setDefaultSuffix(Q(d.DefaultExt));
    if (!d.FileName.empty()) dlg.selectFile(Q(d.FileName));
    // ofFileMustExist allows existing files only; otherwise any name may be typed.
    dlg.setFileMode((d.Options & ofFileMustExist) ? QFileDialog::ExistingFile
                                                  : QFileDialog::AnyFile);
    // A cancelled dialog leaves FileName and FilterIndex as they were.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
    d.FileName = U(dlg.selectedFiles().front());
    // Back to counting from 1; a filter that is not found gives 0.
    d.FilterIndex = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
    return true;
}

bool ScreenUser::AnswerColorDialog(TColorDialog& d) {
    QColor c = QColorDialog::getColor(ToQColor(d.Color));
    // A cancelled Qt colour dialog returns an invalid colour, so the model's colour stays as it
    // was.
    if (!c.isValid()) return false;
    // Packed back in the same byte order ToQColor reads: red low, then green, then blue.
    d.Color = c.red() | (c.green() << 8) | (c.blue() << 16);
    return true;
}

// --- the backend -------------------------------------------------------------------------

QtBackend::QtBackend() {
    // The model is pushed to the screen whenever the event loop is about to wait, as the
    // platform's idle handling does.
    if (auto* d = QAbstractEventDispatcher::instance(qApp->thread()))
        FIdle = QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, this, [this] {
            // A sync in progress is not started again.
            if (!Syncing()) SyncAll();
        });
}

QtBackend::~QtBackend() {
    // Components that outlive the backend (freed at exit) find the headless toolkit.
    if (CurrentBackend() == this) SetBackend(nullptr);
    // The screen user is a member of this object, so it must not stay installed once the backend
    // is gone.
    if (&CurrentUser() == &Person) SetUser(nullptr);
    if (gQt == this) gQt = nullptr;
    QObject::disconnect(FIdle);
    if (FHost) FHost->removeEventFilter(this);
    // Form peers are collected before the maps are cleared. Clearing first leaves the destroyed
    // handlers nothing to erase while the peers go, and deleting a form peer also deletes the
    // child widgets Qt parented to it.
    std::vector<QWidget*> forms;
    for (auto& [c, w] : FPeers)
        if (dynamic_cast<FormPeer*>(w)) forms.push_back(w);
    FPeers.clear();
    FModels.clear();
    for (QWidget* w : forms) delete w;
}

void QtBackend::Register(QWidget* peer, TControl& c) {
    // The peer is entered before Watch runs, so Watch sees it as the main peer and leaves its
    // cleanup to the handler below.
    FPeers[&c] = peer;
    Watch(peer, c);
    const TComponent* key = &c;
    QObject::connect(peer, &QObject::destroyed, this, [this, key, peer] {
        auto it = FPeers.find(key);
        // Only this peer's entry is removed; a newer peer registered for the same component stays.
        if (it != FPeers.end() && it->second == peer) FPeers.erase(it);
        FModels.erase(peer);
    });
}

void QtBackend::Watch(QObject* o, TControl& c) {
    FModels[o] = &c;
    o->installEventFilter(this);
    // Helper objects (line edits, viewports, tab bars) are removed from the map when they go; the
    // main peer is covered by Register.
    if (o != Peer(&c))
        QObject::connect(o, &QObject::destroyed, this, [this, o] { FModels.erase(o); });
}

// The window a form's peer belongs to: the host's main window for forms parented to its
// handle, the owning form's window for forms of a form, else none.
QWidget* QtBackend::WindowParent(TForm& f) const {
    const HWND parent = f.ParentWindow();
    // A form parented to the host's handle gets the host window as its Qt parent.
    if (parent && FHost && parent == FHostHandle) return FHost;
    if (parent)
        for (int i = 0; i < Screen().FormCount(); ++i) {
            TForm* o = Screen().Forms(i);
            // Otherwise the form whose handle is the parent window is looked for; its peer may
            // still be null if it has not been synced.
            if (o != &f && o->HandleAllocated() && o->Handle() == parent) return Peer(o);
        }
    // A form without a parent window, or whose parent is not found, becomes a top-level window of
    // its own.
    return nullptr;
}

QWidget* QtBackend::Create(TControl& c, QWidget* parent) {
    QWidget* w = nullptr;
    if (auto* f = dynamic_cast<TForm*>(&c)) {
        Qt::WindowFlags flags = Qt::Window;
        switch (f->BorderStyle) {
        // A borderless form becomes a frameless tool window; tool borders become tool windows;
        // dialog and single borders become fixed-size dialogs; every other style is a normal
        // window.
        case TFormBorderStyle::bsNone: flags = Qt::Tool | Qt::FramelessWindowHint; break;
        case TFormBorderStyle::bsToolWindow:
        case TFormBorderStyle::bsSizeToolWin: flags = Qt::Tool; break;
        case TFormBorderStyle::bsDialog:
        case TFormBorderStyle::bsSingle:
            flags = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint;
            break;
        default: break;
        }
        if (f->IsTopMost()) flags |= Qt::WindowStaysOnTopHint;
        // The form peer is registered at the end of the function, like the other plain widgets.
        auto* peer = new FormPeer(*f, WindowParent(*f), flags);
        peer->setAutoFillBackground(true);
        w = peer;
    } else if (auto* cb = dynamic_cast<TComboBox*>(&c)) {
        auto* q = new QComboBox(parent);
        // Only a drop-down list is read-only; the other styles get a line edit.
        q->setEditable(cb->Style != TComboBoxStyle::csDropDownList);
        // NoInsert keeps Return in the line edit from adding entries, so the item list stays the
        // model's.
        q->setInsertPolicy(QComboBox::NoInsert);
        q->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // Registered before the line edit is watched, and the function returns early, so the combo
        // box is registered only once.
        Register(q, c);
        // The line edit is watched too, since it is the widget that receives keys and clicks.
        if (q->lineEdit()) Watch(q->lineEdit(), c);
        QObject::connect(q, &QComboBox::activated, this, [this, cb](int index) {
            // Ignores picks caused by syncing, and indexes the model's list does not have.
            if (Syncing() || index < 0 || index >= cb->Items().Count()) return;
            Deliver([cb, index] { cb->UserChoose(index); });
            SyncAll();
        });
        return q;
    } else if (dynamic_cast<TEdit*>(&c)) {
        w = new QLineEdit(parent);
    } else if (auto* lb = dynamic_cast<TListBox*>(&c)) {
        auto* q = new QListWidget(parent);
        // Only the selection mode is set here; the event filter handles clicks on the viewport and
        // Push copies the selection from the model.
        q->setSelectionMode(lb->MultiSelect ? QAbstractItemView::MultiSelection
                                            : QAbstractItemView::SingleSelection);
        Register(q, c);
        // The viewport receives the mouse events, so it is watched for the list box.
        Watch(q->viewport(), c);
        return q;
    } else if (dynamic_cast<TStringGrid*>(&c)) {
        auto* q = new QTableWidget(parent);
        q->horizontalHeader()->hide();
        q->verticalHeader()->hide();
        // The grid is display only: no editing, and no Qt selection, since the selection is
        // painted from the model's.
        q->setEditTriggers(QAbstractItemView::NoEditTriggers);
        q->setSelectionMode(QAbstractItemView::NoSelection);
        q->setWordWrap(false);
        Register(q, c);
        Watch(q->viewport(), c);
        return q;
    } else if (auto* pc = dynamic_cast<TPageControl*>(&c)) {
        // A page control is a container with a frame and a tab bar, found later by the object
        // names "frame" and "tabs". Only the tab bar is watched, so clicks on tabs reach the event
        // filter.
        auto* q = new QWidget(parent);
        auto* frame = new QFrame(q);
        frame->setObjectName("frame");
        frame->setFrameShape(QFrame::StyledPanel);
        auto* tabs = new QTabBar(q);
        tabs->setObjectName("tabs");
        tabs->setDrawBase(false);
        tabs->setFocusPolicy(Qt::NoFocus);
        Register(q, c);
        Watch(tabs, c);
        (void)pc;
        return q;
    } else if (auto* b = dynamic_cast<TButton*>(&c)) {
        auto* q = new ButtonPeer(parent);
        q->Model = b;
        // Auto-default is off, so only the model's default button shows as default.
        q->setAutoDefault(false);
        Register(q, c);
        // Every press of the peer, by mouse or by a script's synthetic click, runs the button's
        // press path once, then syncs.
        QObject::connect(q, &QPushButton::clicked, this, [this, b] {
            if (Syncing()) return;
            Deliver([b] { b->UserPress(); });
            SyncAll();
        });
        return q;
    } else if (auto* sb = dynamic_cast<TSpeedButton*>(&c)) {
        auto* q = new QToolButton(parent);
        // Speed buttons never take the focus.
        q->setFocusPolicy(Qt::NoFocus);
        q->setAutoRaise(sb->Flat);
        Register(q, c);
        QObject::connect(q, &QToolButton::clicked, this, [this, sb] {
            if (Syncing()) return;
            Deliver([sb] { sb->Click(); });
            SyncAll();
        });
        return q;
    } else if (dynamic_cast<TLabel*>(&c) || dynamic_cast<TStaticText*>(&c)) {
        auto* q = new QLabel(parent);
        q->setTextFormat(Qt::PlainText);
        w = q;
    } else if (dynamic_cast<TPanel*>(&c)) {
        w = new QFrame(parent);
    } else {
        w = new QWidget(parent);
    }
    Register(w, c);
    return w;
}

void QtBackend::FormShown(TForm& form) {
    SyncForm(form);
    if (QWidget* w = Peer(&form)) {
        // Raising is skipped on the offscreen platform.
        if (QGuiApplication::platformName() != "offscreen") w->raise();
        // Tool windows that are not modal are shown without taking activation from the window in
        // use.
        if (form.Modal() || !w->windowFlags().testFlag(Qt::Tool)) w->activateWindow();
    }
}

void QtBackend::FormHidden(TForm& form) {
    if (QWidget* w = Peer(&form)) {
        // Hiding counts as syncing, so the peer's handlers do not act on the backend's own hide.
        ++FSyncing;
        w->hide();
        --FSyncing;
    }
}

void QtBackend::ComponentDestroyed(TComponent* component) {
    auto it = FPeers.find(component);
    if (it == FPeers.end()) return;
    QWidget* w = it->second;
    FPeers.erase(it);
    FModels.erase(w);
    // Deleted once the running input has ended (a click may free the form it came from).
    ++FSyncing;
    w->hide();
    --FSyncing;
    // deleteLater rather than delete, since the input that freed the control may still be running
    // inside this very widget.
    w->deleteLater();
    // The peers' pointers to the model are cleared now, so events that still reach the widget
    // before it is deleted find no model.
    if (auto* f = dynamic_cast<FormPeer*>(w)) f->Model = nullptr;
    if (auto* b = dynamic_cast<ButtonPeer*>(w)) b->Model = nullptr;
    // Its child widgets belong to controls that are going too, or that move elsewhere.
    for (QObject* child : w->findChildren<QObject*>()) FModels.erase(child);
    // Controls under the destroyed one lose their peers too; they get new ones if they are synced
    // again.
    for (auto p = FPeers.begin(); p != FPeers.end();)
        if (w->isAncestorOf(p->second))
            p = FPeers.erase(p);
        else
            ++p;
}

void QtBackend::SyncAll() {
    // Only showing forms are pushed; hidden forms keep their peers as they are.
    for (int i = 0; i < Screen().FormCount(); ++i) {
        TForm* f = Screen().Forms(i);
        if (f->Showing()) SyncForm(*f);
    }
    // Every sync also checks whether the innermost modal loop should end.
    CheckSessions();
}

void QtBackend::SyncForm(TForm& f) {
    ++FSyncing;
    QWidget* w = Peer(&f);
    // A form's first sync creates its peer; later syncs reuse it.
    if (!w) w = Create(f, nullptr);
    PushForm(f, w);
    SyncChildren(f, w);
    // Shown after the properties and children are pushed, so the window appears with its content.
    if (f.Showing() && !w->isVisible()) w->show();
    // The focus of the model is the focus of the window.
    if (TWinControl* a = f.ActiveControl()) {
        QWidget* p = Peer(a);
        // An editable combo box takes the focus in its line edit, where keys are typed.
        if (auto* cb = qobject_cast<QComboBox*>(p); cb && cb->lineEdit()) p = cb->lineEdit();
        // The focus is set only when it would change and the widget is visible, so a sync does not
        // disturb Qt's focus without need.
        if (p && p->isVisible() && p->window()->focusWidget() != p)
            p->setFocus(Qt::OtherFocusReason);
    }
    --FSyncing;
}

void QtBackend::SyncChildren(TWinControl& parent, QWidget* peer) {
    for (int i = 0; i < parent.ControlCount(); ++i) {
        TControl* c = parent.Controls(i);
        QWidget* w = Peer(c);
        if (!w)
            w = Create(*c, peer);
        else if (w->parentWidget() != peer)
            w->setParent(peer);
        Push(*c, w);
        // Children are synced before the visibility is applied, so a container appears with its
        // content.
        if (auto* wc = dynamic_cast<TWinControl*>(c)) SyncChildren(*wc, w);
        if (w->isVisible() != c->Visible()) w->setVisible(c->Visible());
    }
}

void QtBackend::PushForm(TForm& f, QWidget* w) {
    if (w->windowTitle() != Q(f.Caption())) w->setWindowTitle(Q(f.Caption()));
    if (w->pos() != QPoint(f.Left(), f.Top())) w->move(f.Left(), f.Top());
    // The peer is the client area, so the model's client size is its size; the model's outer
    // bounds are left alone here.
    if (w->size() != QSize(f.ClientWidth(), f.ClientHeight()))
        w->resize(f.ClientWidth(), f.ClientHeight());
    const bool fixed =
        f.BorderStyle == TFormBorderStyle::bsDialog || f.BorderStyle == TFormBorderStyle::bsSingle;
    // Dialog and single borders cannot be resized by the person.
    if (fixed && w->minimumSize() != w->size()) w->setFixedSize(w->size());
    const Qt::WindowModality modality = f.Modal() ? Qt::ApplicationModal : Qt::NonModal;
    // Qt only applies a modality change to a hidden window, so a visible peer is hidden, changed
    // and shown again.
    if (w->windowModality() != modality) {
        const bool shown = w->isVisible();
        if (shown) w->hide();
        w->setWindowModality(modality);
        if (shown) w->show();
    }
    QPalette pal = w->palette();
    if (pal.color(QPalette::Window) != ToQColor(f.Color())) {
        pal.setColor(QPalette::Window, ToQColor(f.Color()));
        w->setPalette(pal);
    }
    // The window's font is what its children inherit, until Push sets their own.
    if (w->font() != ToQFont(f.Font())) w->setFont(ToQFont(f.Font()));
    if (w->isEnabled() != f.Enabled()) w->setEnabled(f.Enabled());
}

void QtBackend::Push(TControl& c, QWidget* w) {
    QRect bounds(c.Left(), c.Top(), c.Width(), c.Height());
    const QString caption = Q(c.Caption());
    QFont font = ToQFont(c.Font());
    if (w->isEnabled() != c.Enabled()) w->setEnabled(c.Enabled());
    // The tip shows only when the control allows hints; otherwise an empty text clears it.
    const QString tip = c.ShowHint ? Q(c.Hint) : QString();
    if (w->toolTip() != tip) w->setToolTip(tip);

    if (auto* e = dynamic_cast<TEdit*>(&c)) {
        auto* q = static_cast<QLineEdit*>(w);
        if (q->text() != caption) q->setText(caption);
        q->setReadOnly(e->ReadOnly());
        // A MaxLength of 0 (no limit) becomes 32767 characters.
        q->setMaxLength(e->MaxLength > 0 ? e->MaxLength : 32767);
        // The model's selection wins; with none selected, the cursor is moved only if it differs
        // or text is selected, which avoids needless updates while the person types.
        if (e->SelLength() > 0)
            q->setSelection(e->SelStart(), e->SelLength());
        else if (q->cursorPosition() != e->SelStart() || q->hasSelectedText())
            q->setCursorPosition(e->SelStart());
    } else if (auto* cb = dynamic_cast<TComboBox*>(&c)) {
        auto* q = static_cast<QComboBox*>(w);
        // The list is rebuilt only when the count or some text differs.
        bool same = q->count() == cb->Items().Count();
        for (int i = 0; same && i < q->count(); ++i) same = q->itemText(i) == Q(cb->Items()[i]);
        if (!same) {
            q->clear();
            for (const std::string& s : cb->Items()) q->addItem(Q(s));
            // The list shows whole entries, however narrow the box.
            q->view()->setMinimumWidth(q->view()->sizeHintForColumn(0) + 24);
        }
        if (q->currentIndex() != cb->ItemIndex()) q->setCurrentIndex(cb->ItemIndex());
        if (QLineEdit* le = q->lineEdit()) {
            if (le->text() != caption) le->setText(caption);
            if (cb->SelLength() > 0)
                le->setSelection(cb->SelStart(), cb->SelLength());
            else if (le->cursorPosition() != cb->SelStart() || le->hasSelectedText())
                le->setCursorPosition(cb->SelStart());
        }
    } else if (auto* lb = dynamic_cast<TListBox*>(&c)) {
        auto* q = static_cast<QListWidget*>(w);
        bool same = q->count() == lb->Items().Count();
        for (int i = 0; same && i < q->count(); ++i) same = q->item(i)->text() == Q(lb->Items()[i]);
        if (!same) {
            q->clear();
            for (const std::string& s : lb->Items()) q->addItem(Q(s));
        }
        for (int i = 0; i < q->count(); ++i)
            if (q->item(i)->isSelected() != lb->Selected(i))
                q->item(i)->setSelected(lb->Selected(i));
        if (q->currentRow() != lb->ItemIndex())
            q->setCurrentRow(lb->ItemIndex(), QItemSelectionModel::NoUpdate);
    } else if (auto* g = dynamic_cast<TStringGrid*>(&c)) {
        auto* q = static_cast<QTableWidget*>(w);
        if (q->rowCount() != g->RowCount()) q->setRowCount(g->RowCount());
        if (q->columnCount() != g->ColCount()) q->setColumnCount(g->ColCount());
        const TGridRect sel = g->Selection();
        const bool rowSelect = g->Options & goRowSelect;
        bool changed = false;
        for (int col = 0; col < g->ColCount(); ++col) {
            for (int row = 0; row < g->RowCount(); ++row) {
                const QString text = Q(g->Cells(col, row));
                QTableWidgetItem* item = q->item(row, col);
                if (!item) {
                    item = new QTableWidgetItem;
                    q->setItem(row, col, item);
                }
                if (item->text() != text) {
                    item->setText(text);
                    changed = true;
                }
                const bool fixed = col < g->FixedCols || row < g->FixedRows;
                // A selected cell lies within the model's selection rectangle and is not fixed;
                // with row select, every column of the selected rows counts.
                const bool selected = !fixed && row >= sel.Top && row <= sel.Bottom &&
                                      (rowSelect || (col >= sel.Left && col <= sel.Right));
                // Colours come from the model's system colours, not from the Qt palette.
                const QBrush back = fixed      ? QBrush(ToQColor(clBtnFace))
                                    : selected ? QBrush(ToQColor(clHighlight))
                                               : QBrush(ToQColor(clWindow));
                if (item->background() != back) item->setBackground(back);
                const QBrush fore = selected && !fixed ? QBrush(ToQColor(clHighlightText))
                                                       : QBrush(ToQColor(clWindowText));
                if (item->foreground() != fore) item->setForeground(fore);
            }
        }
        // A cell is never cut: its column widens to the longest text (measured again only
        // when a text changed, the grids of results are long).
        const QFontMetrics fm(font);
        // A column is as wide as its model width or its longest text plus 8 pixels, whichever is
        // more. The loop runs only when some text changed.
        for (int col = 0; changed && col < g->ColCount(); ++col) {
            int width = g->ColWidths(col);
            for (int row = 0; row < g->RowCount(); ++row)
                width = std::max(width, fm.horizontalAdvance(q->item(row, col)->text()) + 8);
            q->setColumnWidth(col, width);
        }
        for (int row = 0; row < g->RowCount(); ++row)
            if (q->rowHeight(row) != g->RowHeights(row)) q->setRowHeight(row, g->RowHeights(row));
    } else if (auto* pc = dynamic_cast<TPageControl*>(&c)) {
        auto* tabs = w->findChild<QTabBar*>("tabs");
        auto* frame = w->findChild<QFrame*>("frame");
        while (tabs->count() > pc->PageCount()) tabs->removeTab(tabs->count() - 1);
        for (int i = 0; i < pc->PageCount(); ++i) {
            const QString text = Q(pc->Pages(i)->Caption());
            if (i >= tabs->count()) tabs->addTab(text);
            if (tabs->tabText(i) != text) tabs->setTabText(i, text);
            tabs->setTabVisible(i, pc->Pages(i)->TabVisible);
        }
        if (tabs->currentIndex() != pc->ActivePageIndex())
            tabs->setCurrentIndex(pc->ActivePageIndex());
        tabs->setFont(font);
        // The tab bar is TabHeight+4 pixels high and the frame starts at TabHeight+2, so the two
        // overlap by 2 pixels; lowering the frame keeps the tabs drawn over it.
        tabs->setGeometry(0, 0, c.Width(), pc->TabHeight + 4);
        frame->setGeometry(0, pc->TabHeight + 2, c.Width(), c.Height() - pc->TabHeight - 2);
        frame->lower();
    } else if (auto* b = dynamic_cast<TButton*>(&c)) {
        auto* q = static_cast<QPushButton*>(w);
        if (q->text() != caption) q->setText(caption);
        if (q->isDefault() != b->ButtonStyleDefault()) q->setDefault(b->ButtonStyleDefault());
        if (auto* bb = dynamic_cast<TBitBtn*>(b); bb && !bb->Glyph.Empty() && q->icon().isNull())
            q->setIcon(GlyphIcon(bb->Glyph, bb->NumGlyphs));
        // The fitting room leaves two wide letters' worth of margin beside the caption.
        font = FittingFont(font, caption + "MM", c.Width());
        // An owner-drawn button is repainted on every sync, so its drawing follows its state.
        if (b->OwnerDrawn()) q->update();
    } else if (auto* sb = dynamic_cast<TSpeedButton*>(&c)) {
        auto* q = static_cast<QToolButton*>(w);
        if (q->text() != caption) q->setText(caption);
        if (!sb->Glyph.Empty() && q->icon().isNull()) {
            q->setIcon(GlyphIcon(sb->Glyph, sb->NumGlyphs));
            q->setIconSize(QSize(sb->Glyph.Width / std::max(1, sb->NumGlyphs), sb->Glyph.Height));
        }
        // Only a speed button in a group can stay down; its checked state follows the model's
        // Down.
        q->setCheckable(sb->GroupIndex != 0);
        if (q->isChecked() != sb->Down) q->setChecked(sb->Down);
    } else if (auto* q = qobject_cast<QLabel*>(w)) {
        if (q->text() != caption) q->setText(caption);
        TAlignment a = TAlignment::taLeftJustify;
        bool autoSize = false;
        if (auto* l = dynamic_cast<TLabel*>(&c)) {
            a = l->Alignment;
            autoSize = l->AutoSize;
            q->setWordWrap(l->WordWrap);
        } else if (auto* st = dynamic_cast<TStaticText*>(&c)) {
            a = st->Alignment;
            autoSize = st->AutoSize;
            q->setFrameShape(st->BorderStyle == TStaticBorderStyle::sbsNone ? QFrame::NoFrame
                                                                            : QFrame::Panel);
            q->setFrameShadow(st->BorderStyle == TStaticBorderStyle::sbsSunken ? QFrame::Sunken
                                                                               : QFrame::Plain);
        }
        const Qt::Alignment align = (a == TAlignment::taCenter         ? Qt::AlignHCenter
                                     : a == TAlignment::taRightJustify ? Qt::AlignRight
                                                                       : Qt::AlignLeft) |
                                    (q->wordWrap() ? Qt::AlignTop : Qt::AlignVCenter);
        if (q->alignment() != align) q->setAlignment(align);
        // Only single-line labels are fitted. The font shrinks first; an auto-sized label then
        // widens if the text still does not fit, and every label is at least one line high.
        if (!q->wordWrap()) {
            font = FittingFont(font, caption, c.Width());
            // An auto-sized caption keeps all of its text: the label grows if it must.
            const int need = QFontMetrics(font).horizontalAdvance(caption) + 2 * q->frameWidth();
            if (autoSize && need > bounds.width()) bounds.setWidth(need);
            bounds.setHeight(std::max(bounds.height(), QFontMetrics(font).height()));
        }
    } else if (auto* panel = dynamic_cast<TPanel*>(&c)) {
        auto* q = static_cast<QFrame*>(w);
        q->setFrameShape(panel->BevelOuter == TBevelCut::bvNone ? QFrame::NoFrame : QFrame::Panel);
        q->setFrameShadow(panel->BevelOuter == TBevelCut::bvLowered ? QFrame::Sunken
                                                                    : QFrame::Raised);
    }
    if (w->font() != font) w->setFont(font);
    // The geometry comes last, since the label case may have enlarged it.
    if (w->geometry() != bounds) w->setGeometry(bounds);
}

void QtBackend::CheckSessions() {
    // The innermost modal session ends when its form has a result or went away.
    if (FSessions.empty()) return;
    const Session& s = FSessions.back();
    // Only the innermost session is checked, and Qt's nested loops return in the reverse order of
    // their start.
    if (s.Form->ModalResult() != mrNone || !s.Form->Showing()) s.Loop->quit();
}

void QtBackend::RunModalLoop(TForm& form, const std::function<void()>& script) {
    // The form's peer is synced before the loop starts.
    SyncForm(form);
    QEventLoop loop;
    // The loop lives on this stack frame, so the session is popped before returning and no pointer
    // to it survives.
    FSessions.push_back({&form, &loop});
    std::exception_ptr failure;
    if (script) {
        // The script starts from a zero timer, so it runs inside the loop and its input gets Qt's
        // event handling.
        QTimer::singleShot(0, &loop, [&] {
            try {
                script();
            } catch (...) {
                failure = std::current_exception();
            }
            // A script's session ends as soon as the script returns; closing a form it left open
            // is the scripted user's business.
            loop.quit();
        });
        loop.exec();
    } else if (form.ModalResult() == mrNone && form.Showing()) {
        loop.exec();
    }
    FSessions.pop_back();
    if (failure) std::rethrow_exception(failure);
}

void QtBackend::RunModal(TForm& form, User& user) {
    // The screen user takes no script and waits for the person; any other user is run inside the
    // loop.
    if (&user == &Person)
        RunModalLoop(form, {});
    else
        RunModalLoop(form, [&] { user.RunModal(form); });
}

// Copies the caret of the peer into the model before input, where the person may have moved
// it with the mouse or the arrow keys (only when the peer shows the model's text).
void QtBackend::ReadCaret(TControl& c) {
    // Skipped while a script sends input, since the script placed the caret in the model.
    if (Sending()) return; // a script placed the caret in the model itself
    QLineEdit* le = nullptr;
    if (auto* q = qobject_cast<QComboBox*>(Peer(&c))) le = q->lineEdit();
    if (!le) le = qobject_cast<QLineEdit*>(Peer(&c));
    // A peer whose text differs from the model's was not synced yet, so its caret would point into
    // other text.
    if (!le || le->text() != Q(c.Text())) return;
    const int start = le->hasSelectedText() ? le->selectionStart() : le->cursorPosition();
    // The selection is taken with its start and length; without one, the length is 0 at the
    // cursor.
    const int length = le->hasSelectedText() ? static_cast<int>(le->selectedText().size()) : 0;
    if (auto* e = dynamic_cast<TEdit*>(&c)) {
        e->SetSelStart(start);
        e->SetSelLength(length);
    } else if (auto* cb = dynamic_cast<TComboBox*>(&c)) {
        cb->SetSelection(start, length);
    }
}

// A key for a control: typed characters, Backspace and ^C ^V ^X go through the control's
// key-press path (its filter may reject them, the control beeps); other keys are the peer's.
bool QtBackend::KeyInto(TControl& c, QKeyEvent* k) {
    auto* w = dynamic_cast<TWinControl*>(&c);
    if (!w) return false;
    char32_t ch = 0;
    // Ctrl+V becomes 22, Ctrl+C 3, Ctrl+X 24 and Backspace 8. Printable text without Control
    // becomes its first code point; anything else stays 0 and goes to the peer.
    const bool control = k->modifiers() & Qt::ControlModifier;
    if (k->key() == Qt::Key_Backspace)
        ch = 8;
    else if (control && k->key() == Qt::Key_C)
        ch = 3;
    else if (control && k->key() == Qt::Key_V)
        ch = 22;
    else if (control && k->key() == Qt::Key_X)
        ch = 24;
    else if (!k->text().isEmpty() && !control && k->text().at(0).unicode() >= 32)
        ch = k->text().toUcs4().value(0);
    // Delete on an edit or combo box with nothing selected selects the next character and sends
    // Backspace, so the key filter sees the removal. A selection already present is removed as a
    // whole.
    if (k->key() == Qt::Key_Delete && (dynamic_cast<TEdit*>(w) || dynamic_cast<TComboBox*>(w))) {
        // Delete removes the character after the caret: the edit's own Backspace over it.
        ReadCaret(c);
        if (auto* e = dynamic_cast<TEdit*>(w); e && e->SelLength() == 0) e->SetSelLength(1);
        if (auto* cb = dynamic_cast<TComboBox*>(w); cb && cb->SelLength() == 0)
            cb->SetSelection(cb->SelStart(), 1);
        ch = 8;
    } else if (ch) {
        ReadCaret(c);
    }
    // Keys the control does not take here are left to the peer.
    if (!ch) return false;
    Deliver([w, ch] { w->UserKey(ch); });
    SyncAll();
    // True consumes the Qt event, so the peer does not change its text itself; the next sync shows
    // the model's text.
    return true;
}

void QtBackend::FormKey(TForm& form, int key) {
    // Return presses the focused button, else the default one; Escape the cancel button.
    TButton* b = nullptr;
    if (key == Qt::Key_Escape)
        b = form.CancelButton();
    else if (!(b = dynamic_cast<TButton*>(form.ActiveControl())))
        b = form.DefaultButton();
    if (b) Deliver([b] { b->UserPress(); });
    SyncAll();
}

bool QtBackend::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FHost && FHost &&
        (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        const QRect r = FHost->frameGeometry();
        // QRect's right and bottom are inclusive, hence the +1: a host at left 0 and 800 pixels
        // wide has right() 799, giving an edge at 800.
        Screen().SetMainWindow(Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), FHostHandle);
        if (FHostMoved) FHostMoved();
        SyncAll();
        // Returns false, so the host still handles its own move or resize.
        return false;
    }
    TControl* c = Model(watched);
    // Unknown objects and the backend's own changes during a sync pass straight through.
    if (!c || Syncing()) return false;
    TForm* form = c->ParentForm();
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* k = static_cast<QKeyEvent*>(event);
        if (!form) return false;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape ||
            (k->key() == Qt::Key_Space && dynamic_cast<TButton*>(c))) {
            FormKey(*form, k->key() == Qt::Key_Space ? Qt::Key_Return : k->key());
            return true;
        }
        // Tab is left to Qt's tab handling, which reaches the form peer's focusNextPrevChild.
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) return false;
        if (auto* lb = dynamic_cast<TListBox*>(c);
            lb && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
            // Up and Down step the list's model index by one and click that entry; an index of -1
            // with Down becomes 0.
            const int i = std::clamp(lb->ItemIndex() + (k->key() == Qt::Key_Up ? -1 : 1), 0,
                                     lb->Items().Count() - 1);
            if (i >= 0) Deliver([lb, i] { lb->UserClickItem(i, false); });
            SyncAll();
            return true;
        }
        // Only edits and combo boxes take keys through the model; other controls keep Qt's own key
        // handling.
        if (dynamic_cast<TEdit*>(c) || dynamic_cast<TComboBox*>(c)) return KeyInto(*c, k);
        return false;
    }
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() != Qt::LeftButton || !form) return false;
        // The person's click moves the focus first; when an exit check keeps it where it
        // was, the click does not happen (a script's Actor has done this already).
        if (auto* w = dynamic_cast<TWinControl*>(c);
            w && !Sending() && !dynamic_cast<TForm*>(c) && w->CanFocus()) {
            // The person's click moves the focus first, running exit events; a refused focus
            // swallows the click.
            form->FocusControl(w);
            if (!w->Focused()) {
                SyncAll();
                return true;
            }
            if (auto* le = qobject_cast<QLineEdit*>(watched)) {
                // The edit's caret goes to the clicked position before the model hears of the
                // click.
                if (auto* e = dynamic_cast<TEdit*>(c))
                    e->SetSelStart(le->cursorPositionAt(m->pos()));
            }
        }
        if (auto* tabs = qobject_cast<QTabBar*>(watched)) {
            auto* pc = dynamic_cast<TPageControl*>(c);
            const int i = tabs->tabAt(m->pos());
            // A press outside any tab still syncs, but chooses no page.
            if (pc && i >= 0) Deliver([pc, i] { pc->UserChoosePage(i); });
            SyncAll();
            return true;
        }
        if (auto* lb = dynamic_cast<TListBox*>(c)) {
            auto* q = static_cast<QListWidget*>(Peer(c));
            const int i = q->indexAt(m->pos()).row();
            // Control held while clicking adds to the selection rather than replacing it.
            const bool ctrl = m->modifiers() & Qt::ControlModifier;
            if (i >= 0) Deliver([lb, i, ctrl] { lb->UserClickItem(i, ctrl); });
            SyncAll();
            return true;
        }
        if (auto* g = dynamic_cast<TStringGrid*>(c)) {
            auto* q = static_cast<QTableWidget*>(Peer(c));
            const QModelIndex at = q->indexAt(m->pos());
            if (at.isValid()) {
                const int col = at.column(), row = at.row();
                // Only a press on a cell selects it; either way the press is consumed.
                Deliver([g, col, row] { g->UserSelectCell(col, row); });
            }
            SyncAll();
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        if (m->button() != Qt::LeftButton) return false;
        // The release after a double-click event passes to Qt without a second Click.
        if (FSkipRelease) {
            FSkipRelease = false;
            return false;
        }
        // Buttons click through their own signal; lists, grids and tabs on the press.
        if (qobject_cast<QAbstractButton*>(watched) || qobject_cast<QTabBar*>(watched) ||
            dynamic_cast<TListBox*>(c) || dynamic_cast<TStringGrid*>(c))
            return false;
        if (auto* le = qobject_cast<QLineEdit*>(watched)) {
            Q_UNUSED(le);
            // The caret the person placed is read before the model hears of the click.
            ReadCaret(*c);
        }
        Deliver([c] { c->Click(); });
        SyncAll();
        // Returns false, so the widget still gets the release.
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        // The second press of a double click is not a second click.
        FSkipRelease = true;
        Deliver([c] { c->DblClick(); });
        SyncAll();
        return true;
    }
    default: return false;
    }
}

// Mouse press and release at a point of the widget, as the window system delivers them.
void QtBackend::Click(QWidget* target, QPoint at, Qt::KeyboardModifiers mods, bool twice) {
    const QPointF local(at), global(target->mapToGlobal(at));
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, global, Qt::LeftButton, buttons, mods);
        QApplication::sendEvent(target, &e);
    };
    // A handler may delete the target while handling the press, so each further event first checks
    // that it still exists.
    QPointer<QWidget> alive(target);
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    if (alive) send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (twice && alive) {
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        if (alive) send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

bool QtBackend::Send(const UserInput& in) {
    QWidget* w = in.Target ? Peer(in.Target) : nullptr;
    // Declines when the target has no visible peer, and the Actor then acts on the model instead.
    if (!w || !w->isVisible()) return false;
    // The peers show what the script did to the model so far (the caret it placed).
    SyncAll();
    ++FSending;
    struct Done {
        int& N;
        ~Done() { --N; }
    } done{FSending};
    switch (in.What) {
    case UserInput::Press:
    case UserInput::Click: Click(w, w->rect().center()); break;
    case UserInput::DoubleClick:
        // On a list or grid a press picks an entry, which the script's double click does not.
        if (qobject_cast<QAbstractItemView*>(w)) return false;
        Click(w, w->rect().center(), Qt::NoModifier, true);
        break;
    case UserInput::Key: {
        QWidget* target = w;
        if (auto* cb = qobject_cast<QComboBox*>(w); cb && cb->lineEdit()) target = cb->lineEdit();
        int key = Qt::Key_unknown;
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        QString text;
        if (in.Char == 8) {
            key = Qt::Key_Backspace;
        } else if (in.Char == 3 || in.Char == 22 || in.Char == 24) {
            key = in.Char == 3 ? Qt::Key_C : in.Char == 22 ? Qt::Key_V : Qt::Key_X;
            mods = Qt::ControlModifier;
        } else {
            const char32_t c32 = in.Char;
            text = QString::fromUcs4(&c32, 1);
            // Letters and digits get their upper-case code as the Qt key (Qt::Key_A is 'A'); other
            // characters only carry their text.
            key = text.at(0).isLetterOrNumber() ? int(text.toUpper().at(0).unicode())
                                                : int(Qt::Key_unknown);
        }
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QPointer<QWidget> alive(target);
        QApplication::sendEvent(target, &press);
        // The release is sent only if the press did not delete the target.
        if (alive) QApplication::sendEvent(target, &release);
        break;
    }
    case UserInput::Choose: {
        // The pick from the drop-down list: the box shows the entry and reports it.
        auto* cb = qobject_cast<QComboBox*>(w);
        if (!cb || in.Index < 0 || in.Index >= cb->count()) return false;
        // The index change counts as syncing, so only the activated signal below reports the pick;
        // the handler made in Create then runs UserChoose.
        ++FSyncing;
        cb->setCurrentIndex(in.Index);
        --FSyncing;
        emit cb->activated(in.Index);
        break;
    }
    case UserInput::ClickItem: {
        auto* q = qobject_cast<QListWidget*>(w);
        if (!q || in.Index < 0 || in.Index >= q->count()) return false;
        // The entry is scrolled into view, so its rectangle lies inside the viewport where the
        // click lands.
        q->scrollToItem(q->item(in.Index));
        Click(q->viewport(), q->visualItemRect(q->item(in.Index)).center(),
              in.ControlKey ? Qt::ControlModifier : Qt::NoModifier);
        break;
    }
    case UserInput::ChoosePage: {
        auto* tabs = w->findChild<QTabBar*>("tabs");
        if (!tabs || in.Index < 0 || in.Index >= tabs->count()) return false;
        Click(tabs, tabs->tabRect(in.Index).center());
        break;
    }
    case UserInput::SelectCell: {
        auto* q = qobject_cast<QTableWidget*>(w);
        // Index is the column and Row the row; Qt's item takes the row first.
        if (!q || !q->item(in.Row, in.Index)) return false;
        q->scrollToItem(q->item(in.Row, in.Index));
        Click(q->viewport(), q->visualItemRect(q->item(in.Row, in.Index)).center());
        break;
    }
    // Closing goes through the peer's closeEvent, which asks the model's form.
    case UserInput::Close: w->close(); break;
    }
    SyncAll();
    return true;
}

TModalResult QtBackend::ShowMessageBox(const MessageBoxInfo& box, User& user) {
    // The person answers the system box directly, shown by the screen user's exec.
    if (&user == &Person) return user.AnswerMessage(box);
    // A script's answer is a click on the shown box's button.
    MessageBoxPeer peer(box);
    peer.Box.setWindowModality(Qt::ApplicationModal);
    // The box is shown without waiting, so the script's answer can click one of its buttons.
    peer.Box.show();
    const TModalResult answer = user.AnswerMessage(box);
    QAbstractButton* b = peer.ButtonOf(answer);
    if (!b) return answer; // not a button of the box: the caller reports it
    // The synthetic click counts as sent input, so the focus logic in the event filter leaves it
    // alone.
    ++FSending;
    Click(b, b->rect().center());
    --FSending;
    // The result of the button actually clicked, or the answer itself if none was.
    return peer.Result(answer);
}

bool QtBackend::ExecuteOpenDialog(TOpenDialog& dialog, User& user) {
    // Dialogs are always answered by the user; the person gets the Qt dialogs of ScreenUser.
    return user.AnswerOpenDialog(dialog);
}

bool QtBackend::ExecuteColorDialog(TColorDialog& dialog, User& user) {
    return user.AnswerColorDialog(dialog);
}

void QtBackend::CursorChanged(TCursor cursor) {
    // Both wait cursors become Qt's wait cursor. The flag keeps at most one override pushed, so
    // repeated changes never stack.
    const bool wait = cursor == crHourGlass || cursor == crSQLWait;
    if (wait && !FWaitCursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (!wait && FWaitCursor)
        QApplication::restoreOverrideCursor();
    FWaitCursor = wait;
}

void QtBackend::ClipboardChanged(const std::string& text) {
    QClipboard* clip = QGuiApplication::clipboard();
    // Empty text clears the clipboard rather than putting empty text on it.
    if (text.empty()) {
        clip->clear();
        return;
    }
    auto* data = new QMimeData;
    const QString plain = Q(text);
    data->setText(plain);
    // Tab-separated rows paste into a spreadsheet's columns; an HTML table says the same
    // to programs that prefer it.
    if (plain.contains('\t')) {
        QString html = "<table>";
        // Rows are split on CRLF with empty rows dropped. "a\tb\r\nc\td" gives
        // <table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>.
        for (const QString& row : plain.split("\r\n", Qt::SkipEmptyParts)) {
            html += "<tr>";
            for (const QString& cell : row.split('\t'))
                html += "<td>" + cell.toHtmlEscaped() + "</td>";
            html += "</tr>";
        }
        html += "</table>";
        data->setHtml(html);
    }
    // QClipboard takes ownership of the mime data.
    clip->setMimeData(data);
}

bool QtBackend::ClipboardText(std::string& text) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) return false;
    text = U(data->text());
    return true;
}

bool QtBackend::Grab(TForm& form, const std::string& pngPath) {
    // The form is synced first, so the picture shows the current model.
    SyncForm(form);
    QWidget* w = Peer(&form);
    if (!w) return false;
    return w->grab().save(Q(pngPath), "PNG");
}

void QtBackend::SetHost(QWidget* w, HWND handle, std::function<void()> moved) {
    // Only one host is watched at a time; a null window just removes the current one.
    if (FHost) FHost->removeEventFilter(this);
    FHost = w;
    FHostHandle = handle;
    FHostMoved = std::move(moved);
    if (!w) return;
    w->installEventFilter(this);
    const QRect r = w->frameGeometry();
    // The screen learns the host's outer rectangle at once, with the same exclusive edges as in
    // the event filter.
    Screen().SetMainWindow(Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1), handle);
}

std::unique_ptr<QtBackend> gOwned;
// The application this library made lives to the end of the process: a QApplication
// destroyed by the exit handlers, after its plugins went, crashes.
QApplication* gApp = nullptr;

} // namespace

void InstallBackend(int& argc, char** argv) {
    // A second install does nothing.
    if (gQt) return;
    // An existing QApplication is used as it is; one is made only if there is none.
    if (!qApp) {
        const char* platform = std::getenv("QT_QPA_PLATFORM");
        // Without a platform set, and with neither an X11 nor a Wayland display, no window can
        // open, so this fails early with a hint.
        if (!(platform && *platform) && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
            throw kv::Error("no display for windows: start a desktop session, run under Xvfb "
                            "(xvfb-run), or set QT_QPA_PLATFORM=offscreen");
        // Stored in a raw pointer that is never deleted, so the application lives until the
        // process ends.
        gApp = new QApplication(argc, argv);
    }
    gOwned = std::make_unique<QtBackend>();
    gQt = gOwned.get();
    SetBackend(gQt);
    // The person at the screen becomes the installed user; a script can install its own over it.
    SetUser(&gQt->Person);
}

bool Installed() {
    return gQt != nullptr;
}

void UninstallBackend() {
    if (!gQt) return;
    // The destructor sets the toolkit back to headless, uninstalls the screen user and clears gQt.
    gOwned.reset();
}

void SetHostMainWindow(QWidget* window, HWND handle, std::function<void()> moved) {
    if (gQt) gQt->SetHost(window, handle, std::move(moved));
}

QWidget* PeerOf(const TControl& control) {
    return gQt ? gQt->Peer(&control) : nullptr;
}

void Sync() {
    if (gQt) gQt->SyncAll();
}

bool GrabForm(TForm& form, const std::string& path) {
    return gQt && gQt->Grab(form, path);
}

} // namespace ui::qt

// A C-linkage entry point with default visibility, so the backend can be started by an unmangled
// name.
extern "C" __attribute__((visibility("default"))) void KvUiQtInstall(int* argc, char** argv) {
    ui::qt::InstallBackend(*argc, argv);
}
