// The command line's batch over several vterminals at once: the files are
// those of one terminal after another whatever order the terminals end in,
// a terminal that does not answer holds back nobody, and a run killed with
// SIGKILL anywhere loses no record and leaves no terminal disabled.
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <csignal>

#include "CommandLineFixture.h"
#include "E2EFixture.h"
#include "FleetFixture.h"
#include "SimFixture.h"
#include "TinyDisk.h"

namespace {

// Answers that make terminal 1 the slowest and the last the fastest: a
// fleet that ends in the reverse of its list order. Seeding: the records.
QList<QStringList> ReverseFinishing(bool Seeding) {
  QList<QStringList> extra;
  const int latency[] = {360, 240, 120, 0};
  for (int i = 0; i < 4; ++i) {
    extra << QStringList{"--latency", QString::number(latency[i])};
    if (Seeding)
      extra.last() << "--seed-users"
                   << "5"
                   << "--seed-records" << QString::number(400 - i * 90);
  }
  return extra;
}

const QByteArray kSecondFile = "[Options]\r\nveriDosya2=1\r\n";

}  // namespace

class TestE2EFleet : public QObject {
  Q_OBJECT
 private slots:
  // Two equal fleets, one served one terminal at a time, the other all at
  // once while its terminals end in reverse order: veri.txt, veri2.txt and
  // the month's backup file are the same bytes, each terminal's lines
  // together in list order. The lines come as the terminals end, then once
  // more in list order.
  void filesAsOneTerminalAfterAnother() {
    Fleet one, all;
    QVERIFY(one.Start(ReverseFinishing(true)));
    QVERIFY(all.StartCopyOf(one, ReverseFinishing(false)));
    QCOMPARE(all.Lines(), one.Lines());
    TestProgram a(true, TSdk::Library), b(true, TSdk::Library);
    for (TestProgram* t : {&a, &b}) {
      InstallProgram(t->Folder);
      t->Folder.WriteFile("Settings.ini", kSecondFile);
    }
    one.AddTo(a.Folder);
    all.AddTo(b.Folder);

    const TRun sequential = RunCommandLine(a.Folder, {"--download-all", "--parallel", "1"});
    const TRun parallel = RunCommandLine(b.Folder, {"--download-all", "--parallel", "4"});
    QCOMPARE(sequential.Exit, 0);
    QCOMPARE(parallel.Exit, 0);
    const QByteArray expected = FileText(one.Lines());
    for (const QString& file :
         {QStringLiteral("veri.txt"), QStringLiteral("veri2.txt"), BackupFile()}) {
      QCOMPARE(a.Folder.ReadFile(file), expected);
      QCOMPARE(b.Folder.ReadFile(file), expected);
    }
    QCOMPARE(sequential.Out,
             QStringLiteral("T1: 400 kayıt aktarıldı\nT2: 310 kayıt aktarıldı\nT3: 220 kayıt "
                            "aktarıldı\nT4: 130 kayıt aktarıldı\nİşlem tamamlandı. Terminal: 4, "
                            "Hatalı: 0, Toplam Kayıt: 1060\n"));
    QCOMPARE(parallel.Out,
             QStringLiteral("T4: 130 kayıt aktarıldı\nT3: 220 kayıt aktarıldı\nT2: 310 kayıt "
                            "aktarıldı\nT1: 400 kayıt aktarıldı\nListe sırasıyla:\nT1: 400 kayıt "
                            "aktarıldı\nT2: 310 kayıt aktarıldı\nT3: 220 kayıt aktarıldı\nT4: 130 "
                            "kayıt aktarıldı\nİşlem tamamlandı. Terminal: 4, Hatalı: 0, Toplam "
                            "Kayıt: 1060\n"));
    QVERIFY(!QFileInfo::exists(b.Folder.File("aktarim")) ||
            QDir(b.Folder.File("aktarim")).isEmpty());
  }

  // The window's batch at three at once: the list shows each terminal's
  // result; afterwards the window connects and downloads as always (the
  // terminals' own bindings are gone, the library stays).
  void windowBatch() {
    Fleet fleet;
    QVERIFY(fleet.Start({{"--seed-users", "3", "--seed-records", "30", "--latency", "300"},
                         {"--seed-users", "3", "--seed-records", "20"},
                         {"--seed-users", "3", "--seed-records", "10"}}));
    TestProgram t(true, TSdk::Library);
    fleet.AddTo(t.Folder);
    t.Start();
    t.Main().SpinEdit1->setValue(3);
    QStringList seen;  // what the list said of T1 while the batch ran
    t.Dialogs->OnProcessMessages = [&] {
      const QTreeWidgetItem* row = t.Main().ListView1->topLevelItem(0);
      if (row && (seen.isEmpty() || seen.last() != row->text(1))) seen << row->text(1);
    };
    t.Main().BitBtn11->click();
    t.Dialogs->OnProcessMessages = {};
    QCOMPARE(t.Folder.ReadFile("veri.txt"), FileText(fleet.Lines()));
    QCOMPARE(t.Main().ListView1->topLevelItemCount(), 3);
    const QStringList results{"30 kayıt aktarıldı", "20 kayıt aktarıldı", "10 kayıt aktarıldı"};
    for (int i = 0; i < 3; ++i) QCOMPARE(t.Main().ListView1->topLevelItem(i)->text(1), results[i]);
    QVERIFY2(seen.contains("bağlanıyor") && seen.last() == results[0], qPrintable(seen.join('|')));
    QVERIFY(t.Main().Memo3->toPlainText().endsWith(
        "İşlem tamamlandı. Terminal: 3, Hatalı: 0, Toplam Kayıt: 60"));

    t.SelectTerminalRow(1);
    t.Main().BitBtn4->click();
    QVERIFY(Session().Connected());
    t.Main().BitBtn5->click();
    QCOMPARE(t.Shown(), QStringList{"Cihazdan Alınacak Veri Yok..."});
  }

  // A terminal that takes the connection and never answers keeps one place
  // of the fleet until its time-out; the others pass by it.
  void hangingTerminalHoldsBackNobody() {
    DeadPort silent(true);
    QVERIFY(silent.port() > 0);
    Fleet fleet;
    QVERIFY(fleet.Start({{"--seed-users", "3", "--seed-records", "30"},
                         {"--seed-users", "3", "--seed-records", "20"}}));
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    t.Folder.AddTerminal("T0", "9", "ethernet", {}, {}, "127.0.0.1",
                         QString::number(silent.port()));
    fleet.AddTo(t.Folder);
    QElapsedTimer clock;
    clock.start();
    const TRun run = RunCommandLine(t.Folder, {"--download-all", "--parallel", "2"});
    QCOMPARE(run.Exit, 1);
    const QStringList lines = run.Out.split(QLatin1Char('\n'));
    QCOMPARE(lines.mid(0, 2), (QStringList{"T1: 30 kayıt aktarıldı", "T2: 20 kayıt aktarıldı"}));
    QVERIFY2(lines.value(2).startsWith("T0: HATA - "), qPrintable(run.Out));
    // One time-out (5 s), not one per terminal behind it.
    QVERIFY2(clock.elapsed() < 12000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(t.Folder.ReadFile("veri.txt"), FileText(fleet.Lines()));
  }

  // A terminal whose connection drops in the middle of its walk is tried
  // again on its own place (--retries) and goes on where it stopped, while
  // the others finish; it is enabled again and every record is kept.
  void droppedWalkIsTriedAgainAlone() {
    constexpr int kPacket = 50;
    Fleet fleet;
    QVERIFY(fleet.Start({{"--seed-users", "5", "--seed-records", "200", "--packet", "50"},
                         {"--seed-users", "5", "--seed-records", "300", "--packet", "50",
                          "--drop-walk-after", "120"},
                         {"--seed-users", "5", "--seed-records", "200", "--packet", "50"}}));
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    fleet.AddTo(t.Folder);
    const TRun run =
        RunCommandLine(t.Folder, {"--download-all", "--parallel", "3", "--retries", "3"});
    QCOMPARE(run.Exit, 0);
    // Its count includes what a broken walk had not had counted delivered.
    QVERIFY2(run.Out.contains(QRegularExpression("T2: 3\\d\\d kayıt aktarıldı\n")),
             qPrintable(run.Out));
    EveryRecordOnce(fleet, t.Folder, kPacket);
    QVERIFY(fleet[1].state().value("enabled").toBool());
    QVERIFY(QDir(t.Folder.File("DevreDisi")).entryList(QDir::Files).isEmpty());
  }

  // The disk of the set-aside lines fills while two terminals walk: each of
  // them stops on its own line with the system's reason and what it kept,
  // its terminal is enabled again, and the batch ends with the error. Once
  // there is room, the next run puts the set-aside lines in and fetches the
  // rest: every record kept.
  void fullDiskLosesNothing() {
    constexpr int kPacket = 50;
    QList<QStringList> extra;
    for (int i = 0; i < 3; ++i)
      extra << QStringList{"--seed-users",   "5",
                           "--seed-records", QString::number(i == 0 ? 300 : 2000),
                           "--packet",       QString::number(kPacket),
                           "--latency",      "5"};
    Fleet fleet;
    QVERIFY(fleet.Start(extra));
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    fleet.AddTo(t.Folder);
    const QString spools = t.Folder.File("aktarim");
    QVERIFY(QDir().mkpath(spools));
    TinyDisk disk(spools, 256);
    if (!disk.Mounted()) QSKIP(qPrintable("a small tmpfs cannot be mounted here: " + disk.Error()));
    QVERIFY(disk.FillLeaving(8192));

    const TRun first = RunCommandLine(t.Folder, {"--download-all", "--parallel", "3"});
    QCOMPARE(first.Exit, 1);
    QVERIFY2(first.Err.contains("No space left on device"), qPrintable(first.Err));
    QVERIFY2(first.Out.contains(QRegularExpression(
                 "T[23]: HATA - Cannot write to file .*No space left on device \\(\\d+ kayıt "
                 "aktarıldı\\)\nT[23]: \\d+ kayıt dosyalara yazıldı\\.")),
             qPrintable(first.Out));
    for (int i = 0; i < fleet.Size(); ++i) QVERIFY(fleet[i].state().value("enabled").toBool());
    QVERIFY(QDir(t.Folder.File("DevreDisi")).entryList(QDir::Files).isEmpty());
    QVERIFY(t.Folder.ReadFile("veri.txt").endsWith("\r\n"));

    QVERIFY(QFile::remove(spools + "/filler"));
    const TRun second = RunCommandLine(t.Folder, {"--download-all", "--parallel", "3"});
    QCOMPARE(second.Exit, 0);
    QVERIFY2(second.Out.startsWith(QStringLiteral("Yarıda kalan bir toplu aktarım tamamlandı")),
             qPrintable(second.Out));
    EveryRecordOnce(fleet, t.Folder, kPacket);
    QVERIFY(QDir(spools).entryList(QDir::Files).isEmpty());
  }

  // Killed while the fleet walks, or once a terminal that ended early has
  // its lines set aside, then run again: every record of every terminal is
  // in the files, each terminal's lines in its order; only what a terminal
  // had handed out without counting it delivered (one packet of its walk)
  // may come twice. No terminal stays disabled, nothing stays set aside,
  // and what was finished is said once.
  void killedFleetLosesNothing_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("every terminal walking") << "walking";
    QTest::newRow("a terminal ended, its lines set aside") << "set aside";
  }
  void killedFleetLosesNothing() {
    QFETCH(QString, when);
    constexpr int kPacket = 50;
    QList<QStringList> extra;
    for (int i = 0; i < 3; ++i)
      extra << QStringList{"--seed-users",   "5",
                           "--seed-records", QString::number(i == 2 ? 200 : 1500),
                           "--packet",       QString::number(kPacket),
                           "--latency",      QString::number(i == 2 ? 0 : 20)};
    Fleet fleet;
    QVERIFY(fleet.Start(extra));
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    fleet.AddTo(t.Folder);

    std::unique_ptr<QProcess> first(Launch(t.Folder, {"--download-all", "--parallel", "3"}));
    const QDir spools(t.Folder.File("aktarim"));
    QElapsedTimer waited;
    waited.start();
    const auto ready = [&] {
      if (when == QLatin1String("walking"))
        return Delivered(fleet[0]) > kPacket && Delivered(fleet[1]) > kPacket &&
               !spools.entryList(QDir::Files).isEmpty();
      return Delivered(fleet[2]) == 200 && Delivered(fleet[0]) > 0 && Delivered(fleet[0]) < 1500 &&
             spools.entryList(QDir::Files).size() == 2;
    };
    while (!ready() && waited.elapsed() < 60000) QThread::usleep(500);
    QVERIFY2(ready(), "the fleet never got there");
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished(10000));
    QThread::msleep(200);  // the terminals see their connections go

    const TRun second = RunCommandLine(t.Folder, {"--download-all", "--parallel", "3"});
    QCOMPARE(second.Exit, 0);
    QVERIFY2(second.Out.startsWith(QStringLiteral("Yarıda kalan bir toplu aktarım tamamlandı")),
             qPrintable(second.Out));
    const TRun third = RunCommandLine(t.Folder, {"--download-all", "--parallel", "3"});
    QCOMPARE(third.Exit, 0);
    QVERIFY2(!third.Out.contains(QStringLiteral("Yarıda kalan")), qPrintable(third.Out));

    EveryRecordOnce(fleet, t.Folder, kPacket);
    if (QTest::currentTestFailed()) return;
    for (int i = 0; i < fleet.Size(); ++i) QVERIFY(fleet[i].state().value("enabled").toBool());
    QVERIFY(spools.entryList(QDir::Files).isEmpty());
    QVERIFY(QDir(t.Folder.File("DevreDisi")).entryList(QDir::Files).isEmpty());
  }
};

QTEST_MAIN(TestE2EFleet)
#include "tst_e2e_fleet.moc"
