#include "cli/CommandLine.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <functional>
#include <utility>
#include <vector>

#include "attendance/Batch.h"
#include "attendance/DownloadLock.h"
#include "cli/Console.h"
#include "common/Cleanup.h"
#include "common/Errors.h"
#include "common/StopSignals.h"
#include "data/DM.h"
#include "session/ProgramFolder.h"
#include "session/TerminalSession.h"

namespace {

const char kUsage[] =
    "Kullanım: meridox [--folder KLASÖR]                 pencereyi açar\n"
    "          meridox KOMUT [SEÇENEK] [--folder KLASÖR]\n"
    "Komutlar pencere açmadan, program klasöründeki Data.mdb'deki tüm terminallerle çalışır.\n"
    "\n"
    "  --download-all [--retries N]  her terminalden yeni kayıtları alır ve veri.txt,\n"
    "                                yedek_K20 (ve seçildiyse veri2.txt) dosyalarına ekler;\n"
    "                                ulaşılamayan ya da yarıda kalan terminal N kez daha denenir\n"
    "      [--lock-wait SANİYE]      başka bir veri aktarımı sürüyorsa en çok bu kadar\n"
    "                                bekler (varsayılan 600), sonra vazgeçip 1 ile çıkar\n"
    "  --check                       her terminale bağlanıp bağlantıyı keser, sonucu yazar\n"
    "  --set-time-all                her terminalin saatini bilgisayarın saatine ayarlar\n"
    "      [--parallel N]            bu üç komutta aynı anda en çok N terminal (1-32);\n"
    "                                verilmezse Settings.ini [Options] Paralel, o da yoksa 16.\n"
    "                                Aynı seri porttaki ya da USB'deki terminaller ve aynı\n"
    "                                adresteki satırlar sırayla, ağdakiler birlikte çalışır;\n"
    "                                dosyalara her terminalin satırları liste sırasıyla yazılır\n"
    "  --version                     sürümü yazar\n"
    "  --help                        bu açıklamayı yazar\n"
    "  --folder KLASÖR               program klasörü: Data.mdb, Log.mdb, Settings.ini ve\n"
    "                                veri dosyaları burada; verilmezse MERIDOX_HOME, o da\n"
    "                                yoksa programın kendi klasörü, oraya yazılamıyorsa\n"
    "                                %1\n"
    "                                (--folder ya da MERIDOX_HOME ile verilen klasör\n"
    "                                önceden var olmalı; kullanıcının klasörü ilk\n"
    "                                kullanımda oluşturulur)\n"
    "\n"
    "SIGTERM, SIGINT (Ctrl+C) ve SIGHUP (Windows'ta Ctrl+C, Ctrl+Break, konsolun\n"
    "kapatılması, oturumun ya da bilgisayarın kapanması) işlemi durdurur: yeni\n"
    "terminal başlatılmaz, sürmekte olan aktarımlar o anki kaydın sonunda biter,\n"
    "terminaller etkinleştirilir ve özet yazılır. Standart çıktıya yazılamazsa da\n"
    "(| head gibi) aynısı olur. Kalan kayıtlar bir sonraki aktarımda gelir.\n"
    "\n"
    "Çıkış durumu: 0 tüm terminaller başarılı, 1 en az bir terminalde hata,\n"
    "2 hatalı komut satırı, program klasörü ya da veritabanı bulunamadı,\n"
    "3 işlem bitmeden durduruldu.\n";

constexpr int kMaxRetries = 100;
// How long --download-all waits for another download by default: longer
// than a large terminal's walk, and than a lock left behind on another
// computer takes to count as stale; shorter than the usual collection period.
constexpr int kDefaultLockWaitSeconds = 600;
constexpr int kMaxLockWaitSeconds = 86400;

// Standard output that can no longer be written (a pipe whose reader went,
// a full disk, the file-size limit) stops the run as a stop signal does:
// nobody reads what it tells any more. Set once per run.
bool outputLost = false;

void Out(const QString& Text) {
  if (outputLost) return;
  const QString failed = WriteStream(stdout, Text);
  if (failed.isEmpty()) return;
  outputLost = true;
  TStopSignals::Ask(QStringLiteral("standart çıktıya yazılamadı: %1").arg(failed));
}
void Err(const QString& Text) {
  WriteStream(stderr, "meridox: " + Text + "\n");
}

// Whether the run was asked to stop; the first time it is seen, standard
// error says so and what happens now.
class TStopNotice {
 public:
  bool Asked() {
    if (!TStopSignals::Asked()) return false;
    if (!told_)
      Err(QStringLiteral("işlem durduruluyor (%1): yeni terminal başlatılmıyor, sürmekte olan "
                         "aktarımlar o anki kaydın sonunda bitiyor ve terminaller "
                         "etkinleştiriliyor")
              .arg(TStopSignals::AskedBy()));
    told_ = true;
    return true;
  }

 private:
  bool told_ = false;
};

// The exit status of a run whose terminals are done: CutShort when the stop
// left terminals unstarted or unfinished.
int ExitStatus(bool CutShort, bool Failed) {
  if (CutShort && TStopSignals::Asked()) return kExitStopped;
  // The files are whole, but whoever reads the output misses lines.
  if (outputLost) return kExitTerminalFailed;
  return Failed ? kExitTerminalFailed : kExitOk;
}

int Usage(const QString& Problem) {
  Err(Problem);
  Err(QStringLiteral("yardım için: meridox --help"));
  return kExitUsage;
}

// The fleet on the console: each terminal's line as it ends and, when they
// did not end in list order, the lines again in list order before the
// totals. On a terminal screen one progress line for the whole fleet stands
// below the lines; nothing of it on a pipe or a file.
class TConsoleFleet final : public TFleetReport {
 public:
  TConsoleFleet(bool Bar, const QList<TBatchTerminal>& Terminals)
      : bar_(Bar),
        steps_(Terminals.size(), TTerminalStep::Waiting),
        records_(Terminals.size(), 0),
        lines_(Terminals.size()) {}
  bool Cancelled() override { return stop_.Asked(); }
  void Step(int Index, TTerminalStep Step, qint64 Records) override {
    steps_[Index] = Step;
    records_[Index] = Records;
    ShowBar();
  }
  // Terminal Index ended with Line (one or more lines, no line break at the end).
  void Ended(int Index, const QString& Line) {
    ClearBar();
    Out(Line + QLatin1Char('\n'));
    lines_[Index] = Line;
    outOfOrder_ = outOfOrder_ || Index < lastEnded_;
    lastEnded_ = Index;
    ShowBar();
  }
  // Before the totals: the lines in list order, when they came in another.
  void Recap() {
    ClearBar();
    if (!outOfOrder_) return;
    Out(QStringLiteral("Liste sırasıyla:\n"));
    for (const QString& line : lines_)
      if (!line.isNull()) Out(line + QLatin1Char('\n'));
  }

 private:
  void ClearBar() {
    if (shown_) Out(QStringLiteral("\r\033[K"));
    shown_ = false;
  }

  void ShowBar() {
    if (!bar_) return;
    int ended = 0, running = 0;
    qint64 records = 0;
    for (int i = 0; i < steps_.size(); ++i) {
      const TTerminalStep s = steps_[i];
      ended += s == TTerminalStep::Done || s == TTerminalStep::Failed ? 1 : 0;
      running += s == TTerminalStep::Connecting || s == TTerminalStep::Walking ? 1 : 0;
      records += records_[i];
    }
    Out(QStringLiteral("\r\033[K%1/%2 terminal bitti, %3 sürüyor, %4 kayıt")
            .arg(ended)
            .arg(steps_.size())
            .arg(running)
            .arg(records));
    shown_ = true;
  }

  bool bar_;
  TStopNotice stop_;
  bool shown_ = false;
  QList<TTerminalStep> steps_;
  QList<qint64> records_;
  QStringList lines_;
  int lastEnded_ = -1;
  bool outOfOrder_ = false;
};

// The batch on the console. Nobody is there to cancel: a wait for the
// download lock gives up by itself after LockWaitSeconds. After the first
// failed connect the line ConnectHint, when there is one.
class TConsoleBatch final : public TBatchReport {
 public:
  TConsoleBatch(bool Bar, const QList<TBatchTerminal>& Terminals, const QString& AppPath,
                int LockWaitSeconds, QString ConnectHint)
      : fleet_(Bar, Terminals),
        appPath_(AppPath),
        lockWaitMs_(LockWaitSeconds * 1000LL),
        connectHint_(std::move(ConnectHint)) {}
  void Waiting() override {
    Err(DownloadWaitingText());
    waiting_.start();
  }
  bool Cancelled() override {
    // Asked while waiting for the lock and between terminals: a stop ends
    // either; only the wait has a bound.
    if (fleet_.Cancelled()) return true;
    if (begun_ || !waiting_.isValid() || waiting_.elapsed() < lockWaitMs_) return false;
    // The lock may have come just as the bound ran out: then the batch runs.
    if (LockIsOurs()) return false;
    gaveUp_ = true;
    return true;
  }
  // The wait for the lock ran out: nothing was downloaded.
  bool GaveUp() const { return gaveUp_; }
  void Recovered(const QString& Text) override { Out(Text + QLatin1Char('\n')); }
  void Step(int Index, TTerminalStep Step, qint64 Records) override {
    begun_ = true;
    fleet_.Step(Index, Step, Records);
  }
  void Done(int Index, const TBatchTerminal& Terminal, const TBatchItem& Item) override {
    begun_ = true;
    QString line = BatchItemLine(Terminal, Item);
    // After a failed walk the operator must know what was kept.
    if (!Item.Ok && Item.Walked)
      line += QLatin1Char('\n') + Terminal.Name + QStringLiteral(": ") +
              WrittenRecordsText(Item.Records);
    if (Item.ConnectFailed && !connectHint_.isEmpty())
      line += QLatin1Char('\n') + std::exchange(connectHint_, {});
    fleet_.Ended(Index, line);
  }
  void Finished(const TBatchTotals& Totals) override {
    fleet_.Recap();
    Out(BatchTotalsLine(Totals) + QLatin1Char('\n'));
  }

 private:
  bool LockIsOurs() const {
    QLockFile file(TDownloadLock::FileName(appPath_));
    qint64 pid = 0;
    QString host, program;
    return file.getLockInfo(&pid, &host, &program) && pid == QCoreApplication::applicationPid() &&
           host == QSysInfo::machineHostName();
  }

  TConsoleFleet fleet_;
  QString appPath_;
  qint64 lockWaitMs_;
  QElapsedTimer waiting_;
  QString connectHint_;
  bool begun_ = false;
  bool gaveUp_ = false;
};

// Runs Action on every terminal, connected, up to Parallel at once; one line
// each as it ends, and after the first failed connect the line ConnectHint
// when there is one. Returns the exit status.
int ForEveryTerminal(TTerminalSession& Session, const QList<TBatchTerminal>& Terminals,
                     int Parallel, const std::function<QString(TFKAttendObject&, bool& Ok)>& Action,
                     QString ConnectHint) {
  const int count = static_cast<int>(Terminals.size());
  // Each filled by its terminal's worker, read once it has ended.
  struct TResult {
    bool Ok = false;
    bool ConnectFailed = false;
    QString Text;
  };
  std::vector<TResult> results(count);
  TFleetWork work;
  work.Serve = [&](TFKAttendObject& Sdk, int Index, TFleetSteps& Steps) {
    const TBatchTerminal& t = Terminals[Index];
    bool done = false;
    QString text;
    Steps.Set(TTerminalStep::Connecting);
    if (!t.RowError.isEmpty()) {
      text = QStringLiteral("HATA - ") + t.RowError;
    } else if (!Sdk.Connect(t.Info)) {
      text = QStringLiteral("HATA - ") + Sdk.LastErrorText();
      results[Index].ConnectFailed = true;
    } else {
      TScopeExit disconnect([&Sdk] { Sdk.Disconnect(); });
      Steps.Set(TTerminalStep::Walking);
      // Enabled at the connect when an earlier run left it disabled: said
      // on its line; one that stays disabled fails without its action.
      const QString leftDisabled = LeftDisabledText(Sdk);
      if (Sdk.LeftDisabledAtConnect() == TFKAttendObject::TLeftDisabled::NotEnabled) {
        text = QStringLiteral("HATA - ") + leftDisabled;
      } else {
        try {
          text = Action(Sdk, done);
        } catch (const EAppError& e) {
          done = false;
          text = QStringLiteral("HATA - ") + e.Text();
        }
        if (!leftDisabled.isEmpty()) text += QStringLiteral(" - ") + leftDisabled;
      }
    }
    results[Index].Ok = done;
    results[Index].Text = text;
    Steps.Set(done ? TTerminalStep::Done : TTerminalStep::Failed);
  };
  TConsoleFleet report(IsConsole(stdout), Terminals);
  int ended = 0, failed = 0;
  work.Ended = [&](int Index) {
    const TResult& result = results[Index];
    ++ended;
    if (!result.Ok) ++failed;
    QString text = result.Text;
    if (result.ConnectFailed && !ConnectHint.isEmpty())
      text += QLatin1Char('\n') + std::exchange(ConnectHint, {});
    report.Ended(Index, Terminals[Index].Name + QStringLiteral(": ") + text);
    return true;
  };
  const bool all = RunFleet(Session.TerminalSdk(), Session.MoreTerminalSdks(), Parallel, Terminals,
                            work, report);
  report.Recap();
  if (all) {
    Out(QStringLiteral("İşlem tamamlandı. Terminal: %1, Hatalı: %2\n").arg(count).arg(failed));
  } else {
    // Only a stop leaves terminals unstarted here; those in flight ended
    // their work (a clock setting enables its terminal again).
    Out(QStringLiteral("İşlem durduruldu. Terminal: %1, Hatalı: %2, Başlatılmayan: %3\n")
            .arg(ended)
            .arg(failed)
            .arg(count - ended));
  }
  return ExitStatus(!all, failed > 0);
}

QString CheckOne(TFKAttendObject&, bool& Ok) {
  Ok = true;
  return QStringLiteral("bağlantı başarılı");
}

// As "Tarih-Saat Ayarla": the clock is set between disabling and enabling;
// a terminal that cannot be enabled again (not even over a new connection)
// fails and says so.
QString SetTimeOne(TFKAttendObject& Sdk, bool& Ok) {
  TTerminalBracket terminal(Sdk, TTerminalBracket::TEnableWhen::Disabled);
  if (!terminal.Disable()) return QStringLiteral("HATA - ") + Sdk.LastErrorText();
  Ok = SetClockToComputerTime(Sdk);
  QString text =
      Ok ? QStringLiteral("cihaz tarih saati ayarlandı..")
         : QStringLiteral("HATA...tarih saat ayarlanamadı.. (%1)").arg(Sdk.LastErrorText());
  const QString notEnabled = terminal.Enable();
  if (!notEnabled.isEmpty()) {
    Ok = false;
    text += QStringLiteral(" - HATA - ") + notEnabled;
  }
  return text;
}

using TCommand = TProgramOptions::TCommand;

TCommand CommandNamed(const QString& Argument) {
  static const QList<QPair<QLatin1String, TCommand>> commands = {
      {QLatin1String("--download-all"), TCommand::DownloadAll},
      {QLatin1String("--check"), TCommand::Check},
      {QLatin1String("--set-time-all"), TCommand::SetTimeAll},
      {QLatin1String("--help"), TCommand::Help},
      {QLatin1String("--version"), TCommand::Version}};
  for (const auto& [name, command] : commands)
    if (Argument == name) return command;
  return TCommand::None;
}

}  // namespace

QString VersionText() {
  return QStringLiteral("meridox " MERIDOX_VERSION);
}

TProgramOptions ReadProgramOptions(const QStringList& Arguments) {
  TProgramOptions o;
  o.LockWaitSeconds = kDefaultLockWaitSeconds;
  bool retries = false;
  bool lockWait = false;
  bool parallel = false;
  // The first problem in the order of the arguments is the one told.
  auto problem = [&o](const QString& Text) {
    if (o.Problem.isEmpty()) o.Problem = Text;
  };
  // The number after an option, within 0..Most; false when it is missing
  // or no such number.
  auto number = [&Arguments](int& i, int Most, int& Value) {
    bool ok = false;
    Value = i + 1 < Arguments.size() ? Arguments[++i].toInt(&ok) : 0;
    return ok && Value >= 0 && Value <= Most;
  };
  for (int i = 1; i < Arguments.size(); ++i) {
    const QString& a = Arguments[i];
    const TCommand command = CommandNamed(a);
    if (a == QLatin1String("--folder")) {
      o.Folder = i + 1 < Arguments.size() ? Arguments[++i] : QString();
      if (!o.Folder.isEmpty()) continue;  // the window's own
      problem(QStringLiteral("--folder için bir klasör gerekli"));
    } else if (a == QLatin1String("--quit-after-start")) {
      o.QuitAfterStart = true;
      // The window's own, and no option of a command.
      problem(QStringLiteral("bilinmeyen seçenek: %1").arg(a));
      continue;
    } else if (a == QLatin1String("--lock-wait")) {
      lockWait = true;
      if (!number(i, kMaxLockWaitSeconds, o.LockWaitSeconds))
        problem(QStringLiteral("--lock-wait için 0 ile %1 arasında bir saniye sayısı gerekli")
                    .arg(kMaxLockWaitSeconds));
    } else if (a == QLatin1String("--parallel")) {
      parallel = true;
      if (!number(i, kMaxParallel, o.Parallel) || o.Parallel < 1)
        problem(
            QStringLiteral("--parallel için 1 ile %1 arasında bir sayı gerekli").arg(kMaxParallel));
    } else if (a == QLatin1String("--retries")) {
      retries = true;
      if (!number(i, kMaxRetries, o.Retries))
        problem(
            QStringLiteral("--retries için 0 ile %1 arasında bir sayı gerekli").arg(kMaxRetries));
    } else if (command != TCommand::None) {
      if (o.Command != TCommand::None) problem(QStringLiteral("tek bir komut verilebilir"));
      o.Command = command;
    } else {
      problem(QStringLiteral("bilinmeyen seçenek: %1").arg(a));
    }
    o.CommandLine = true;
  }
  if (retries && o.Command != TCommand::DownloadAll)
    problem(QStringLiteral("--retries yalnızca --download-all ile kullanılır"));
  if (lockWait && o.Command != TCommand::DownloadAll)
    problem(QStringLiteral("--lock-wait yalnızca --download-all ile kullanılır"));
  if (parallel && o.Command != TCommand::DownloadAll && o.Command != TCommand::Check &&
      o.Command != TCommand::SetTimeAll)
    problem(QStringLiteral(
        "--parallel yalnızca --download-all, --check ve --set-time-all ile kullanılır"));
  if (o.Command == TCommand::None) problem(QStringLiteral("komut verilmedi"));
  return o;
}

TProgramOptions ReadProgramOptions(int argc, char* argv[]) {
  return ReadProgramOptions(ProgramArguments(argc, argv));
}

int RunCommandLine(const TProgramOptions& Options, const QString& AppFolder) {
  outputLost = false;
  if (!Options.Problem.isEmpty()) return Usage(Options.Problem);
  if (Options.Command == TCommand::Version) {
    Out(VersionText() + QLatin1Char('\n'));
    return kExitOk;
  }
  if (Options.Command == TCommand::Help) {
    const QString where = AppFolder.isEmpty() ? ChooseProgramFolder(Options.Folder) : AppFolder;
    Out(QString::fromUtf8(kUsage).arg(QString::fromUtf8(kUserDataFolderHelp)) +
        QStringLiteral("\n%1. Program klasörü: %2\n")
            .arg(VersionText(), QDir::toNativeSeparators(where)));
    return kExitOk;
  }

  // From here on a signal stops the run at a record boundary instead of
  // ending the program where it stands.
  TStopSignals stop;
  QString appFolder = AppFolder;
  if (appFolder.isEmpty()) {
    const TProgramFolder prepared = PrepareProgramFolder(Options.Folder);
    if (!prepared.Error.isEmpty()) Err(prepared.Error);
    if (!prepared.Copied.isEmpty())
      Err(QStringLiteral("boş %1 şuraya kopyalandı: %2")
              .arg(prepared.Copied.join(QStringLiteral(", ")),
                   QDir::toNativeSeparators(prepared.Path)));
    if (!prepared.Notice.isEmpty()) Err(prepared.Notice);
    if (prepared.Path.isEmpty()) return kExitUsage;
    appFolder = prepared.Path;
  }
  TTerminalSession session(appFolder);
  session.Start();
  if (Options.Command == TCommand::Check) Out(session.SdkDescription() + QLatin1Char('\n'));
  const QString data = session.AppPath() + QStringLiteral("Data.mdb");
  if (!QFileInfo::exists(data)) {
    Err(QStringLiteral("Data dosyası bulunamadı: %1").arg(data));
    return kExitUsage;
  }
  TTerminalFile file;
  QList<TBatchTerminal> terminals;
  try {
    file.Open(data);
    if (!file.Notice().isEmpty()) Err(file.Notice());
    terminals = ReadTerminalList(file.Terminals());
  } catch (const EAppError& e) {
    Err(QStringLiteral("Data dosyası okunamadı: %1").arg(e.Text()));
    return kExitUsage;
  }
  // Downloading without the operator's options would leave the records
  // meant for veri2.txt out of it for good: the terminal counts them as
  // delivered. The other commands only need how many terminals at once.
  TDownloadOptions options;
  try {
    options = session.ReadDownloadOptions();
  } catch (const EAppError& e) {
    if (Options.Command == TCommand::DownloadAll) {
      Err(QStringLiteral("Ayarlar okunamadı, hiçbir terminalden veri alınmadı: %1").arg(e.Text()));
      return kExitUsage;
    }
  }
  // A check over no terminal succeeds, but says that nothing was tried. A
  // download over none fails: a scheduled task run under another account,
  // which finds fresh databases of its own, would otherwise show success
  // every hour while nothing is collected.
  if (terminals.isEmpty() && Options.Command == TCommand::DownloadAll) {
    Err(QStringLiteral(
            "terminal listesi boş, hiçbir terminalden veri alınmadı: %1. Zamanlanmış görev "
            "başka bir kullanıcı hesabıyla çalışıyorsa, görevi terminalleri ekleyen kullanıcının "
            "hesabıyla çalıştırın ya da --folder ile onun program klasörünü verin.")
            .arg(QDir::toNativeSeparators(data)));
    return kExitUsage;
  }
  if (terminals.isEmpty())
    Err(QStringLiteral("terminal listesi boş, hiçbir terminalle işlem yapılmadı: %1")
            .arg(QDir::toNativeSeparators(data)));

  const int parallel = Options.Parallel > 0 ? Options.Parallel : options.Parallel;

  const QString hint = VendorLibraryHint(session.SdkChoice());
  if (Options.Command == TCommand::Check)
    return ForEveryTerminal(session, terminals, parallel, &CheckOne, hint);
  if (Options.Command == TCommand::SetTimeAll)
    return ForEveryTerminal(session, terminals, parallel, &SetTimeOne, hint);

  TConsoleBatch report(IsConsole(stdout), terminals, session.AppPath(), Options.LockWaitSeconds,
                       hint);
  try {
    TBatchRequest request{session.AppPath(), options.SecondDataFile, QDate::currentDate(),
                          Options.Retries, parallel};
    request.Stop = TStopSignals::Flag();
    const TBatchTotals totals =
        DownloadAll(session.TerminalSdk(), session.MoreTerminalSdks(), terminals, request, report);
    if (report.GaveUp()) {
      const QString holder = TDownloadLock::HolderText(session.AppPath());
      Err(QStringLiteral("%1 saniye beklendi, %2 kilidini tutan veri aktarımı bitmedi%3; hiçbir "
                         "terminalden veri alınmadı")
              .arg(Options.LockWaitSeconds)
              .arg(TDownloadLock::FileName(session.AppPath()),
                   holder.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(holder)));
      return kExitTerminalFailed;
    }
    return ExitStatus(totals.Stopped, totals.Failed > 0);
  } catch (const EAppError& e) {
    Err(e.Text());
    return kExitTerminalFailed;
  }
}
