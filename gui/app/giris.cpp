/*
 * Builds the main window, wires each control to its handler and keeps the connect button and the
 * terminal buttons in step with the session's connection. The constructor creates the controls
 * first, then locks them while busy and connects the handlers, and calls FormCreate last.
 * FormCreate starts the session, binds the grid to the terminal list and reads the saved download
 * options. A close that arrives during a terminal action sets the stop flag and closeWhenIdle_,
 * and the busy watcher closes the window once the action ends. The list handlers add, change and
 * delete rows of frmDM->Terminals, the first two through the modal editor frmyeni.
 */
#include "app/giris.h"

#include <QCloseEvent>
#include <QStyle>
#include <QTimer>
#include <optional>

#include "bells/zil.h"
#include "common/Cleanup.h"
#include "data/DM.h"
#include "enrol/Enrol.h"
#include "terminals/yeni.h"
#include "widgets/ActionGuard.h"
#include "widgets/BusyControls.h"
#include "widgets/BusyState.h"
#include "widgets/Controls.h"
#include "widgets/GuideKey.h"

// Set by the constructor and cleared by the destructor, but only while it still points at that
// window.
Tfrmgiris* frmgiris = nullptr;

namespace {

const QString kTitle = QStringLiteral("MERIDOX Kart/Parmakizi/Yüztanıma v1.0 [Tesra Nova]");
const QString kConnect = QStringLiteral("BAGLAN");
const QString kDisconnect = QStringLiteral("BAGLANTI_KES");

// Gives a large action button a bold size-10 caption and a 32×32 icon taken from the button's own
// style, so the icon follows the platform theme.
void BoldPicture(QPushButton* Button, QStyle::StandardPixmap Picture) {
  SetBold(Button, 10);
  Button->setIcon(Button->style()->standardIcon(Picture));
  Button->setIconSize(QSize(32, 32));
}

// A terminal's message box, titled with the active window's title (blanks
// around it dropped, at most 259 characters) or else the application's.
int ShowTerminalMessage(const QString& Text, int Flags) {
  // The cut to 259 happens before the trimming, so a title with leading blanks can end up shorter
  // than 259 characters.
  QString title = Dlg().ActiveWindowTitle().left(259);
  // Blank means any code point up to U+0020: the space and the control characters such as tab and
  // newline, but no other Unicode space.
  auto isBlank = [](QChar c) { return c.unicode() <= 0x20; };
  while (!title.isEmpty() && isBlank(title.front())) title.remove(0, 1);
  while (!title.isEmpty() && isBlank(title.back())) title.chop(1);
  // A title made only of blanks, such as "   ", trims to empty and falls back to the application
  // title.
  if (title.isEmpty()) title = ApplicationTitle();
  return Dlg().MessageBox(Text, title, Flags);
}

}  // namespace

Tfrmgiris::Tfrmgiris() {
  setObjectName(QStringLiteral("frmgiris"));
  // The global pointer is set before any control exists, so it is in place for everything the
  // constructor runs after this line.
  frmgiris = this;
  // Every control pointer is uninitialised until this call, and LockWhileBusy and the
  // ConnectAction calls below take those pointers.
  BuildControls();
  // While a terminal action runs, nothing may connect, disconnect, start
  // another terminal command, open another window or delete a terminal row.
  LockWhileBusy(this,
                {DBGrid1, BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7, BitBtn8,
                 BitBtn9, BitBtn10, BitBtn11, Button1},
                {mnuParmakizleriniSil, mnuTumVerileriAl, mnuTumVerileriAlSil, mnuParmakYuzSil});
  // The new state passed in is ignored: ShowConnectionState reads Session().Connected() itself.
  Session().AddConnectionWatcher(this, [this](bool) { ShowConnectionState(); });
  // A close that came while a terminal action ran is made once it has
  // ended, after its handler has returned.
  Session().AddBusyWatcher(this, [this](bool Busy) {
    // The zero-delay timer puts the close into the event loop, so it runs after this watcher
    // returns; closeEvent then finds Busy() false and accepts.
    if (!Busy && closeWhenIdle_) QTimer::singleShot(0, this, &QWidget::close);
  });
  InstallGuideKey(*this, [this] {
    // The batch page (TabSheet2) gets the batch guide topic; any other page gets the first-run
    // topic.
    return PageControl1->currentWidget() == TabSheet2
               ? QStringLiteral("toplu-aktarim.html#adimlar")
               : QStringLiteral("ilk-calistirma.html#ana-pencere");
  });
  ConnectAction(BitBtn4, &QPushButton::clicked, this, &Tfrmgiris::BitBtn4Click);
  ConnectAction(BitBtn5, &QPushButton::clicked, this, &Tfrmgiris::BitBtn5Click);
  ConnectAction(mnuTumVerileriAl, &QAction::triggered, this, &Tfrmgiris::mnuTumVerileriAlClick);
  ConnectAction(mnuTumVerileriAlSil, &QAction::triggered, this,
                &Tfrmgiris::mnuTumVerileriAlSilClick);
  ConnectAction(BitBtn11, &QPushButton::clicked, this, &Tfrmgiris::BitBtn11Click);
  ConnectAction(BitBtn13, &QPushButton::clicked, this, &Tfrmgiris::BitBtn13Click);
  ConnectAction(Button1, &QPushButton::clicked, this, &Tfrmgiris::Button1Click);
  ConnectAction(BitBtn6, &QPushButton::clicked, this, &Tfrmgiris::BitBtn6Click);
  ConnectAction(BitBtn7, &QPushButton::clicked, this, &Tfrmgiris::BitBtn7Click);
  ConnectAction(BitBtn8, &QPushButton::clicked, this, &Tfrmgiris::BitBtn8Click);
  ConnectAction(mnuParmakizleriniSil, &QAction::triggered, this,
                &Tfrmgiris::erminaldeTanmlTmParmakizleriniSil1Click);
  ConnectAction(mnuParmakYuzSil, &QAction::triggered, this,
                &Tfrmgiris::CihazdaTanmltmparmaky1Click);
  ConnectAction(BitBtn9, &QPushButton::clicked, this, &Tfrmgiris::BitBtn9Click);
  ConnectAction(BitBtn10, &QPushButton::clicked, this, &Tfrmgiris::BitBtn10Click);
  ConnectAction(Button2, &QPushButton::clicked, this, &Tfrmgiris::Button2Click);
  ConnectAction(BitBtn1, &QPushButton::clicked, this, &Tfrmgiris::BitBtn1Click);
  ConnectAction(BitBtn2, &QPushButton::clicked, this, &Tfrmgiris::BitBtn2Click);
  ConnectAction(BitBtn3, &QPushButton::clicked, this, &Tfrmgiris::BitBtn3Click);
  // Ctrl+Delete in the grid deletes in place, which is not the same call as the Sil button makes.
  ConnectAction(DBGrid1, &TDBGrid::CtrlDeletePressed, this, &Tfrmgiris::DBGrid1CtrlDeletePressed);
  // Runs last because it fills LabelLibrary, the grid and the option controls, and by then the
  // connection watcher is installed.
  FormCreate();
}

Tfrmgiris::~Tfrmgiris() {
  // The session is closed only when one exists and it has a terminal SDK; otherwise the destructor
  // leaves it alone.
  if (HasSession() && Session().HasTerminalSdk()) FormClose();
  // The check keeps this destructor from clearing the pointer of a window created later.
  if (frmgiris == this) frmgiris = nullptr;
}

void Tfrmgiris::BuildControls() {
  // The width of 932 is why the work controls placed at x=936 further down exist but are never
  // seen.
  setFixedSize(932, 527);
  SetSmallFont(this);
  setWindowFlags(FixedWindowFlags(Qt::Window));

  DBGrid1 = MakeGrid(QStringLiteral("DBGrid1"), this, {8, 8, 393, 353});
  // A right-click then emits customContextMenuRequested with a point in viewport coordinates,
  // which the lambda maps to global coordinates for popup.
  DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  mnuParmakizleriniSil =
      PopupMenu1->addAction(QStringLiteral("Terminalde Tanımlı Tüm Parmakizlerini Sil"));
  PopupMenu1->addSeparator();
  mnuTumVerileriAl = PopupMenu1->addAction(QStringLiteral("Tüm Verileri Al (silmez)"));
  mnuTumVerileriAlSil =
      PopupMenu1->addAction(QStringLiteral("Tüm Verileri Al(aldıktan sonra cihazdan sil)"));
  mnuParmakYuzSil =
      PopupMenu1->addAction(QStringLiteral("Cihazda Tanımlı tüm parmak/yüz'leri sil"));
  connect(DBGrid1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(At)); });

  BitBtn1 = MakeButton(QStringLiteral("BitBtn1"), QStringLiteral("Ekle"), this, {8, 376, 121, 33});
  BitBtn2 =
      MakeButton(QStringLiteral("BitBtn2"), QStringLiteral("Değiştir"), this, {144, 376, 121, 33});
  BitBtn3 = MakeButton(QStringLiteral("BitBtn3"), QStringLiteral("Sil"), this, {280, 376, 121, 33});

  PageControl1 = Named(new QTabWidget(this), QStringLiteral("PageControl1"), {408, 0, 313, 361});
  TabSheet1 =
      MakeTab(PageControl1, QStringLiteral("TabSheet1"), QStringLiteral("Standart Veri Aktarımı"));
  TabSheet2 =
      MakeTab(PageControl1, QStringLiteral("TabSheet2"), QStringLiteral("Toplu Veri Aktarımı"));

  // Starts with the connect caption; ShowConnectionState swaps in kDisconnect whenever the session
  // reports a connection.
  BitBtn4 = MakeButton(QStringLiteral("BitBtn4"), kConnect, TabSheet1, {32, 24, 209, 81});
  BoldPicture(BitBtn4, QStyle::SP_DriveNetIcon);
  BitBtn5 = MakeButton(QStringLiteral("BitBtn5"), QStringLiteral("Verileri Aktar"), TabSheet1,
                       {24, 184, 209, 65});
  BoldPicture(BitBtn5, QStyle::SP_ArrowDown);
  ProgressBar1 =
      Named(new QProgressBar(TabSheet1), QStringLiteral("ProgressBar1"), {28, 257, 205, 16});
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);

  // The second page: the batch over every terminal of the list.
  Label4 = MakeLabel(QStringLiteral("Label4"),
                     QStringLiteral("Sadece Modülü pdks olanlardan veri alır"), TabSheet2, {46, 8});
  Label4->setStyleSheet(QStringLiteral("color: red"));
  Label4->hide();
  BitBtn11 = MakeButton(QStringLiteral("BitBtn11"), QStringLiteral("Bağlanıp Verileri Aktar"),
                        TabSheet2, {46, 35, 203, 105});
  BitBtn11->setIcon(BitBtn11->style()->standardIcon(QStyle::SP_BrowserReload));
  // Column 0 holds the terminal name, and column 1 the state that TBatchView fills in while a
  // batch runs.
  ListView1 = Named(new QTreeWidget(TabSheet2), QStringLiteral("ListView1"), {0, 146, 297, 86});
  ListView1->setHeaderLabels({QStringLiteral("Terminal"), QStringLiteral("Durum")});
  ListView1->setRootIsDecorated(false);
  ListView1->setColumnWidth(0, 110);
  Memo3 = MakeMemo(QStringLiteral("Memo3"), TabSheet2, {0, 234, 297, 60});
  Memo3->setFrameShape(QFrame::NoFrame);
  BitBtn13 = MakeButton(QStringLiteral("BitBtn13"), QStringLiteral("işlemi iptal et"), TabSheet2,
                        {40, 300, 201, 25});
  BitBtn13->setEnabled(false);  // only while a batch runs

  Label1 = MakeLabel(QStringLiteral("Label1"), QStringLiteral("Aktarılan Kayıt Sayısı:"), this,
                     {416, 368});
  Label1->hide();
  LabelTotal = MakeLabel(QStringLiteral("LabelTotal"), QStringLiteral("0"), this, {568, 368});
  LabelTotal->hide();
  LabelLibrary = Named(new QLabel(this), QStringLiteral("LabelLibrary"), {8, 416, 560, 42});
  LabelLibrary->setWordWrap(true);
  LabelLibrary->setTextInteractionFlags(Qt::TextSelectableByMouse);

  BitBtn7 = MakeButton(QStringLiteral("BitBtn7"), QStringLiteral("Tarih-Saat Oku"), this,
                       {8, 464, 113, 41});
  BitBtn6 = MakeButton(QStringLiteral("BitBtn6"), QStringLiteral("Tarih-Saat Ayarla"), this,
                       {128, 464, 113, 41});
  BitBtn8 = MakeButton(QStringLiteral("BitBtn8"), QStringLiteral("Admin İptal"), this,
                       {248, 464, 113, 41});
  BitBtn9 = MakeButton(QStringLiteral("BitBtn9"), QStringLiteral("Zil Saatleri(24)"), this,
                       {376, 464, 105, 41});
  BitBtn10 =
      MakeButton(QStringLiteral("BitBtn10"), QStringLiteral("Parmakizi"), this, {488, 464, 81, 41});

  Memo4 = MakeMemo(QStringLiteral("Memo4"), this, {574, 390, 353, 121});
  Memo4->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo4->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo4->setLineWrapMode(QPlainTextEdit::NoWrap);

  GroupBox1 = MakeGroup(QStringLiteral("GroupBox1"), {}, this, {768, 8, 153, 121});
  CheckBox2 = MakeCheckBox(QStringLiteral("CheckBox2"), QStringLiteral("aldıktan sonra veri sil"),
                           GroupBox1, {8, 12, 143, 17});
  // Hidden, but ReadDownloadOptions still sets it and Button2Click still saves it, so the stored
  // DeleteAfterRead value passes through unchanged.
  CheckBox2->hide();
  CheckBox1 = MakeCheckBox(QStringLiteral("CheckBox1"), QStringLiteral("2. veri dosyası kaydet"),
                           GroupBox1, {8, 36, 143, 17});
  Label2 = MakeLabel(QStringLiteral("Label2"), QStringLiteral("aynı anda"), GroupBox1, {8, 58});
  SpinEdit1 = Named(new QSpinBox(GroupBox1), QStringLiteral("SpinEdit1"), {66, 55, 79, 21});
  SpinEdit1->setSuffix(QStringLiteral(" terminal"));
  // QSpinBox clamps values to this range, so a stored Parallel of 0 shows as 1, and pressing
  // "kaydet" then saves 1.
  SpinEdit1->setRange(1, kMaxParallel);
  SpinEdit1->setValue(kDefaultParallel);
  Button2 =
      MakeButton(QStringLiteral("Button2"), QStringLiteral("kaydet"), GroupBox1, {8, 80, 137, 25});

  GroupBox2 = MakeGroup(QStringLiteral("GroupBox2"), {}, this, {752, 160, 169, 105});
  // Pointers to the three member pointers let one loop fill RadioButton1 to RadioButton3, placed
  // at y = 8, 28 and 48.
  QRadioButton** radios[] = {&RadioButton1, &RadioButton2, &RadioButton3};
  for (int i = 0; i < 3; ++i) {
    *radios[i] = MakeRadio(QStringLiteral("RadioButton%1").arg(i + 1), {}, GroupBox2,
                           {8, 8 + i * 20, 150, 17});
    (*radios[i])->hide();
  }
  Button1 = MakeButton(QStringLiteral("Button1"), QStringLiteral("sdkart->text (veri.txt)"),
                       GroupBox2, {8, 70, 153, 25});

  // Work controls placed beyond the visible client area.
  Memo1 = MakeMemo(QStringLiteral("Memo1"), this, {936, 8, 185, 89});
  Memo2 = MakeMemo(QStringLiteral("Memo2"), this, {936, 104, 185, 89});
  Edit1 = MakeEdit(QStringLiteral("Edit1"), this, {936, 200, 121, 21});
  SpeedButton1 = MakeToolButton(QStringLiteral("SpeedButton1"), QStringLiteral("Time Zone"), this,
                                {936, 232, 81, 22});
}

// BitBtn4 is not in the list, so the connect/disconnect toggle stays usable without a connection.
void Tfrmgiris::SetTerminalButtonsEnabled(bool Enabled) {
  for (QPushButton* b : {BitBtn5, BitBtn6, BitBtn7, BitBtn8, BitBtn9, BitBtn10})
    b->setEnabled(Enabled);
}

void Tfrmgiris::FormCreate() {
  // The session is started before anything reads from it: the library label and the databases.
  Session().Start();
  setWindowTitle(kTitle);
  LabelLibrary->setText(Session().SdkDescription());
  PageControl1->setCurrentIndex(0);
  // These buttons stay off until the connection watcher reports a connection.
  SetTerminalButtonsEnabled(false);
  frmDM->DataSource3.SetColumns({{QStringLiteral("Terminal"), QStringLiteral("Terminal"), 150},
                                 {QStringLiteral("Tip"), QStringLiteral("Tip"), 70},
                                 {QStringLiteral("Ip"), QStringLiteral("IP"), 130}});
  // The columns are set on the data source first, so the grid takes them when it is bound.
  DBGrid1->SetDataSource(&frmDM->DataSource3);
  // A database or settings error ends the start-up here; the window still opens.
  RunGuarded([this] {
    Session().OpenDatabases(*frmDM, [](const QString& Text) {
      Dlg().MessageBox(Text, QStringLiteral("UYARI"), MB_OK | MB_ICONINFORMATION);
    });
    // This runs only after OpenDatabases returns; if it throws, the option controls keep their
    // built defaults, such as kDefaultParallel in SpinEdit1.
    ReadDownloadOptions();
  });
}

void Tfrmgiris::ReadDownloadOptions() {
  const TDownloadOptions options = Session().ReadDownloadOptions();
  CheckBox1->setChecked(options.SecondDataFile);
  CheckBox2->setChecked(options.DeleteAfterRead);
  SpinEdit1->setValue(options.Parallel);
}

void Tfrmgiris::Button2Click() {
  // The braces fill TDownloadOptions in the order SecondDataFile, DeleteAfterRead, Parallel, which
  // is the order ReadDownloadOptions reads them back.
  Session().WriteDownloadOptions(
      {CheckBox1->isChecked(), CheckBox2->isChecked(), SpinEdit1->value()});
}

void Tfrmgiris::BitBtn4Click() {
  TTerminalSession& session = Session();
  TTerminalList& terminals = frmDM->Terminals;
  // The selected row is read on every press, the disconnect included.
  const TConnInfo info = terminals.ConnectionRequest(TTerminalList::TColumns::Every);

  // The same button disconnects when a connection is open; the caption and the buttons then follow
  // through the connection watcher.
  if (session.Connected()) {
    DisconnectTerminal();
    return;
  }
  // The terminal buttons are off during the connect, and a failed connect leaves them off.
  SetTerminalButtonsEnabled(false);
  bool connected = false;
  {
    // The connect may wait for the SDK's time-out.
    TBusyState busy = TBusyState::CursorOnly();
    connected = session.Connect(info, terminals.CurrentName());
  }
  if (!connected) {
    ShowTerminalMessage(session.ConnectFailureText(), MB_OK | MB_ICONWARNING);
    return;
  }
  // A terminal an earlier run left disabled was enabled first: said once,
  // in the log beside the download.
  const QString leftDisabled = LeftDisabledText(session.TerminalSdk());
  if (!leftDisabled.isEmpty()) Memo4->appendPlainText(leftDisabled);
}

void Tfrmgiris::DisconnectTerminal() {
  Session().Disconnect();
}

void Tfrmgiris::ShowConnectionState() {
  const bool connected = Session().Connected();
  BitBtn4->setText(connected ? kDisconnect : kConnect);
  // The buttons are switched on or off together with the caption, so the two never disagree.
  SetTerminalButtonsEnabled(connected);
}

void Tfrmgiris::ShowModalHidden(QDialog& Window) {
  hide();
  // The scope guard shows the main window again even when ShowModal throws.
  TScopeExit showAgain([this] { show(); });
  Dlg().ShowModal(Window);
}

void Tfrmgiris::BitBtn9Click() {
  ShowModalHidden(*frmzil);
}

void Tfrmgiris::BitBtn10Click() {
  // Puts the connected terminal's name in the enrol window before it opens.
  frmEnrol->Label3->setText(Session().Terminal().Name);
  ShowModalHidden(*frmEnrol);
}

void Tfrmgiris::FormClose() {
  Session().Close();
}

// The window stays open while a terminal action runs: closing it would
// release the connection the action is using. A download or batch is
// stopped at its next record instead, its terminals are enabled, and then
// the window closes.
void Tfrmgiris::closeEvent(QCloseEvent* Event) {
  if (Session().Busy()) {
    // The flag stays set, so nothing more starts in a window that is closing.
    StopTerminalWork();
    closeWhenIdle_ = true;
    // Ignoring the event keeps the window open; the busy watcher installed in the constructor
    // closes it once the action ends.
    Event->ignore();
    return;
  }
  // RunGuarded means a failure while closing the session still lets the window close.
  RunGuarded([this] { FormClose(); });
  Event->accept();
}

// ---- The terminal list -----------------------------------------------------

void Tfrmgiris::BitBtn1Click() {
  // The editor is reset for a new row before it is shown modally.
  frmyeni->StartNew();
  Dlg().ShowModal(*frmyeni);
}

// A row no longer in the table opens the editor empty-handed, as it always
// has: its save then changes nothing but the list's view of that row.
void Tfrmgiris::BitBtn2Click() {
  TTerminalList& terminals = frmDM->Terminals;
  // With an empty list there is no current row to change, so nothing opens.
  if (terminals.IsEmpty()) return;
  std::optional<TTerminalRow> row;
  if (terminals.CurrentStored()) row = terminals.Current();
  frmyeni->StartChange(row);
  Dlg().ShowModal(*frmyeni);
}

void Tfrmgiris::BitBtn3Click() {
  TTerminalList& terminals = frmDM->Terminals;
  // As with change, an empty list has no row to delete, so there is no question.
  if (terminals.IsEmpty()) return;
  if (Dlg().MessageBox(QStringLiteral("Seçili kaydı Silmek İstiyor musunuz...?"),
                       QStringLiteral("UYARI"), MB_YESNO) == IDNO)
    return;
  // Deletes through the ordinary list call, unlike the grid's Ctrl+Delete, which keeps the grid's
  // place.
  terminals.DeleteCurrent();
}

// Deletes through the list itself: the grid keeps its place on the row that
// followed, or the one before when the last row went.
void Tfrmgiris::DBGrid1CtrlDeletePressed() {
  TTerminalList& terminals = frmDM->Terminals;
  if (terminals.IsEmpty()) return;
  if (!Dlg().Confirm(QStringLiteral("Delete record?"))) return;
  terminals.DeleteCurrentInPlace();
}
