// The command line's batch over several vterminals at once: the files are
// those of one terminal after another whatever order the terminals end in,
// a terminal that does not answer holds back nobody, and a run killed with
// SIGKILL anywhere loses no record and leaves no terminal disabled.
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <csignal>
#include <optional>

#include "CommandLineFixture.h"
#include "E2EFixture.h"
#include "Fifo.h"
#include "FleetFixture.h"
#include "ReadOnlyFolder.h"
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

// An attendance line of user User on terminal 2, as a spool file holds it.
QByteArray SpoolLine(int User, int VerifyMode = 1) {
  return AttendanceLine({User, VerifyMode, 0, 2026, 12, 1, 8, 0, User}, 2) + "\r\n";
}

const QString kSpool = QStringLiteral("aktarim/00001_122026_1.txt");
const QString kMonth = QStringLiteral("yedek_K20/122026.txt");
const QString kNoNote = QStringLiteral("-");

// A row the command line fails on at once, with no library and no connection
// (its machine number is no number): a download over it alone takes the lock
// and finishes what a killed batch left, which one over no terminal, an
// error of its own, does not get to.
const QString kBadRow = QStringLiteral("Bozuk Satır");
void AddBadRow(TestFolder& Folder) {
  Folder.AddTerminal(kBadRow, QStringLiteral("x"), QStringLiteral("usb"));
}
// Out is Before, then what a download over that row alone prints.
bool BadRowRunAfter(const QString& Out, const QString& Before) {
  return Out.startsWith(Before + kBadRow + QStringLiteral(": HATA - ")) &&
         Out.endsWith(
             QStringLiteral("\nİşlem tamamlandı. Terminal: 1, Hatalı: 1, Toplam Kayıt: 0\n"));
}

// What the program tells of a spool file's lines it set aside; %a stands
// for the "aktarim" folder.
QString SetAsideText(int Lines, const QString& File) {
  return QStringLiteral(
             "00001_122026_1.txt aktarım dosyasının %1 kaydının %2 dosyasına daha önce yazılıp "
             "yazılmadığı anlaşılamadı (dosya o arada boşaltılmış ya da birleştirme notu bozuk): "
             "iki kez yazılmasın diye eklenmedi, %a/00001_122026_1_%3-icin.txt dosyasına "
             "ayrıldı; eksikse oradan ekleyin.\n")
      .arg(Lines)
      .arg(File, QFileInfo(File).completeBaseName());
}

// The files of the program folder by name ("name=bytes"), in the folder's order.
QStringList FilesIn(const TestFolder& Folder, const QString& Name) {
  QStringList files;
  for (const QString& f : QDir(Folder.File(Name)).entryList(QDir::Files | QDir::System))
    files << f + QLatin1Char('=') + QString::fromUtf8(Folder.ReadFile(Name + '/' + f));
  return files;
}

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
    // Its count is every record once. Its walks broke where the terminal had
    // counted every record handed out, so the read of its whole log that
    // looks for a load's missing rest is due, and it breaks too: it waits
    // for the next run, which the line says.
    QVERIFY2(run.Out.contains(QRegularExpression("T2: 300 kayıt aktarıldı - Önceki aktarım yarıda "
                                                 "kalmıştı; cihazdaki tüm kayıtlar okunamadı")),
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
  // An output file that cannot be opened for appending (mounted read-only
  // here; held by another program or read-only on Windows) stops a run over
  // several terminals at once before any terminal is connected: the file
  // and the system's reason, no line anywhere, nothing set aside. Once it
  // can be written, the next run brings every record once.
  void unwritableFileStopsTheFleetBeforeAnyTerminal() {
    QList<QStringList> extra;
    for (int i = 0; i < 3; ++i)
      extra << QStringList{"--seed-users", "3", "--seed-records", QString::number(30 + i)};
    Fleet fleet;
    QVERIFY(fleet.Start(extra));
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    fleet.AddTo(t.Folder);
    t.Folder.WriteFile("veri.txt", QByteArray());
    std::optional<ReadOnlyFolder> readOnly(std::in_place, t.Folder.File("veri.txt"));
    if (!readOnly->Mounted())
      QSKIP(qPrintable("a read-only mount needs root: " + readOnly->Error()));

    const TRun refused = RunCommandLine(t.Folder, {"--download-all", "--parallel", "3"});
    QCOMPARE(refused.Exit, 1);
    QCOMPARE(refused.Err, "meridox: Cannot open file \"" + t.Folder.File("veri.txt") +
                              "\". Read-only file system\n");
    QCOMPARE(refused.Out, QString());
    for (int i = 0; i < fleet.Size(); ++i) {
      QVERIFY(fleet[i].journal().filter("FK_ConnectNet").isEmpty());
      QCOMPARE(Delivered(fleet[i]), 0);
    }
    QVERIFY(QDir(t.Folder.File("aktarim")).entryList(QDir::Files).isEmpty());

    readOnly.reset();
    const TRun next = RunCommandLine(t.Folder, {"--download-all", "--parallel", "3"});
    QVERIFY2(next.Exit == 0, qPrintable(next.Out + next.Err));
    QCOMPARE(t.Folder.ReadFile("veri.txt"), FileText(fleet.Lines()));
    QCOMPARE(t.Folder.ReadFile(BackupFile()), FileText(fleet.Lines()));
  }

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

  // What a killed batch left in "aktarim", finished by the next run of the
  // command line: each line in each file once. A merge complete but for the
  // removal of its spool file is not written again once veri.txt's reader
  // has emptied it: the backup file, written last, shows it was whole. A
  // file that ends without its line break gets one first. Lines that are no
  // attendance lines, and lines whose file can no longer tell whether its
  // reader had them, are set aside beside the spool file and told. A damaged
  // merge note is read from the files' ends. The recovery line counts what
  // went into each file.
  void leftSpoolsThroughTheCommandLine_data() {
    QTest::addColumn<QString>("spool");
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<QString>("note");  // kNoNote: none
    QTest::addColumn<QByteArray>("veri");
    QTest::addColumn<QByteArray>("month");
    QTest::addColumn<QByteArray>("veri2");
    QTest::addColumn<QByteArray>("veriAfter");
    QTest::addColumn<QByteArray>("monthAfter");
    QTest::addColumn<QByteArray>("veri2After");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QStringList>("setAside");  // "name=bytes" left in aktarim
    const QByteArray old = "old\r\n", a = SpoolLine(1), b = SpoolLine(2), c = SpoolLine(3);
    const QByteArray none;
    const QString done = QStringLiteral(
        "Yarıda kalan bir toplu aktarım tamamlandı: 1 terminalin bekleyen %1 kaydı veri "
        "dosyalarına eklendi.\n");
    const QString each = QStringLiteral(
        "Yarıda kalan bir toplu aktarım tamamlandı: 1 terminalin bekleyen kayıtları veri "
        "dosyalarına eklendi (veri.txt: %1, yedek_K20/122026.txt: %2 kayıt).\n");
    QTest::newRow("merged, veri.txt emptied since")
        << kSpool << a + b << "5\n5\n"
        << none << old + a + b << none << none << old + a + b << none << done.arg(0)
        << QStringList{};
    QTest::newRow("veri.txt and veri2.txt emptied, the backup file half done")
        << QStringLiteral("aktarim/00001_122026_2.txt") << a + b << "5\n5\n5\n"
        << none << old + a << none << none << old + a + b << none
        << QStringLiteral(
               "Yarıda kalan bir toplu aktarım tamamlandı: 1 terminalin bekleyen kayıtları veri "
               "dosyalarına eklendi (veri.txt: 0, yedek_K20/122026.txt: 1, veri2.txt: 0 "
               "kayıt).\n")
        << QStringList{};
    QTest::newRow("veri.txt emptied in the middle of a merge")
        << kSpool << a + b << "5\n5\n"
        << none << old << none << none << old + a + b << none
        << each.arg(0).arg(2) + SetAsideText(2, "veri.txt")
        << QStringList{"00001_122026_1_veri-icin.txt=" + a + b};
    QTest::newRow("files without their last line break")
        << kSpool << a + b << kNoNote << QByteArray("old") << QByteArray("old\r") << none
        << old + a + b << old + a + b << none << done.arg(2) << QStringList{};
    const QByteArray closeDoor = SpoolLine(4, 11);  // "Close Door": a name with a blank
    const QByteArray badMode = QByteArray(c).replace("Fp", "Xx");
    const QByteArray junk = "bozuk satir\r\n" + b.chopped(2) + "\n" + badMode;
    QTest::newRow("lines that are no attendance lines")
        << kSpool << a + junk + closeDoor << kNoNote << none << none << none << a + closeDoor
        << a + closeDoor << none
        << done.arg(2) +
               "00001_122026_1.txt aktarım dosyasındaki 3 satır bir kayıt satırı değil: veri "
               "dosyalarına yazılmadı, %a/00001_122026_1_kayit-olmayan-satirlar.txt dosyasına "
               "ayrıldı.\n"
        << QStringList{"00001_122026_1_kayit-olmayan-satirlar.txt=" + junk};
    QTest::newRow("empty note, the merge half in veri.txt")
        << kSpool << a + b + c << "" << old + a << old << none << old + a + b + c << old + a + b + c
        << none << each.arg(2).arg(3) << QStringList{};
    QTest::newRow("garbage note, the merge cut in a line of veri.txt")
        << kSpool << a + b + c << "x\x01\n"
        << old + a + b.left(10) << old << none << old + a + b + c << old + a + b + c << none
        << each.arg(2).arg(3) << QStringList{};
    QTest::newRow("one length for two files, nothing found")
        << kSpool << a + b << "5\n"
        << none << old << none << none << old + a + b << none
        << each.arg(0).arg(2) + SetAsideText(2, "veri.txt")
        << QStringList{"00001_122026_1_veri-icin.txt=" + a + b};
    QTest::newRow("damaged note after a whole merge")
        << kSpool << a + b << "5\n5\nx" << old + a + b << old + a + b << none << old + a + b
        << old + a + b << none << done.arg(0) << QStringList{};
  }
  void leftSpoolsThroughTheCommandLine() {
    QFETCH(QString, spool);
    QFETCH(QString, note);
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    AddBadRow(t.Folder);
    QVERIFY(QDir(t.Folder.Path()).mkpath("aktarim") && QDir(t.Folder.Path()).mkpath("yedek_K20"));
    QFETCH(QByteArray, lines);
    t.Folder.WriteFile(spool, lines);
    if (note != kNoNote) t.Folder.WriteFile(spool + ".birlesme", note.toLatin1());
    QFETCH(QByteArray, veri);
    QFETCH(QByteArray, month);
    QFETCH(QByteArray, veri2);
    t.Folder.WriteFile("veri.txt", veri);
    t.Folder.WriteFile(kMonth, month);
    if (spool.endsWith("_2.txt")) t.Folder.WriteFile("veri2.txt", veri2);

    TRun run = RunCommandLine(t.Folder, {"--download-all"});
    QCOMPARE(run.Exit, 1);
    QFETCH(QString, out);
    QVERIFY2(BadRowRunAfter(run.Out,
                            out.replace("%a", QDir::toNativeSeparators(t.Folder.File("aktarim")))),
             qPrintable(run.Out));
    QTEST(t.Folder.ReadFile("veri.txt"), "veriAfter");
    QTEST(t.Folder.ReadFile(kMonth), "monthAfter");
    QTEST(t.Folder.ReadFile("veri2.txt"), "veri2After");
    QTEST(FilesIn(t.Folder, "aktarim"), "setAside");
    // Told once: nothing is left for the next run.
    run = RunCommandLine(t.Folder, {"--download-all"});
    QVERIFY2(BadRowRunAfter(run.Out, {}), qPrintable(run.Out));
    QTEST(t.Folder.ReadFile("veri.txt"), "veriAfter");
  }

  // Anything in "aktarim" that is no regular file, named as a spool file or
  // its merge note, is refused by its name without being opened (a FIFO
  // would hold the download, and its lock, for ever); once it is gone the
  // next run merges what waits there.
  void leftSpoolsRefuseWhatIsNoFile_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    const QString fifo = QStringLiteral("Is a FIFO (named pipe), not a regular file");
    QTest::newRow("a FIFO as a spool file") << kSpool << "fifo" << fifo;
    QTest::newRow("a FIFO as a merge note") << kSpool + ".birlesme"
                                            << "fifo" << fifo;
    QTest::newRow("a FIFO as the first terminal's spool file")
        << "aktarim/00000_" + QDate::currentDate().toString("MMyyyy") + "_1.txt"
        << "fifo" << fifo;
    QTest::newRow("a folder as a merge note") << kSpool + ".birlesme"
                                              << "folder"
                                              << "Is a directory";
  }
  void leftSpoolsRefuseWhatIsNoFile() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    AddBadRow(t.Folder);
    QVERIFY(QDir(t.Folder.Path()).mkpath("aktarim"));
    const QByteArray lines = SpoolLine(1) + SpoolLine(2);
    if (name != kSpool) t.Folder.WriteFile(kSpool, lines);
    const QString path = t.Folder.File(name);
    if (kind == QLatin1String("folder"))
      QVERIFY(QDir().mkdir(path));
    else if (!MakeFifo(path))
      QSKIP("no FIFO can be made here");
    {
      TFifoGuard guard(path);
      const TRun run = RunCommandLine(t.Folder, {"--download-all"});
      QVERIFY(!guard.Fired());
      QCOMPARE(run.Exit, 1);
      QCOMPARE(run.Out, QString());
      QVERIFY2(run.Err.endsWith(QStringLiteral("meridox: Cannot open file \"%1\". %2\n")
                                    .arg(QDir::toNativeSeparators(path), reason)),
               qPrintable(run.Err));
    }
    QVERIFY(QFile::exists(t.Folder.File(kSpool)) || name == kSpool);
    QCOMPARE(t.Folder.ReadFile("veri.txt"), QByteArray());

    QVERIFY(kind == QLatin1String("folder") ? QDir().rmdir(path) : QFile::remove(path));
    const TRun run = RunCommandLine(t.Folder, {"--download-all"});
    QCOMPARE(run.Exit, 1);  // the bad row
    QCOMPARE(t.Folder.ReadFile("veri.txt"), name == kSpool ? QByteArray() : lines);
  }

  // A merge complete but for the removal of its spool file, which cannot be
  // removed (its folder read-only; on Windows, a file another program holds
  // open): each run says why with the system's reason and writes none of its
  // lines again, though veri.txt's reader has emptied it. Once the file can
  // go, it goes and nothing is added.
  void mergedSpoolThatCannotBeRemoved() {
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    AddBadRow(t.Folder);
    const QString aktarim = t.Folder.File("aktarim");
    QVERIFY(QDir().mkpath(aktarim) && QDir(t.Folder.Path()).mkpath("yedek_K20"));
    const QByteArray old = "old\r\n", lines = SpoolLine(1) + SpoolLine(2);
    t.Folder.WriteFile(kSpool, lines);
    t.Folder.WriteFile(kSpool + ".birlesme", "5\n5\n");
    t.Folder.WriteFile(kMonth, old + lines);
    {
      ReadOnlyFolder readOnly(aktarim);
      if (!readOnly.Mounted()) QSKIP(qPrintable("no read-only folder here: " + readOnly.Error()));
      for (int i = 0; i < 3; ++i) {
        const TRun run = RunCommandLine(t.Folder, {"--download-all"});
        QCOMPARE(run.Exit, 1);
        QVERIFY2(run.Err.endsWith(
                     QStringLiteral("meridox: Aktarım dosyası silinemedi: %1 (Read-only file "
                                    "system)\n")
                         .arg(QDir::toNativeSeparators(t.Folder.File(kSpool)))),
                 qPrintable(run.Err));
        QCOMPARE(t.Folder.ReadFile("veri.txt"), QByteArray());
      }
    }
    const TRun run = RunCommandLine(t.Folder, {"--download-all"});
    QVERIFY2(BadRowRunAfter(run.Out, QStringLiteral("Yarıda kalan bir toplu aktarım tamamlandı: 1 "
                                                    "terminalin bekleyen 0 kaydı veri "
                                                    "dosyalarına eklendi.\n")),
             qPrintable(run.Out));
    QCOMPARE(t.Folder.ReadFile("veri.txt"), QByteArray());
    QCOMPARE(t.Folder.ReadFile(kMonth), old + lines);
    QCOMPARE(QDir(aktarim).entryList(QDir::Files), QStringList());
  }

  // A merge fails in the middle of the fleet (the disk of the backup file
  // fills): every terminal still gets its line, also one that ends after
  // the failure, the totals follow, then the error. The next run, with room
  // again, finishes the merge: every record in each file once, in list order.
  void failedMergeEndsWithEveryLine() {
    Fleet fleet;
    QVERIFY(fleet.Start({{"--seed-users", "5", "--seed-records", "20"},
                         {"--seed-users", "5", "--seed-records", "400"},
                         {"--seed-users", "5", "--seed-records", "100", "--latency", "400"}}));
    TestProgram t(true, TSdk::Library);
    InstallProgram(t.Folder);
    fleet.AddTo(t.Folder);
    const QString yedek = t.Folder.File("yedek_K20");
    QVERIFY(QDir().mkpath(yedek));
    TinyDisk disk(yedek, 64);
    if (!disk.Mounted()) QSKIP(qPrintable("a small tmpfs cannot be mounted here: " + disk.Error()));
    QVERIFY(disk.FillLeaving(4096));  // one page: T1's lines and part of T2's

    const TRun first = RunCommandLine(t.Folder, {"--download-all", "--parallel", "3"});
    QCOMPARE(first.Exit, 1);
    for (const char* line :
         {"T1: 20 kayıt aktarıldı\n", "T2: 400 kayıt aktarıldı\n", "T3: 100 kayıt aktarıldı\n"})
      QVERIFY2(first.Out.contains(QString::fromUtf8(line)), qPrintable(first.Out));
    QVERIFY2(first.Out.endsWith("İşlem tamamlandı. Terminal: 3, Hatalı: 0, Toplam Kayıt: 520\n"),
             qPrintable(first.Out));
    QVERIFY2(first.Err.contains("No space left on device"), qPrintable(first.Err));

    QVERIFY(QFile::remove(yedek + "/filler"));
    const TRun second = RunCommandLine(t.Folder, {"--download-all", "--parallel", "3"});
    QCOMPARE(second.Exit, 0);
    QVERIFY2(second.Out.startsWith(QStringLiteral(
                 "Yarıda kalan bir toplu aktarım tamamlandı: 2 terminalin bekleyen kayıtları veri "
                 "dosyalarına eklendi (veri.txt: 100, ")),
             qPrintable(second.Out));
    const QByteArray expected = FileText(fleet.Lines());
    QCOMPARE(t.Folder.ReadFile("veri.txt"), expected);
    QCOMPARE(t.Folder.ReadFile(BackupFile()), expected);
    QCOMPARE(QDir(t.Folder.File("aktarim")).entryList(QDir::Files), QStringList());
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
