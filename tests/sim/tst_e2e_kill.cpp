// A command-line download killed with SIGKILL in the middle of its walk, then
// run again against the same vterminal: every record the terminal holds is
// in each file exactly once, whether the terminal counts a record as
// delivered once the program asked past its packet or the whole load the
// moment it was loaded.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include "CommandLineFixture.h"
#include "E2EFixture.h"
#include "SimFixture.h"

namespace {

// Records the stand-in library fetches in one round trip.
constexpr int kFetch = 16384;

int Delivered(const VTerminal& Vt) {
  return Vt.state().value("records").toObject().value("delivered").toInt(-1);
}

bool Enabled(const VTerminal& Vt) {
  return Vt.state().value("enabled").toBool(true);
}

const QString kEnabledAtConnect = QStringLiteral(
    "Terminal yarıda kalan önceki bir işlemden devre dışı kalmıştı, yeniden etkinleştirildi....");

// kill -9 of the program, then the terminal seeing its connection go.
bool KillAndAwaitClose(QProcess& Program, const VTerminal& Vt) {
  ::kill(static_cast<pid_t>(Program.processId()), SIGKILL);
  if (!Program.waitForFinished(10000) || Program.exitStatus() != QProcess::CrashExit) return false;
  QElapsedTimer waited;
  waited.start();
  while (!Vt.events().contains(QStringLiteral("# connection closed by the client"))) {
    if (waited.elapsed() > 60000) return false;
    QThread::msleep(10);
  }
  return true;
}

}  // namespace

class TestE2EKill : public QObject {
  Q_OBJECT
 private slots:
  void killedDownloadLosesNothing() {
    QTemporaryDir dir;
    VTerminal vt(dir.path());
    // Three fetches (16,384, 16,384 and 7,232 records), each answered after a
    // wait, so the walk is still going when it is killed.
    QVERIFY2(vt.start({"--machine", "1", "--seed-users", "20", "--seed-records", "40000",
                       "--latency", "300"}),
             qPrintable(vt.error()));
    const QList<QByteArray> lines = TerminalLines(vt, 1);
    QCOMPARE(lines.size(), 40000);
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    t.Folder.AddTerminal(QStringLiteral("T1"), QStringLiteral("1"), QStringLiteral("ethernet"), {},
                         {}, QStringLiteral("127.0.0.1"), QString::number(vt.port()));

    // Killed right after the terminal counted the first fetch as delivered
    // (on receiving the request for the second, it saves its state and
    // answers): a line the program still held in a buffer of its own would
    // be lost for good. The state file is watched closely so the kill comes
    // before the answer has been worked through.
    std::unique_ptr<QProcess> first(Launch(t.Folder, {"--download-all"}));
    const QByteArray state = QFile::encodeName(vt.statePath());
    QElapsedTimer waited;
    waited.start();
    struct stat seen {};
    while (waited.elapsed() < 60000) {
      struct stat now {};
      if (::stat(state.constData(), &now) != 0 ||
          (now.st_ino == seen.st_ino && now.st_mtim.tv_nsec == seen.st_mtim.tv_nsec)) {
        QThread::usleep(100);
        continue;
      }
      seen = now;
      if (Delivered(vt) >= kFetch) break;
    }
    QVERIFY2(Delivered(vt) >= kFetch, "the walk never got to its second fetch");
    // What the terminal counts as delivered is settled once it saw the
    // connection go.
    QVERIFY(KillAndAwaitClose(*first, vt));

    // Each file holds whole lines in the terminal's order, at least every
    // delivered one (the kill may fall between the files of one line).
    const int delivered = Delivered(vt);
    QList<int> written;
    for (const QString& file : {QStringLiteral("veri.txt"), BackupFile()}) {
      const QByteArray text = t.Folder.ReadFile(file);
      const int count = static_cast<int>(text.count('\n'));
      QCOMPARE(text, FileText(lines.mid(0, count)));
      QVERIFY2(
          count >= delivered,
          qPrintable(
              QStringLiteral("%1: %2 lines, %3 delivered").arg(file).arg(count).arg(delivered)));
      QVERIFY2(count - delivered <= kFetch, qPrintable(QString::number(count - delivered)));
      QVERIFY(count < lines.size());  // killed in the middle
      written << count;
    }

    // The second run gets the fetch in flight again and skips what of it
    // is written: every record once, in the terminal's order.
    const TRun run = RunCommandLine(t.Folder, {"--download-all"});
    QCOMPARE(run.Exit, 0);
    QCOMPARE(t.Folder.ReadFile(QStringLiteral("veri.txt")), FileText(lines));
    QCOMPARE(t.Folder.ReadFile(BackupFile()), FileText(lines));
    QVERIFY(vt.state().value("enabled").toBool());
  }

  // Several terminals of both kinds, the batch killed at several points
  // (bytes already in the files and spools), one terminal at a time or
  // eight: the next run leaves each record in each file exactly once and
  // every terminal enabled. A terminal that counted its whole load as
  // delivered gives the rest of it only to a read of its whole log.
  void killedBatchIsResumedOnce_data() {
    QTest::addColumn<bool>("onLoad");
    QTest::addColumn<int>("parallel");
    QTest::addColumn<qint64>("killAt");
    for (const bool onLoad : {false, true})
      for (const int parallel : {1, 8})
        for (const qint64 killAt : {qint64(1), qint64(60000), qint64(250000)})
          QTest::addRow("%s, parallel %d, %lld bytes", onLoad ? "whole load" : "packets", parallel,
                        killAt)
              << onLoad << parallel << killAt;
  }
  void killedBatchIsResumedOnce() {
    QFETCH(bool, onLoad);
    QFETCH(int, parallel);
    QFETCH(qint64, killAt);
    constexpr int kTerminals = 4;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<VTerminal>> vts;
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    // Terminals collected before, as a nightly run finds them: each has new
    // records since its last whole walk.
    for (int i = 0; i < kTerminals; ++i) {
      const QString sub = dir.filePath(QString::number(i + 1));
      QVERIFY(QDir().mkpath(sub));
      vts.push_back(std::make_unique<VTerminal>(sub));
      QVERIFY2(vts.back()->start({"--machine", QString::number(i + 1), "--seed-users", "30",
                                  "--seed-records", "1000", "--seed", QString::number(i + 7)}),
               qPrintable(vts.back()->error()));
      t.Folder.AddTerminal(QStringLiteral("T%1").arg(i + 1), QString::number(i + 1),
                           QStringLiteral("ethernet"), {}, {}, QStringLiteral("127.0.0.1"),
                           QString::number(vts.back()->port()));
    }
    QCOMPARE(RunCommandLine(t.Folder, {"--download-all"}).Exit, 0);
    for (int i = 0; i < kTerminals; ++i) {
      VTerminal& vt = *vts[i];
      const QString port = QString::number(vt.port());
      QVERIFY(vt.stop());
      QStringList args{
          "--port",   port,  "--seed-records", "3000", "--seed", QString::number(i + 70),
          "--packet", "700", "--latency",      "40"};
      if (onLoad) args << "--deliver-on-load";
      QVERIFY2(vt.start(args), qPrintable(vt.error()));
    }

    std::vector<std::pair<qsizetype, qsizetype>> before;  // calls and events so far
    for (const auto& vt : vts) before.emplace_back(vt->journal().size(), vt->events().size());
    std::unique_ptr<QProcess> first(
        Launch(t.Folder, {"--download-all", "--parallel", QString::number(parallel)}));
    const auto written = [&t] {
      qint64 bytes = QFileInfo(t.Folder.File(QStringLiteral("veri.txt"))).size();
      const QDir spools(t.Folder.File(QStringLiteral("aktarim")));
      for (const QFileInfo& f : spools.entryInfoList(QDir::Files)) bytes += f.size();
      return bytes;
    };
    QElapsedTimer waited;
    waited.start();
    while (written() < killAt && first->state() != QProcess::NotRunning && waited.elapsed() < 60000)
      QThread::usleep(200);
    QVERIFY2(first->state() != QProcess::NotRunning, "the batch ended before the kill");
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished(10000));
    // A terminal the killed run was talking to serves the next run once it
    // has seen the connection go.
    for (size_t i = 0; i < vts.size(); ++i) {
      const VTerminal& vt = *vts[i];
      const auto gone = [&vt, &before, i] {
        const QStringList calls = vt.journal().mid(before[i].first);
        return calls.isEmpty() || !calls.filter(QStringLiteral("FK_DisConnect")).isEmpty() ||
               vt.events()
                   .mid(before[i].second)
                   .contains(QStringLiteral("# connection closed by the client"));
      };
      waited.restart();
      while (!gone() && waited.elapsed() < 10000) QThread::msleep(10);
    }

    const TRun run =
        RunCommandLine(t.Folder, {"--download-all", "--parallel", QString::number(parallel)});
    QVERIFY2(run.Exit == 0, qPrintable(run.Out + run.Err));
    for (const QString& file : {QStringLiteral("veri.txt"), BackupFile()}) {
      const QByteArray text = t.Folder.ReadFile(file);
      QVERIFY(text.endsWith("\r\n"));
      const QList<QByteArray> got = text.chopped(2).split('\n');
      for (int i = 0; i < kTerminals; ++i) {
        const QByteArray machine = QByteArray::number(i + 1).rightJustified(2, '0');
        QList<QByteArray> mine;
        for (const QByteArray& line : got)
          if (line.split(' ').value(3) == machine)
            mine << line.chopped(line.endsWith('\r') ? 1 : 0);
        QList<QByteArray> want = TerminalLines(*vts[i], i + 1);
        // A whole load read again comes after the records that followed it.
        if (onLoad) {
          std::sort(mine.begin(), mine.end());
          std::sort(want.begin(), want.end());
        }
        QVERIFY2(mine == want, qPrintable(QStringLiteral("%1, T%2: %3 lines, %4 records")
                                              .arg(file)
                                              .arg(i + 1)
                                              .arg(mine.size())
                                              .arg(want.size())));
      }
    }
    for (const auto& vt : vts) QVERIFY(Enabled(*vt));
  }

  // A program killed while its terminal is disabled leaves a note in the
  // program folder; the next connect to that terminal (command line or
  // window) enables it first and says so once. The other terminal of the
  // list, never disabled, gets no extra call.
  void terminalLeftDisabledIsEnabledAtTheNextConnect_data() {
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("refused");  // the terminal refuses the enable
    QTest::newRow("--check") << "--check" << false;
    QTest::newRow("--check, enable refused") << "--check" << true;
    QTest::newRow("--download-all") << "--download-all" << false;
    QTest::newRow("window") << "window" << false;
  }
  void terminalLeftDisabledIsEnabledAtTheNextConnect() {
    QFETCH(QString, next);
    QFETCH(bool, refused);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("1") && QDir(dir.path()).mkpath("2"));
    VTerminal vt(dir.filePath("1")), other(dir.filePath("2"));
    // Two fetches, each answered after a wait: the walk is still going, the
    // terminal disabled, when the program is killed.
    QVERIFY2(vt.start({"--machine", "1", "--seed-users", "5", "--seed-records", "20000",
                       "--latency", "300"}),
             qPrintable(vt.error()));
    QVERIFY2(other.start({"--machine", "2"}), qPrintable(other.error()));
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    t.Folder.AddTerminal(QStringLiteral("T1"), QStringLiteral("1"), QStringLiteral("ethernet"), {},
                         {}, QStringLiteral("127.0.0.1"), QString::number(vt.port()));
    t.Folder.AddTerminal(QStringLiteral("T2"), QStringLiteral("2"), QStringLiteral("ethernet"), {},
                         {}, QStringLiteral("127.0.0.1"), QString::number(other.port()));

    // One terminal after another: T2 waits for T1.
    std::unique_ptr<QProcess> first(Launch(t.Folder, {"--download-all", "--parallel", "1"}));
    QElapsedTimer waited;
    waited.start();
    while (Enabled(vt) && waited.elapsed() < 60000) QThread::usleep(500);
    QVERIFY2(!Enabled(vt), "the walk never disabled the terminal");
    QVERIFY(KillAndAwaitClose(*first, vt));
    QVERIFY(!Enabled(vt));
    const QDir notes(t.Folder.File(QStringLiteral("DevreDisi")));
    QCOMPARE(notes.entryList(QDir::Files).size(), 1);
    QVERIFY(other.journal().isEmpty());  // the batch never got to it
    const qsizetype before = vt.journal().size();

    if (refused) {
      // The same terminal (same state, same port) now refuses to be enabled.
      const QString port = QString::number(vt.port());
      QVERIFY(vt.stop());
      QVERIFY2(vt.start({"--machine", "1", "--port", port, "--fail", "FK_EnableDevice:-6"}),
               qPrintable(vt.error()));
    }
    QString firstLine;
    if (next == QLatin1String("window")) {
      t.Start();
      t.SelectTerminalRow(0);
      t.Main().BitBtn4->click();
      QVERIFY(Session().Connected());
      firstLine = t.Main().Memo4->toPlainText();
      t.Main().BitBtn4->click();
      t.SelectTerminalRow(1);
      t.Main().BitBtn4->click();
      QVERIFY(Session().Connected());
      QCOMPARE(t.Main().Memo4->toPlainText(), firstLine);  // said once, for T1 alone
      t.Main().BitBtn4->click();
      QCOMPARE(firstLine, kEnabledAtConnect);
    } else {
      const TRun run = RunCommandLine(t.Folder, {next, "--parallel", "1"});
      QCOMPARE(run.Exit, refused ? 1 : 0);
      QStringList lines = run.Out.split(QLatin1Char('\n'));
      // The check names the library in use first.
      if (next == QLatin1String("--check") &&
          lines.value(0).startsWith(QStringLiteral("Terminal kitaplığı: ")))
        lines.removeFirst();
      firstLine = lines.value(0);
      if (refused)
        QCOMPARE(firstLine, QStringLiteral("T1: HATA - Terminal yarıda kalan önceki bir işlemden "
                                           "devre dışı kalmıştı ve etkinleştirilemedi (execution "
                                           "of command failed.); cihazın tuş takımı ve "
                                           "okuyucusu kilitli...."));
      else if (next == QLatin1String("--check"))
        QCOMPARE(firstLine, QStringLiteral("T1: bağlantı başarılı - ") + kEnabledAtConnect);
      else
        QVERIFY2(firstLine.startsWith(QStringLiteral("T1: ")) &&
                     firstLine.endsWith(QStringLiteral(" kayıt aktarıldı - ") + kEnabledAtConnect),
                 qPrintable(firstLine));
      QVERIFY2(!lines.value(1).contains(QStringLiteral("etkinleştir")), qPrintable(run.Out));
    }
    // The enable comes right after the connect; the note goes with it.
    if (!refused) {
      const QStringList calls = vt.journal().mid(before);
      QVERIFY2(calls.value(1) == QStringLiteral("FK_EnableDevice(1) = 1"),
               qPrintable(calls.join(QLatin1Char('|'))));
      QVERIFY(Enabled(vt));
    }
    QCOMPARE(notes.entryList(QDir::Files).size(), refused ? 1 : 0);
    if (next != QLatin1String("--download-all"))
      QVERIFY2(other.journal().filter(QStringLiteral("FK_EnableDevice")).isEmpty(),
               qPrintable(other.journal().join(QLatin1Char('|'))));
  }
};

QTEST_MAIN(TestE2EKill)
#include "tst_e2e_kill.moc"
