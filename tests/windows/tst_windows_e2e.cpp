// The cross-built Windows program under Wine against a Linux vterminal: the
// console program's unattended download writes, byte for byte, the files the
// Linux program writes from a terminal holding the same records, prints the
// same lines and returns the same status, whichever way it reaches the SDK.
// What other Windows programs and the folder do to it: an output file held
// open by another program or read-only stops a run over several terminals
// before any of them is touched; a portable folder that cannot be written
// moves to %LOCALAPPDATA%\Meridox with the operator's data; a vendor DLL
// held by another program is reported with the system's reason.
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <csignal>

#include "CommandLineFixture.h"
#include "E2EFixture.h"
#include "FleetFixture.h"
#include "ReadOnlyFolder.h"
#include "WindowsFixture.h"
#include "WineFixture.h"
#include "attendance/Download.h"

namespace {

constexpr int kRecords = 20000;
const QString kTerminal = QStringLiteral("Ana Kapı");

struct TDownload {
  int Exit = -1;
  QString Out;
  QList<QByteArray> Files;  // veri.txt, the month's backup, veri2.txt
};

QList<QByteArray> OutputFiles(const TestFolder& Folder) {
  return {Folder.ReadFile(QStringLiteral("veri.txt")), Folder.ReadFile(BackupFile()),
          Folder.ReadFile(QStringLiteral("veri2.txt"))};
}

// The terminal row, and the option that adds veri2.txt to the files.
void PrepareFolder(TestFolder& Folder, int Port) {
  Folder.AddTerminal(kTerminal, QStringLiteral("1"), QStringLiteral("ethernet"), {}, {},
                     QStringLiteral("127.0.0.1"), QString::number(Port));
  Folder.WriteFile(QStringLiteral("Settings.ini"), "[Options]\r\nveriDosya2=1\r\n");
}

// A Linux path as the Windows program under Wine sees it.
QString WinePath(const QString& Path) {
  return QStringLiteral("Z:") + QDir::cleanPath(Path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

// A Windows program that holds a file open until it goes (tst_holdfile
// under Wine): Share "read" lets others read it, "none" shares nothing.
class THeldFile {
 public:
  bool Hold(const QString& File, const QString& Share) {
    process_.setProcessEnvironment(WineEnvironment());
    process_.start(kWine64,
                   {WindowsBin() + QStringLiteral("tst_holdfile.exe"), WinePath(File), Share});
    return process_.waitForReadyRead(60000) && process_.readAll().trimmed() == "held";
  }
  void Release() {
    process_.kill();
    process_.waitForFinished(30000);
  }
  ~THeldFile() {
    if (process_.state() != QProcess::NotRunning) Release();
  }

 private:
  QProcess process_;
};

// Runs the console program of Folder under Wine with %LOCALAPPDATA% set to
// Local (a user whose folder is fresh), through cmd, since Wine sets that
// variable itself for every program it starts.
TWineRun RunWithLocalAppData(const QString& Folder, const QString& Local,
                             const QStringList& Arguments) {
  return RunUnderWine(
      QStringLiteral("cmd"),
      {QStringLiteral("/c"), QStringLiteral("set LOCALAPPDATA=%1&& %2 %3")
                                 .arg(WinePath(Local), WinePath(Folder + "/meridox.com"),
                                      Arguments.join(QLatin1Char(' ')))},
      WineEnvironment());
}

// Three vterminals in folders of their own, terminal i with machine number
// i + 1 and a few records.
class TThreeTerminals {
 public:
  bool Start() {
    for (int i = 0; i < 3; ++i) {
      terminals_.push_back(std::make_unique<VTerminal>(dir_.filePath(QString::number(i))));
      if (!QDir().mkpath(dir_.filePath(QString::number(i))) ||
          !terminals_.back()->start({"--machine", QString::number(i + 1), "--seed-users", "3",
                                     "--seed-records", QString::number(20 + 10 * i)}))
        return false;
    }
    return true;
  }
  void AddTo(TestFolder& Folder) {
    for (int i = 0; i < 3; ++i)
      Folder.AddTerminal(QStringLiteral("Şube %1").arg(i + 1), QString::number(i + 1),
                         QStringLiteral("ethernet"), {}, {}, QStringLiteral("127.0.0.1"),
                         QString::number(terminals_[i]->port()));
  }
  VTerminal& operator[](int I) { return *terminals_[I]; }
  // Every terminal's lines, terminals in list order.
  QList<QByteArray> Lines() {
    QList<QByteArray> lines;
    for (int i = 0; i < 3; ++i) lines += TerminalLines(*terminals_[i], i + 1);
    return lines;
  }

 private:
  QTemporaryDir dir_;
  std::vector<std::unique_ptr<VTerminal>> terminals_;
};

}  // namespace

class TestWindowsE2E : public QObject {
  Q_OBJECT

  QTemporaryDir seeded_;  // the state every terminal of the suite starts from
  TDownload linux_;       // what the Linux program did with it

  // A vterminal in Dir holding the seeded records.
  bool StartSeeded(VTerminal& Vt, const QString& Dir) {
    return CopyVTerminalState(seeded_.path(), Dir) && Vt.start({"--machine", "1"});
  }

 private slots:
  void initTestCase() {
    const QString reason = WindowsUnavailable();
    if (!reason.isEmpty()) QSKIP(qPrintable(reason));
    QString error;
    QVERIFY2(!WinePrefix(&error).isEmpty(), qPrintable(error));

    VTerminal seed(seeded_.path());
    QVERIFY2(seed.start({"--machine", "1", "--seed-users", "30", "--seed-records",
                         QString::number(kRecords)}),
             qPrintable(seed.error()));
    QVERIFY(seed.stop());

    QTemporaryDir dir;
    VTerminal vt(dir.path());
    QVERIFY2(StartSeeded(vt, dir.path()), qPrintable(vt.error()));
    TestProgram t(true, TSdk::Library);
    PrepareFolder(t.Folder, vt.port());
    InstallProgram(t.Folder);
    const TRun run = RunCommandLine(t.Folder, {"--download-all"});
    linux_ = {run.Exit, run.Out, OutputFiles(t.Folder)};
    QCOMPARE(linux_.Exit, 0);
    QCOMPARE(linux_.Out,
             QStringLiteral("Ana Kapı: 20000 kayıt aktarıldı\nİşlem tamamlandı. Terminal: 1, "
                            "Hatalı: 0, Toplam Kayıt: 20000\n"));
    QCOMPARE(linux_.Files[0], FileText(TerminalLines(vt, 1)));
    QCOMPARE(linux_.Files[0].count('\n'), kRecords);
  }

  // meridox.com --download-all under Wine; the SDK reached in-process (the
  // x86_64 stand-in of stand-in\, no host beside the program), through
  // sdkhost-x86_64.exe forced by MERIDOX_SDK_HOST=1, or through
  // sdkhost-i686.exe for 32-bit libraries in the program folder.
  void downloadAll_data() {
    QTest::addColumn<bool>("forceHost");
    QTest::addColumn<QString>("i686");  // the folder of 32-bit stand-ins to use, if any
    QTest::addColumn<QByteArray>("host");
    QTest::newRow("in-process") << false << QString() << QByteArray();
    QTest::newRow("host x86_64") << true << QString() << QByteArray("sdkhost-x86_64.exe");
    QTest::newRow("host i686") << false << StandInFolder(QStringLiteral("i686"))
                               << QByteArray("sdkhost-i686.exe");
  }
  void downloadAll() {
    QFETCH(bool, forceHost);
    QFETCH(QString, i686);
    QFETCH(QByteArray, host);
    if (!i686.isEmpty()) SKIP_UNLESS_WINE(QStringLiteral("i686"));

    QTemporaryDir dir;
    VTerminal vt(dir.path());
    QVERIFY2(StartSeeded(vt, dir.path()), qPrintable(vt.error()));
    TestFolder folder;
    folder.CreateDatabases();
    PrepareFolder(folder, vt.port());
    // In-process: no host in the folder, so a download cannot have used one.
    const QStringList leave =
        host.isEmpty() ? QStringList{"sdkhost-x86_64.exe", "sdkhost-i686.exe"} : QStringList{};
    QVERIFY(InstallWindowsProgram(folder.Path(), leave));
    if (!i686.isEmpty()) QVERIFY(CopyStandIns(QStringLiteral("i686"), folder.Path()));

    // The host is started from the program folder (whose name is unique).
    const QByteArray where = QFile::encodeName(QDir(folder.Path()).dirName());
    const TWineRun run = RunUnderWine(
        folder.File(QStringLiteral("meridox.com")), {"--download-all"}, WineEnvironment(forceHost),
        host.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{host, where});
    qInfo("meridox.com --download-all of %d records under Wine: %lld ms", kRecords, run.Ms);
    QVERIFY2(run.Exit == 0, qPrintable(QString::number(run.Exit) + QLatin1Char(' ') +
                                       QString::fromUtf8(run.Out + run.Err)));
    QCOMPARE(ConsoleText(run.Out), linux_.Out);
    if (!host.isEmpty()) QVERIFY2(run.Seen, host.constData());
    const QList<QByteArray> files = OutputFiles(folder);
    const char* names[] = {"veri.txt", "the month's backup", "veri2.txt"};
    for (int i = 0; i < 3; ++i) {
      QVERIFY2(!files[i].isEmpty(), names[i]);
      QVERIFY2(files[i] == linux_.Files[i], names[i]);
    }
    // The terminal is left enabled, as after the Linux program.
    QVERIFY(vt.state().value("enabled").toBool());
  }

  // An output file that another program holds open (sharing no writing) or
  // that carries the read-only attribute stops a run over three terminals,
  // all at once, before any of them is connected: status 1 with the file
  // and the system's reason, no line written, every terminal untouched.
  // Once the file is free, the next run brings every record once, the
  // terminals in list order.
  void outputFileThatCannotTakeLines_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("how");
    QTest::newRow("veri.txt held by another program") << "veri.txt"
                                                      << "held";
    QTest::newRow("the month's file held by another program") << BackupFile() << "held";
    QTest::newRow("veri.txt read-only") << "veri.txt"
                                        << "read-only";
    QTest::newRow("veri2.txt read-only") << "veri2.txt"
                                         << "read-only";
  }
  void outputFileThatCannotTakeLines() {
    QFETCH(QString, file);
    QFETCH(QString, how);
    TThreeTerminals terminals;
    QVERIFY(terminals.Start());
    TestFolder folder;
    folder.CreateDatabases();
    terminals.AddTo(folder);
    folder.WriteFile(QStringLiteral("Settings.ini"), "[Options]\r\nveriDosya2=1\r\n");
    QVERIFY(InstallWindowsProgram(folder.Path()));
    QVERIFY(QDir().mkpath(folder.File(QStringLiteral("yedek_K20"))));
    const QByteArray earlier = "00042 05/03/2024 08:07:09 01\r\n";
    folder.WriteFile(file, earlier);
    const QString target = WinePath(folder.File(file));
    THeldFile holder;
    std::optional<ReadOnlyFolder> mounted;
    if (how == QLatin1String("held")) {
      QVERIFY(holder.Hold(folder.File(file), QStringLiteral("read")));
    } else {
      const TWineRun attrib =
          RunUnderWine(QStringLiteral("cmd"), {"/c", "attrib", "+r", target}, WineEnvironment());
      QCOMPARE(attrib.Exit, 0);
      // Wine keeps the attribute as the file's mode, which does not stop
      // root as it stops everyone on Windows: there a read-only mount of
      // the file stands for it.
      if (QFileInfo(folder.File(file)).isWritable()) {
        mounted.emplace(folder.File(file));
        if (!mounted->Mounted())
          QSKIP(
              qPrintable("a read-only file as root needs a read-only mount: " + mounted->Error()));
      }
    }

    const TWineRun refused = RunUnderWine(folder.File(QStringLiteral("meridox.com")),
                                          {"--download-all"}, WineEnvironment());
    const QString said = ConsoleText(refused.Out + refused.Err);
    QVERIFY2(refused.Exit == 1, qPrintable(QString::number(refused.Exit) + ' ' + said));
    const QString opening = QStringLiteral("meridox: Cannot open file \"%1\". ").arg(target);
    QVERIFY2(said.contains(opening) &&
                 said.section(opening, 1).section(QLatin1Char('\n'), 0, 0).size() > 1,
             qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("kayıt aktarıldı")), qPrintable(said));
    for (int i = 0; i < 3; ++i) {
      QVERIFY2(terminals[i].journal().filter(QStringLiteral("FK_ConnectNet")).isEmpty(),
               qPrintable(terminals[i].journal().join(QLatin1Char('\n'))));
      QVERIFY(terminals[i].state().value("enabled").toBool());
    }
    QCOMPARE(folder.ReadFile(file), earlier);
    for (const QString& other :
         {QStringLiteral("veri.txt"), BackupFile(), QStringLiteral("veri2.txt")})
      if (other != file) QCOMPARE(folder.ReadFile(other), QByteArray());
    QVERIFY(QDir(folder.File(QStringLiteral("aktarim"))).entryList(QDir::Files).isEmpty());

    if (how == QLatin1String("held")) {
      holder.Release();
    } else {
      mounted.reset();
      QCOMPARE(
          RunUnderWine(QStringLiteral("cmd"), {"/c", "attrib", "-r", target}, WineEnvironment())
              .Exit,
          0);
    }
    const TWineRun next = RunUnderWine(folder.File(QStringLiteral("meridox.com")),
                                       {"--download-all"}, WineEnvironment());
    QVERIFY2(next.Exit == 0, qPrintable(ConsoleText(next.Out + next.Err)));
    const QByteArray lines = FileText(terminals.Lines());
    for (const QString& written :
         {QStringLiteral("veri.txt"), BackupFile(), QStringLiteral("veri2.txt")})
      QCOMPARE(folder.ReadFile(written), (written == file ? earlier : QByteArray()) + lines);
  }

  // A portable folder that cannot be written (mounted read-only) is said
  // once with the system's reason: the data moves to %LOCALAPPDATA%\Meridox,
  // which takes the folder's Data.mdb, Log.mdb and Settings.ini along, so
  // the listed terminal is still reached. Nothing is written in the folder.
  void unwritablePortableFolderTakesItsDataAlong() {
    QTemporaryDir dir;
    VTerminal vt(dir.path());
    QVERIFY2(vt.start({"--machine", "1"}), qPrintable(vt.error()));
    TestFolder folder;
    folder.CreateDatabases();
    PrepareFolder(folder, vt.port());
    QVERIFY(InstallWindowsProgram(folder.Path()));
    QTemporaryDir local;
    ReadOnlyFolder readOnly(folder.Path());
    if (!readOnly.Mounted()) QSKIP(qPrintable("a read-only mount needs root: " + readOnly.Error()));

    const TWineRun first = RunWithLocalAppData(folder.Path(), local.path(), {"--check"});
    const QString data = WinePath(local.path() + QStringLiteral("/Meridox"));
    const QString said = ConsoleText(first.Err);
    const QString head = QStringLiteral("meridox: Programın klasörüne yazılamıyor: %1 (")
                             .arg(WinePath(folder.Path()));
    const QString tail = QStringLiteral(
                             "). Veriler bundan sonra %1 klasöründe tutulur; Data.mdb, Log.mdb, "
                             "Settings.ini programın klasöründen oraya kopyalandı.\n")
                             .arg(data);
    QVERIFY2(
        said.startsWith(head) && said.endsWith(tail) && said.size() > head.size() + tail.size(),
        qPrintable(said));
    QVERIFY2(first.Exit == 0, qPrintable(ConsoleText(first.Out) + said));
    QVERIFY2(ConsoleText(first.Out).contains(kTerminal + QStringLiteral(": bağlantı başarılı")),
             qPrintable(ConsoleText(first.Out)));
    QCOMPARE(folder.ReadFile(QStringLiteral("Settings.ini")),
             QByteArray("[Options]\r\nveriDosya2=1\r\n"));
    QFile settings(local.path() + QStringLiteral("/Meridox/Settings.ini"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), folder.ReadFile(QStringLiteral("Settings.ini")));

    const TWineRun second = RunWithLocalAppData(folder.Path(), local.path(), {"--check"});
    QVERIFY2(second.Exit == 0, qPrintable(ConsoleText(second.Out + second.Err)));
    QCOMPARE(ConsoleText(second.Err), QString());
  }

  // A vendor DLL that another program holds without sharing it (a virus
  // scanner checking it) is reported with the system's reason, not as a
  // file that is no Windows library.
  void heldVendorLibraryIsToldWithTheReason() {
    TestFolder folder;
    folder.CreateDatabases();
    PrepareFolder(folder, 5005);
    QVERIFY(InstallWindowsProgram(folder.Path()));
    const QString dll = folder.File(QStringLiteral("FK623Attend.dll"));
    QVERIFY(QFile::copy(WindowsBin() + QStringLiteral("stand-in/FK623Attend.dll"), dll));
    THeldFile scanner;
    QVERIFY(scanner.Hold(dll, QStringLiteral("none")));

    const TWineRun run =
        RunUnderWine(folder.File(QStringLiteral("meridox.com")), {"--check"}, WineEnvironment());
    const QString said = ConsoleText(run.Out + run.Err);
    QCOMPARE(run.Exit, 1);
    const QString start = QStringLiteral("FK623Attend.dll kullanılamıyor: dosya okunamadı (");
    QVERIFY2(said.contains(kTerminal + QStringLiteral(": HATA - ")) && said.contains(start) &&
                 !said.section(start, 1).startsWith(QLatin1Char(')')),
             qPrintable(said));
    QVERIFY2(!said.contains(QStringLiteral("Windows kitaplığı değil")), qPrintable(said));
  }

  // A run stopped from outside: Ctrl+C in the console, as Wine hands it on
  // (a SIGINT to the program becomes the console's Ctrl+C event), or the
  // session ending (wineboot --end-session: the windows of every program
  // hear WM_QUERYENDSESSION and WM_ENDSESSION, which needs a display for
  // Wine, and the session is a Wine prefix of its own). The walk ends at a
  // record, the terminal is enabled, the lines say what was written and that
  // the run was stopped, and the status is 3; in the program and through
  // its host.
  void stoppedRun_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("forceHost");
    QTest::newRow("Ctrl+C, in-process") << "Ctrl+C" << false;
    QTest::newRow("Ctrl+C, host x86_64") << "Ctrl+C" << true;
    QTest::newRow("session ending, in-process") << "oturum kapanıyor" << false;
    QTest::newRow("session ending, host x86_64") << "oturum kapanıyor" << true;
  }
  void stoppedRun() {
    QFETCH(QString, way);
    QFETCH(bool, forceHost);
    constexpr int kPacket = 500;
    QProcessEnvironment env = WineEnvironment(forceHost);
    const bool session = way != QLatin1String("Ctrl+C");
    QProcess display;
    QTemporaryDir prefix;
    if (session) {
      if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty())
        QSKIP("Xvfb is not installed (scripts/install-deps.sh installs it)");
      display.start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-nolisten", "tcp"});
      QVERIFY(display.waitForReadyRead(30000));
      env.insert(QStringLiteral("DISPLAY"),
                 QLatin1Char(':') + QString::fromLatin1(display.readLine().trimmed()));
      env.insert(QStringLiteral("WINEPREFIX"), prefix.path());
      QProcess boot;
      boot.setProcessEnvironment(env);
      boot.start(kWine64, {"wineboot", "--init"});
      QVERIFY(boot.waitForFinished(300000) && boot.exitCode() == 0);
    }
    // The session's end ends every program of the prefix, Wine's too.
    const auto endWine = qScopeGuard([&] {
      if (!session) return;
      QProcess server;
      server.setProcessEnvironment(env);
      server.start(QStringLiteral("/usr/lib/wine/wineserver64"), {"-k"});
      server.waitForFinished(30000);
      display.kill();
      display.waitForFinished(5000);
    });

    QTemporaryDir dir;
    VTerminal vt(dir.path());
    // Slow answers: the walk is still going when the stop comes.
    QVERIFY(CopyVTerminalState(seeded_.path(), dir.path()));
    QVERIFY2(vt.start({"--machine", "1", "--packet", QString::number(kPacket), "--latency", "20"}),
             qPrintable(vt.error()));
    TestFolder folder;
    folder.CreateDatabases();
    PrepareFolder(folder, vt.port());
    const QStringList leave =
        forceHost ? QStringList{} : QStringList{"sdkhost-x86_64.exe", "sdkhost-i686.exe"};
    QVERIFY(InstallWindowsProgram(folder.Path(), leave));

    QProcess run;
    run.setProcessEnvironment(env);
    run.start(kWine64, {folder.File(QStringLiteral("meridox.com")), "--download-all"});
    QVERIFY(run.waitForStarted(30000));
    QElapsedTimer waited;
    waited.start();
    while (Delivered(vt) <= kPacket && waited.elapsed() < 300000 &&
           run.state() == QProcess::Running)
      QTest::qWait(5);
    QVERIFY2(Delivered(vt) > kPacket, run.readAllStandardError().constData());
    if (session) {
      QProcess end;
      end.setProcessEnvironment(env);
      end.start(kWine64, {"wineboot", "--end-session"});
      QVERIFY(end.waitForFinished(120000));
    } else {
      ::kill(static_cast<pid_t>(run.processId()), SIGINT);
    }
    QVERIFY(run.waitForFinished(120000));
    const QString out = ConsoleText(run.readAllStandardOutput());
    const QString err = ConsoleText(run.readAllStandardError());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QVERIFY2(run.exitCode() == 3, qPrintable(out + err));
    QVERIFY2(err.contains(QStringLiteral("işlem durduruluyor (%1)").arg(way)), qPrintable(err));
    QVERIFY(vt.state().value("enabled").toBool());
    // Whole lines, the terminal's first ones, as many as its line says.
    const QByteArray text = folder.ReadFile(QStringLiteral("veri.txt"));
    const qsizetype written = text.count('\n');
    QVERIFY(written < kRecords);
    QVERIFY2(
        written >= Delivered(vt),
        qPrintable(QStringLiteral("%1 written, %2 delivered").arg(written).arg(Delivered(vt))));
    QCOMPARE(text, FileText(TerminalLines(vt, 1).mid(0, written)));
    const QString kept =
        written > 0 ? QStringLiteral(" (%1 kayıt aktarıldı)").arg(written) : QString();
    QVERIFY2(out == kTerminal + QStringLiteral(": HATA - ") + WalkStoppedText() + kept +
                        QStringLiteral("\n") + kTerminal +
                        QStringLiteral(": %1 kayıt dosyalara yazıldı.\n").arg(written) +
                        QStringLiteral("İşlem durduruldu. Terminal: 1, Hatalı: 1, Toplam Kayıt: "
                                       "%1\n")
                            .arg(written),
             qPrintable(out));
  }
};

QTEST_MAIN(TestWindowsE2E)
#include "tst_windows_e2e.moc"
