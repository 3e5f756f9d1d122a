// The fleet's two mechanisms without any terminal: which terminals run at
// once (the turn keys and the bound), and how the lines kept aside by the
// terminals of a parallel batch reach the attendance files in list order,
// also after a program killed in the middle of putting them there.
#include <QDir>
#include <QTest>
#include <chrono>
#include <mutex>
#include <thread>

#include "TestFolder.h"
#include "attendance/AttendanceFiles.h"
#include "attendance/AttendanceLine.h"
#include "attendance/FleetSpool.h"
#include "session/Fleet.h"

namespace {

// A binding with no library: the work below never calls it.
class TNoLibrary final : public SdkLoader {
 public:
  bool Load(SdkLibrary) override { return false; }
  void* Resolve(SdkLibrary, const char*) override { return nullptr; }
  void Unload(SdkLibrary) override {}
};
std::unique_ptr<TFKAttendObject> Unbound() {
  return std::make_unique<TFKAttendObject>(std::make_unique<TNoLibrary>());
}

// "LAN ip port", "USB", "RS232/485 port": one row of the list.
TBatchTerminal Row(const QString& Text, int Machine) {
  const QStringList p = Text.split(QLatin1Char(' '));
  TBatchTerminal t;
  t.Name = QStringLiteral("T%1").arg(Machine);
  t.MachineNumber = t.Info.MachineNumber = Machine;
  t.Info.Kind = p[0];
  if (p[0] == QLatin1String("LAN")) {
    t.Info.IpAddress = p[1];
    t.Info.TcpPort = p[2].toInt();
  } else if (p[0] == QLatin1String("RS232/485")) {
    t.Info.SerialPort = p[1];
    t.Info.BaudRate = 9600;
  }
  return t;
}

// When each terminal's work ran, against one clock.
struct TSpan {
  std::chrono::steady_clock::time_point From, To;
};

class TQuiet final : public TFleetReport {};

const QDate kToday(2026, 12, 11);

// An attendance line of user User on terminal 1, with its CR LF.
QByteArray Line(int User) {
  return AttendanceLine({User, 1, 0, 2026, 12, 1, 8, 0, 0}, 1) + "\r\n";
}

}  // namespace

class TestFleet : public QObject {
  Q_OBJECT
 private slots:
  // Rows with the same turn key never overlap; the rest run together up to
  // the bound; the earliest waiting row goes first.
  void turns_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("parallel");
    QTest::addColumn<bool>("factory");      // further bindings can be made
    QTest::addColumn<int>("most");          // terminals at once at the peak
    QTest::addColumn<QList<int>>("order");  // the order they start in
    const QStringList six{"LAN 10.0.0.1 5005", "LAN 10.0.0.2 5005", "LAN 10.0.0.3 5005",
                          "LAN 10.0.0.4 5005", "LAN 10.0.0.5 5005", "LAN 10.0.0.6 5005"};
    QTest::newRow("network terminals together, up to N")
        << six << 4 << true << 4 << QList<int>{0, 1, 2, 3, 4, 5};
    QTest::newRow("one at a time") << six.mid(0, 3) << 1 << true << 1 << QList<int>{0, 1, 2};
    QTest::newRow("a library that cannot run twice")
        << six.mid(0, 3) << 4 << false << 1 << QList<int>{0, 1, 2};
    QTest::newRow("same address and port takes turns, whatever the machine number")
        << QStringList{"LAN 10.0.0.1 5005", "LAN 10.0.0.1 5005", "LAN 10.0.0.1 5006"} << 4 << true
        << 2 << QList<int>{0, 2, 1};
    QTest::newRow("same serial port takes turns, whatever its letters")
        << QStringList{"RS232/485 COM1", "RS232/485 com1", "RS232/485 COM2", "LAN 10.0.0.1 5005"}
        << 4 << true << 3 << QList<int>{0, 2, 3, 1};
    QTest::newRow("USB terminals take turns")
        << QStringList{"USB", "USB", "LAN 10.0.0.1 5005"} << 4 << true << 2 << QList<int>{0, 2, 1};
  }
  void turns() {
    QFETCH(QStringList, rows);
    QFETCH(int, parallel);
    QFETCH(bool, factory);
    QFETCH(int, most);
    QFETCH(QList<int>, order);
    QList<TBatchTerminal> terminals;
    for (int i = 0; i < rows.size(); ++i) terminals << Row(rows[i], i + 1);

    std::mutex mutex;
    std::vector<TSpan> spans(rows.size());
    QList<int> started;
    int now = 0, peak = 0;
    TFleetWork work;
    // A terminal handed to a worker that could not make its binding is
    // handed out again later: the first time counts.
    work.Starting = [&](int Index) {
      if (!started.contains(Index)) started << Index;
    };
    work.Serve = [&](TFKAttendObject&, int Index, TFleetSteps& Steps) {
      {
        std::lock_guard lock(mutex);
        spans[Index].From = std::chrono::steady_clock::now();
        peak = qMax(peak, ++now);
      }
      Steps.Set(TTerminalStep::Walking);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      std::lock_guard lock(mutex);
      spans[Index].To = std::chrono::steady_clock::now();
      --now;
    };
    QList<int> ended;
    work.Ended = [&](int Index) {
      ended << Index;
      return true;
    };
    const auto first = Unbound();
    TQuiet report;
    const TSdkFactory more = factory
                                 ? TSdkFactory(Unbound)
                                 : TSdkFactory([] { return std::unique_ptr<TFKAttendObject>(); });
    QVERIFY(RunFleet(*first, more, parallel, terminals, work, report));

    QCOMPARE(started, order);
    QCOMPARE(ended.size(), rows.size());
    QCOMPARE(peak, most);
    for (int a = 0; a < rows.size(); ++a)
      for (int b = a + 1; b < rows.size(); ++b)
        if (TurnKey(terminals[a].Info) == TurnKey(terminals[b].Info))
          QVERIFY2(spans[a].To <= spans[b].From || spans[b].To <= spans[a].From,
                   qPrintable(QStringLiteral("rows %1 and %2 ran together").arg(a).arg(b)));
  }

  // A cancel starts no further terminal; those in flight end their work and
  // are heard of.
  void cancelStartsNoFurtherTerminal() {
    QList<TBatchTerminal> terminals;
    for (int i = 0; i < 6; ++i)
      terminals << Row(QStringLiteral("LAN 10.0.0.%1 5005").arg(i + 1), i + 1);
    class TCancelAfterFirst final : public TFleetReport {
     public:
      bool Cancelled() override { return cancel; }
      bool cancel = false;
    } report;
    std::atomic<int> served{0};
    QList<int> ended;
    TFleetWork work;
    work.Serve = [&](TFKAttendObject&, int, TFleetSteps&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ++served;
    };
    work.Ended = [&](int Index) {
      ended << Index;
      report.cancel = true;
      return true;
    };
    const auto first = Unbound();
    QVERIFY(!RunFleet(*first, Unbound, 2, terminals, work, report));
    QCOMPARE(served.load(), 2);
    QCOMPARE(ended.size(), 2);
  }

  // What a killed batch left in "aktarim" goes into the files once, in list
  // order: a spool file not yet merged, a merge cut short in the middle of
  // a line, a merge complete but for the removal of its spool file.
  void leftSpools_data() {
    QTest::addColumn<QStringList>("spools");  // "name=lines" written into aktarim
    QTest::addColumn<QStringList>("notes");   // "name=lengths" merge notes
    QTest::addColumn<QByteArray>("veri");     // veri.txt before
    QTest::addColumn<QByteArray>("backup");   // the month's backup file before
    QTest::addColumn<QByteArray>("veriAfter");
    QTest::addColumn<QByteArray>("backupAfter");
    QTest::addColumn<QByteArray>("veri2After");
    QTest::addColumn<int>("terminals");
    QTest::addColumn<int>("lines");  // the most added to one file
    const QByteArray old = "old\r\n", a = Line(1), b = Line(2), c = Line(3);
    const auto spool = [](const char* Name, const QByteArray& Lines) {
      return QString::fromLatin1(Name) + QLatin1Char('=') + QString::fromLatin1(Lines);
    };
    QTest::newRow("killed in the walks")
        << QStringList{spool("00002_122026_1.txt", c), spool("00001_122026_1.txt", a + b)}
        << QStringList{} << old << old << old + a + b + c << old + a + b + c << QByteArray() << 2
        << 3;
    QTest::newRow("second data file, last month")
        << QStringList{spool("00000_112026_2.txt", a)} << QStringList{} << old << QByteArray()
        << old + a << QByteArray() << a << 1 << 1;
    QTest::newRow("a merge cut in the middle of a line")
        << QStringList{spool("00003_122026_1.txt", a + b + c)}
        << QStringList{"00003_122026_1.txt=5\n5\n"} << old + a + b.left(9) << old << old + a + b + c
        << old + a + b + c << QByteArray() << 1 << 3;
    QTest::newRow("a merge done but for the spool file")
        << QStringList{spool("00003_122026_1.txt", a)} << QStringList{"00003_122026_1.txt=5\n5\n"}
        << old + a << old + a << old + a << old + a << QByteArray() << 1 << 0;
    // The backup file, written last, shows that veri.txt had the lines
    // whole before its reader emptied it: they do not go in again.
    QTest::newRow("veri.txt emptied by its reader since")
        << QStringList{spool("00000_122026_1.txt", a + b)}
        << QStringList{"00000_122026_1.txt=5\n5\n"} << QByteArray() << old + a << QByteArray()
        << old + a + b << QByteArray() << 1 << 1;
    QTest::newRow("a merge note without its spool")
        << QStringList{} << QStringList{"00000_122026_1.txt=5\n5\n"} << old << old << old << old
        << QByteArray() << 0 << 0;
    QTest::newRow("an unfinished last line stays out")
        << QStringList{spool("00000_122026_1.txt", a + b.left(9))} << QStringList{} << old << old
        << old + a << old + a << QByteArray() << 1 << 1;
  }
  void leftSpools() {
    QFETCH(QStringList, spools);
    QFETCH(QStringList, notes);
    QFETCH(QByteArray, veri);
    QFETCH(QByteArray, backup);
    TestFolder folder;
    const QString backupName = QStringLiteral("yedek_K20/122026.txt");
    QVERIFY(QDir(folder.Path()).mkpath(QStringLiteral("aktarim")));
    QVERIFY(QDir(folder.Path()).mkpath(QStringLiteral("yedek_K20")));
    folder.WriteFile(QStringLiteral("veri.txt"), veri);
    folder.WriteFile(backupName, backup);
    for (const QString& s : spools)
      folder.WriteFile(QStringLiteral("aktarim/") + s.section(QLatin1Char('='), 0, 0),
                       s.section(QLatin1Char('='), 1).toUtf8());
    for (const QString& n : notes)
      folder.WriteFile(QStringLiteral("aktarim/") + n.section(QLatin1Char('='), 0, 0) +
                           QStringLiteral(".birlesme"),
                       n.section(QLatin1Char('='), 1).toUtf8());

    const TLeftSpools left = FinishLeftSpools(folder.Path());
    QTEST(folder.ReadFile(QStringLiteral("veri.txt")), "veriAfter");
    QTEST(folder.ReadFile(backupName), "backupAfter");
    QTEST(folder.ReadFile(QStringLiteral("veri2.txt")), "veri2After");
    QTEST(left.Terminals, "terminals");
    QTEST(static_cast<int>(left.Lines), "lines");
    QCOMPARE(QDir(folder.File(QStringLiteral("aktarim"))).entryList(QDir::Files), QStringList());
    // Said once: nothing is left for the next run.
    QCOMPARE(FinishLeftSpools(folder.Path()).Terminals, 0);
  }

  // Lines go in list order: the first terminal whose turn has come writes
  // the files itself; one that ended early waits for those before it; a
  // terminal that never started holds back nobody at the end.
  void spoolsMergeInListOrder() {
    TestFolder folder;
    TFleetSpools spools(folder.Path(), false, kToday, 4);
    QVERIFY(spools.Direct(0));
    QVERIFY(!spools.Direct(1));
    const auto write = [&](int Index, const QByteArray& Lines) {
      TAttendanceFiles files = spools.Direct(Index) ? TAttendanceFiles(folder.Path(), false, kToday)
                                                    : TAttendanceFiles(spools.FileOf(Index));
      files.Write(Lines);
      files.Sync();
    };
    const QByteArray a = Line(1), b = Line(2), d = Line(4);
    write(0, a);
    write(1, b);
    write(3, d);
    spools.Ended(3);
    spools.Ended(1);
    QCOMPARE(folder.ReadFile(QStringLiteral("veri.txt")), a);
    spools.Ended(0);
    QCOMPARE(folder.ReadFile(QStringLiteral("veri.txt")), a + b);
    QVERIFY(spools.Direct(2));  // every terminal before it has its lines in
    spools.Finish();            // 2 never started
    QCOMPARE(folder.ReadFile(QStringLiteral("veri.txt")), a + b + d);
    QCOMPARE(folder.ReadFile(QStringLiteral("yedek_K20/122026.txt")), a + b + d);
    QCOMPARE(spools.TakeTold(), QStringList());
    QCOMPARE(QDir(folder.File(QStringLiteral("aktarim"))).entryList(QDir::Files), QStringList());
  }
};

QTEST_GUILESS_MAIN(TestFleet)
#include "tst_fleet.moc"
