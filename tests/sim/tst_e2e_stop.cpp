// A download stopped from outside or by the operator. The command line gets
// SIGTERM, SIGINT and SIGHUP at several points of a run over four vterminals
// (one at a time and eight at once), loses its standard output
// (| head -n 1) and meets a file-size limit (ulimit -f); the window is
// closed, or the program asked to end, in the middle of "Verileri Aktar"
// and of the batch. Each time every terminal is enabled again, the files
// hold whole lines, what each terminal's line says it gave is in them, and
// the next run gets the rest.
#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QRegularExpression>
#include <QTest>
#include <optional>

#include <sys/resource.h>

#include <csignal>
#include <functional>

#include "CommandLineFixture.h"
#include "FleetFixture.h"
#include "SimFixture.h"
#include "attendance/Batch.h"
#include "attendance/DownloadLock.h"

namespace {

constexpr int kPacket = 50;
// The documented exit statuses.
constexpr int kStopped = 3;
constexpr int kFailed = 1;

// Four terminals: the first holds the most and answers the slowest, so at
// eight at once the last ends first while the others still walk.
QList<QStringList> FourTerminals() {
  const int records[] = {1500, 1200, 900, 300};
  const int latency[] = {30, 20, 10, 0};
  QList<QStringList> extra;
  for (int i = 0; i < 4; ++i)
    extra << QStringList{"--seed-users",   "5",
                         "--seed-records", QString::number(records[i]),
                         "--packet",       QString::number(kPacket),
                         "--latency",      QString::number(latency[i])};
  return extra;
}

// The program as a shell starts a command in the foreground: the stop
// signals at their default, whatever this test was started with.
void DefaultStopSignals() {
  for (const int s : {SIGTERM, SIGINT, SIGHUP}) ::signal(s, SIG_DFL);
}

QString SignalName(int Signal) {
  return Signal == SIGTERM  ? QStringLiteral("SIGTERM")
         : Signal == SIGINT ? QStringLiteral("SIGINT")
                            : QStringLiteral("SIGHUP");
}

// A run of the command line, read while it runs.
class TWatchedRun {
 public:
  TWatchedRun(const TestFolder& Folder, const QStringList& Arguments,
              const std::function<void()>& InChild = DefaultStopSignals)
      : p_(Launch(Folder, Arguments, InChild)) {}
  // True once Ready holds; false when the run ended or a minute passed first.
  bool WaitUntil(const std::function<bool()>& Ready) {
    QElapsedTimer waited;
    waited.start();
    while (!Ready()) {
      if (waited.elapsed() > 60000) return false;
      if (p_->state() == QProcess::NotRunning) {
        Read();
        return Ready();
      }
      p_->waitForReadyRead(5);
      Read();
    }
    return true;
  }
  void Send(int Signal) { ::kill(static_cast<pid_t>(p_->processId()), Signal); }
  // Its exit status once it ended by itself; -1 for a crash (or no end).
  int Finish() {
    const bool ended = p_->waitForFinished(60000);
    Read();
    return ended && p_->exitStatus() == QProcess::NormalExit ? p_->exitCode() : -1;
  }
  QString Out() const { return QString::fromUtf8(out_); }
  QString Err() const { return QString::fromUtf8(err_); }

 private:
  void Read() {
    out_ += p_->readAllStandardOutput();
    err_ += p_->readAllStandardError();
  }
  std::unique_ptr<QProcess> p_;
  QByteArray out_, err_;
};

// Which lines of a stopped run's output are checked against the files.
enum class TTold {
  Every,  // each terminal that gave anything has a line
  Some    // lines may be missing (the output's reader went)
};

// What a stopped run left: veri.txt and the month's file the same whole
// lines; with the lines a terminal set aside for its turn (aktarim), each
// terminal's the first ones it holds, in its order and none twice; every
// record the terminal counts as delivered among them. Told: the run's
// output, empty when nothing is to be checked against it; what a
// terminal's line says it gave must be what it gave. Written: each
// terminal's lines.
void CheckStoppedRun(Fleet& Terminals, const TestFolder& Folder, const QString& Told, TTold Lines,
                     QList<int>& Written) {
  const QByteArray text = Folder.ReadFile(QStringLiteral("veri.txt"));
  QCOMPARE(Folder.ReadFile(BackupFile()), text);
  QByteArray setAside;
  const QDir spools(Folder.File(QStringLiteral("aktarim")));
  for (const QString& name : spools.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
    setAside += Folder.ReadFile(QStringLiteral("aktarim/") + name);
  QHash<QByteArray, int> owner;
  QList<QList<QByteArray>> held;
  for (int i = 0; i < Terminals.Size(); ++i) {
    held << TerminalLines(Terminals[i], i + 1);
    for (const QByteArray& line : held.last()) owner.insert(line, i);
  }
  QList<QList<QByteArray>> got(Terminals.Size());
  for (const QByteArray& file : {text, setAside}) {
    QVERIFY(file.isEmpty() || file.endsWith("\r\n"));
    for (const QByteArray& line : file.split('\n')) {
      if (line.isEmpty()) continue;
      QVERIFY2(line.endsWith('\r') && owner.contains(line.chopped(1)), line.constData());
      got[owner.value(line.chopped(1))] << line.chopped(1);
    }
  }
  Written.clear();
  for (int i = 0; i < Terminals.Size(); ++i) {
    QCOMPARE(got[i], held[i].mid(0, got[i].size()));
    QVERIFY2(got[i].size() >= Delivered(Terminals[i]),
             qPrintable(QStringLiteral("T%1: %2 lines, %3 delivered")
                            .arg(i + 1)
                            .arg(got[i].size())
                            .arg(Delivered(Terminals[i]))));
    Written << static_cast<int>(got[i].size());
  }
  if (Told.isEmpty()) return;
  static const QRegularExpression line(
      QStringLiteral("^T(\\d+): (?:(\\d+) kayıt aktarıldı|(\\d+) kayıt dosyalara yazıldı\\.|HATA - "
                     ".*?(?: \\((\\d+) kayıt aktarıldı\\))?)$"));
  QList<bool> toldOf(Terminals.Size(), false);
  for (const QString& l : Told.split(QLatin1Char('\n'))) {
    const QRegularExpressionMatch m = line.match(l);
    if (!m.hasMatch()) continue;
    const int t = m.captured(1).toInt() - 1;
    QVERIFY2(t >= 0 && t < Terminals.Size(), qPrintable(l));
    int count = 0;
    for (int group = 2; group <= 4; ++group)
      if (m.hasCaptured(group)) count = m.captured(group).toInt();
    QVERIFY2(count == Written[t], qPrintable(l + QStringLiteral(": %1 written").arg(Written[t])));
    toldOf[t] = true;
  }
  if (Lines == TTold::Every)
    for (int i = 0; i < Terminals.Size(); ++i)
      QVERIFY2(toldOf[i] || Written[i] == 0, qPrintable(QStringLiteral("T%1").arg(i + 1)));
}

// Every terminal enabled, no note of a disabled one, nothing set aside.
void CheckNothingLeft(Fleet& Terminals, const TestFolder& Folder) {
  for (int i = 0; i < Terminals.Size(); ++i)
    QVERIFY2(Terminals[i].state().value("enabled").toBool(),
             qPrintable(QStringLiteral("T%1 left disabled").arg(i + 1)));
  QVERIFY(QDir(Folder.File(QStringLiteral("DevreDisi"))).entryList(QDir::Files).isEmpty());
  QVERIFY(QDir(Folder.File(QStringLiteral("aktarim"))).entryList(QDir::Files).isEmpty());
}

// The run after a stopped one gets the rest. Every record is then in the
// files; the packet a stopped walk was in the middle of comes once more.
// (Once each terminal's walk is noted so the next run skips what it wrote,
// this is each record exactly once: Packet 0.)
void CheckNextRunGetsTheRest(Fleet& Terminals, const TestFolder& Folder, int Parallel) {
  const TRun next =
      RunCommandLine(Folder, {"--download-all", "--parallel", QString::number(Parallel)});
  QVERIFY2(next.Exit == 0, qPrintable(next.Out + next.Err));
  EveryRecordOnce(Terminals, Folder, kPacket);
  CheckNothingLeft(Terminals, Folder);
}

int Total(const QList<int>& Counts) {
  int sum = 0;
  for (const int c : Counts) sum += c;
  return sum;
}

// Whether process Pid has a handler of its own for Signal.
bool Catches(qint64 Pid, int Signal) {
  QFile status(QStringLiteral("/proc/%1/status").arg(Pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("SigCgt:"))
      return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (Signal - 1)) & 1;
  return false;
}

}  // namespace

class TestE2EStop : public QObject {
  Q_OBJECT
 private slots:
  // A stop signal: no further terminal starts, the walks in flight end at a
  // record boundary, every terminal is enabled, each ended terminal's line
  // and the totals are printed, and the status says the run was stopped.
  // Further signals only repeat the request.
  void stopSignalEndsTheRunCleanly_data() {
    QTest::addColumn<QList<int>>("sent");  // the first one is heard
    QTest::addColumn<int>("parallel");
    QTest::addColumn<QString>("when");
    for (const int parallel : {1, 8})
      for (const int s : {SIGTERM, SIGINT, SIGHUP})
        QTest::addRow("%s, %d at once, walking", qPrintable(SignalName(s)), parallel)
            << QList<int>{s} << parallel << "walking";
    QTest::newRow("SIGTERM, 1 at once, first terminal ended")
        << QList<int>{SIGTERM} << 1 << "first line";
    QTest::newRow("SIGHUP, 8 at once, a terminal ended, its lines set aside")
        << QList<int>{SIGHUP} << 8 << "first line";
    QTest::newRow("SIGINT, waiting for another download") << QList<int>{SIGINT} << 8 << "lock";
    QTest::newRow("SIGINT, then SIGINT and SIGTERM, 8 at once, walking")
        << QList<int>{SIGINT, SIGINT, SIGTERM} << 8 << "walking";
  }
  void stopSignalEndsTheRunCleanly() {
    QFETCH(QList<int>, sent);
    QFETCH(int, parallel);
    QFETCH(QString, when);
    Fleet fleet;
    QVERIFY(fleet.Start(FourTerminals()));
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    fleet.AddTo(t.Folder);
    std::optional<QLockFile> other;
    if (when == QLatin1String("lock")) {
      other.emplace(TDownloadLock::FileName(t.Folder.Path()));
      QVERIFY(other->tryLock(0));
    }

    // Retries would connect again to a terminal whose walk broke off: not to
    // one the stop ended.
    TWatchedRun run(t.Folder,
                    {"--download-all", "--retries", "2", "--parallel", QString::number(parallel)});
    const bool ready = run.WaitUntil([&] {
      if (when == QLatin1String("walking"))
        return Delivered(fleet[0]) > kPacket && (parallel == 1 || Delivered(fleet[1]) > kPacket);
      if (when == QLatin1String("lock")) return run.Err().contains(DownloadWaitingText());
      return run.Out().contains(QLatin1Char('\n'));
    });
    QVERIFY2(ready, qPrintable(run.Out() + run.Err()));
    // The later ones come once the first is being served.
    run.Send(sent[0]);
    if (sent.size() > 1) {
      QVERIFY(
          run.WaitUntil([&] { return run.Err().contains(QStringLiteral("işlem durduruluyor")); }));
      for (const int s : sent.mid(1)) run.Send(s);
    }
    QCOMPARE(run.Finish(), kStopped);

    const QString heard = QStringLiteral("işlem durduruluyor (%1)").arg(SignalName(sent[0]));
    QVERIFY2(run.Err().contains(heard), qPrintable(run.Err()));
    QCOMPARE(run.Err().count(QStringLiteral("işlem durduruluyor")), 1);
    const QStringList out = run.Out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(
        !out.isEmpty() && out.last().startsWith(QStringLiteral("İşlem durduruldu. Terminal: ")),
        qPrintable(run.Out()));
    CheckNothingLeft(fleet, t.Folder);
    for (int i = 0; i < fleet.Size(); ++i)
      QVERIFY2(fleet[i].journal().filter(QRegularExpression("^FK_ConnectNet")).size() <= 1,
               qPrintable(fleet[i].journal().join('|')));
    QList<int> written;
    CheckStoppedRun(fleet, t.Folder, run.Out(), TTold::Every, written);
    if (QTest::currentTestFailed()) return;
    if (when == QLatin1String("lock")) {
      QCOMPARE(out.last(), QStringLiteral("İşlem durduruldu. Terminal: 0, Hatalı: 0, Toplam "
                                          "Kayıt: 0, Başlatılmayan: 4"));
      for (int i = 0; i < fleet.Size(); ++i) QVERIFY(fleet[i].journal().isEmpty());
      other->unlock();
    } else {
      QVERIFY2(Total(written) < fleet.Lines().size(), "the run was not cut short");
    }
    // The walk under way at the signal ended at a record, not at its end.
    if (when == QLatin1String("walking"))
      QVERIFY2(written[0] < TerminalLines(fleet[0], 1).size(),
               qPrintable(QStringLiteral("T1 gave all %1 records").arg(written[0])));
    CheckNextRunGetsTheRest(fleet, t.Folder, parallel);
  }

  // --check and --set-time-all stopped after their first terminal: no
  // further terminal starts, the one in flight ends its short action (a
  // clock setting enables its terminal again), and the closing line counts
  // the terminals never started.
  void stopSignalEndsCheckAndClock_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("--check") << "--check";
    QTest::newRow("--set-time-all") << "--set-time-all";
  }
  void stopSignalEndsCheckAndClock() {
    QFETCH(QString, command);
    const QStringList slow{"--latency", "300"};
    Fleet fleet;
    QVERIFY(fleet.Start({slow, slow, slow, slow}));
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    fleet.AddTo(t.Folder);
    TWatchedRun run(t.Folder, {command, "--parallel", "1"});
    QVERIFY2(run.WaitUntil([&] { return run.Out().contains(QStringLiteral("T1: ")); }),
             qPrintable(run.Out() + run.Err()));
    run.Send(SIGTERM);
    QCOMPARE(run.Finish(), kStopped);
    const QStringList out = run.Out().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    static const QRegularExpression totals(
        QStringLiteral("^İşlem durduruldu\\. Terminal: (\\d), Hatalı: 0, Başlatılmayan: (\\d)$"));
    const QRegularExpressionMatch m = totals.match(out.value(out.size() - 1));
    QVERIFY2(m.hasMatch(), qPrintable(run.Out()));
    QCOMPARE(m.captured(1).toInt() + m.captured(2).toInt(), fleet.Size());
    QVERIFY(m.captured(2).toInt() > 0);
    QVERIFY2(run.Err().contains(QStringLiteral("işlem durduruluyor (SIGTERM)")),
             qPrintable(run.Err()));
    CheckNothingLeft(fleet, t.Folder);
    // Only the terminals that ended were touched.
    for (int i = m.captured(1).toInt(); i < fleet.Size(); ++i)
      QVERIFY2(fleet[i].journal().isEmpty(), qPrintable(fleet[i].journal().join('|')));
  }

  // The reader of the standard output goes away after the first line: the
  // next line cannot be written (EPIPE, not a SIGPIPE that would end the
  // program where it stands), and the run stops as at a stop signal.
  void lostOutputStopsTheRun_data() {
    QTest::addColumn<int>("parallel");
    QTest::newRow("1 at once") << 1;
    QTest::newRow("8 at once") << 8;
  }
  void lostOutputStopsTheRun() {
    QFETCH(int, parallel);
    Fleet fleet;
    QVERIFY(fleet.Start(FourTerminals()));
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    fleet.AddTo(t.Folder);

    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      env.remove(QLatin1String(name));
    shell.setProcessEnvironment(env);
    // pipefail: the pipeline's status is the program's, not head's.
    shell.start(QStringLiteral("bash"),
                {"-c", "set -o pipefail; \"$0\" \"$@\" | head -n 1", t.Folder.File("meridox"),
                 "--download-all", "--parallel", QString::number(parallel)});
    QVERIFY(shell.waitForFinished(120000));
    const QString out = QString::fromUtf8(shell.readAllStandardOutput());
    const QString err = QString::fromUtf8(shell.readAllStandardError());
    QCOMPARE(shell.exitStatus(), QProcess::NormalExit);
    QVERIFY2(shell.exitCode() == kStopped, qPrintable(out + err));
    QVERIFY2(out.count(QLatin1Char('\n')) == 1 && out.contains(QStringLiteral(" kayıt aktarıldı")),
             qPrintable(out));
    QVERIFY2(err.contains(
                 QStringLiteral("işlem durduruluyor (standart çıktıya yazılamadı: Broken pipe)")),
             qPrintable(err));
    CheckNothingLeft(fleet, t.Folder);
    QList<int> written;
    CheckStoppedRun(fleet, t.Folder, out, TTold::Some, written);
    if (QTest::currentTestFailed()) return;
    QVERIFY2(Total(written) < fleet.Lines().size(), "the run was not cut short");
    CheckNextRunGetsTheRest(fleet, t.Folder, parallel);
  }

  // A file-size limit (ulimit -f) reached by the attendance files or a
  // terminal's set-aside lines: the write fails with EFBIG (no SIGXFSZ ends
  // the program), the batch ends as at any file error, every terminal is
  // enabled, the files keep whole lines, and the next run gets the rest.
  void fileSizeLimitIsAWriteError_data() {
    QTest::addColumn<int>("parallel");
    QTest::newRow("1 at once") << 1;
    QTest::newRow("8 at once") << 8;
  }
  void fileSizeLimitIsAWriteError() {
    QFETCH(int, parallel);
    Fleet fleet;
    QVERIFY(fleet.Start(FourTerminals()));
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    fleet.AddTo(t.Folder);
    // 400 lines and half of one.
    const rlim_t line = static_cast<rlim_t>(TerminalLines(fleet[0], 1).value(0).size() + 2);
    const rlim_t limit = line * 400 + line / 2;
    TWatchedRun run(t.Folder, {"--download-all", "--parallel", QString::number(parallel)}, [limit] {
      DefaultStopSignals();
      const rlimit size{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &size);
    });
    QCOMPARE(run.Finish(), kFailed);
    QVERIFY2(run.Err().contains(QStringLiteral("File too large")), qPrintable(run.Err()));
    for (int i = 0; i < fleet.Size(); ++i) QVERIFY(fleet[i].state().value("enabled").toBool());
    QVERIFY(QDir(t.Folder.File(QStringLiteral("DevreDisi"))).entryList(QDir::Files).isEmpty());
    // What a terminal set aside may wait in its file for the next run.
    QList<int> written;
    CheckStoppedRun(fleet, t.Folder, run.Out(), TTold::Every, written);
    if (QTest::currentTestFailed()) return;
    QVERIFY(static_cast<rlim_t>(t.Folder.ReadFile(QStringLiteral("veri.txt")).size()) <= limit);
    CheckNextRunGetsTheRest(fleet, t.Folder, parallel);
  }

  // The window's program ends by itself on a stop signal (the session's
  // end), with the stopped status.
  void windowEndsOnAStopSignal_data() {
    QTest::addColumn<int>("signal");
    for (const int s : {SIGTERM, SIGHUP, SIGINT}) QTest::newRow(qPrintable(SignalName(s))) << s;
  }
  void windowEndsOnAStopSignal() {
    QFETCH(int, signal);
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    QProcess window;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    window.setProcessEnvironment(env);
    window.setChildProcessModifier(DefaultStopSignals);
    window.start(t.Folder.File("meridox"), QStringList{});
    QVERIFY(window.waitForStarted(30000));
    // Sent once the program hears it, not before (it would end it at once).
    QElapsedTimer waited;
    waited.start();
    while (!Catches(window.processId(), signal) && waited.elapsed() < 60000 &&
           window.state() == QProcess::Running)
      QTest::qWait(10);
    QVERIFY2(Catches(window.processId(), signal), window.readAllStandardError().constData());
    ::kill(static_cast<pid_t>(window.processId()), signal);
    QVERIFY(window.waitForFinished(60000));
    QCOMPARE(window.exitStatus(), QProcess::NormalExit);
    QCOMPARE(window.exitCode(), kStopped);
  }

  // The window closed, or the program asked to end (a stop signal, the
  // session's end), in the middle of "Verileri Aktar" or of the batch: the
  // walks end at a record boundary, every terminal is enabled, what was
  // written is said, and a closed window closes once that is done.
  void windowStopsItsWalks_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("parallel");
    QTest::addColumn<bool>("closed");  // the window closed; else the program asked to end
    QTest::newRow("download, window closed") << "download" << 1 << true;
    QTest::newRow("download, program ending") << "download" << 1 << false;
    QTest::newRow("batch, 1 at once, window closed") << "batch" << 1 << true;
    QTest::newRow("batch, 3 at once, window closed") << "batch" << 3 << true;
    QTest::newRow("batch, 3 at once, program ending") << "batch" << 3 << false;
  }
  void windowStopsItsWalks() {
    QFETCH(QString, action);
    QFETCH(int, parallel);
    QFETCH(bool, closed);
    Fleet fleet;
    const QStringList terminal{"--seed-users", "5",  "--seed-records", "800",
                               "--packet",     "50", "--latency",      "20"};
    QVERIFY(fleet.Start({terminal, terminal, terminal}));
    TestProgram t(true, TSdk::Library);
    fleet.AddTo(t.Folder);
    t.Start();
    t.Main().show();
    t.Main().SpinEdit1->setValue(parallel);
    bool asked = false;
    t.Dialogs->OnProcessMessages = [&] {
      if (asked || Delivered(fleet[0]) <= kPacket) return;
      asked = true;
      if (closed)
        t.Main().close();
      else
        t.Main().StopTerminalWork();
    };
    if (action == QLatin1String("download")) {
      t.SelectTerminalRow(0);
      t.Main().BitBtn4->click();
      QVERIFY(Session().Connected());
      t.Main().BitBtn5->click();
    } else {
      t.Main().BitBtn11->click();
    }
    t.Dialogs->OnProcessMessages = {};
    QVERIFY(asked);

    for (int i = 0; i < fleet.Size(); ++i) QVERIFY(fleet[i].state().value("enabled").toBool());
    QList<int> written;
    if (action == QLatin1String("download")) {
      // The operator is told what was kept, the terminal's own line of it.
      static const QRegularExpression kept(QStringLiteral(
          "^Aktarım durduruldu; kalan kayıtlar cihazda duruyor, bir sonraki aktarımda "
          "alınacak....\n(\\d+) kayıt dosyalara yazıldı\\.$"));
      const QRegularExpressionMatch m = kept.match(t.Shown().value(t.Shown().size() - 1));
      QVERIFY2(m.hasMatch(), qPrintable(t.Shown().join('|')));
      CheckStoppedRun(fleet, t.Folder, QStringLiteral("T1: %1 kayıt aktarıldı").arg(m.captured(1)),
                      TTold::Every, written);
    } else {
      const QString memo = t.Main().Memo3->toPlainText();
      QVERIFY2(memo.section(QLatin1Char('\n'), -1).startsWith(QStringLiteral("İşlem durduruldu. ")),
               qPrintable(memo));
      CheckStoppedRun(fleet, t.Folder, memo, TTold::Every, written);
      if (parallel == 1) QVERIFY(memo.endsWith(QStringLiteral(", Başlatılmayan: 2")));
    }
    if (QTest::currentTestFailed()) return;
    QVERIFY2(written[0] < 800, "the walk was not stopped");
    if (closed) {
      QTRY_VERIFY(!t.Main().isVisible());
      QVERIFY(!Session().Connected());
    } else {
      QVERIFY(t.Main().isVisible());
    }
  }
};

QTEST_MAIN(TestE2EStop)
#include "tst_e2e_stop.moc"
