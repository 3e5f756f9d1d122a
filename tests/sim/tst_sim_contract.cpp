// The stand-in library against a real vterminal: every called entry point
// with the program's argument lists, the failure codes, the read mark.
#include "SimFixture.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <functional>

using Scenario = std::function<int(FkApi&, int port)>;
// Registers the callable type with Qt's meta-type system so that QTest data rows can carry a
// Scenario column and QFETCH can take it back out in failureCodes and incompleteAnswer.
Q_DECLARE_METATYPE(Scenario)

namespace {

// Copies exactly n bytes from a raw buffer, so out-parameter blocks can be compared and passed to
// blob without stopping at a zero byte.
QByteArray bytesOf(const unsigned char* p, int n) {
  return QByteArray(reinterpret_cast<const char*>(p), n);
}

// Holds the nine ints that FK_GetGeneralLogData_1 writes through its out-parameters, in the order
// the pointers are passed; zero-initialised so an unfilled record compares as all zeros.
struct Record {
  int v[9] = {};
};

// Reads one attendance walk: the records, then the code that ended it.
int walk(FkApi& fk, int h, QList<Record>* out = nullptr, int stopAfter = -1) {
  // Each pass fetches one record; stopAfter counts the records already read, so stopAfter = 2
  // reads two records and then returns 1 at n = 2 with the walk still open. The default of -1
  // never matches, and the loop runs until a call returns something other than 1.
  for (int n = 0;; ++n) {
    if (n == stopAfter) return 1;
    Record r;
    int* v = r.v;
    int code =
        fk.FK_GetGeneralLogData_1(h, v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7, v + 8);
    // The first non-1 code ends the walk and is returned as is: -7 for a completed walk, or an
    // error such as -4 or -8. The failed fetch never adds a record.
    if (code != 1) return code;
    if (out) out->append(r);
  }
}

// Opens a walk at the given read mark and reads it to the end, returning how many records it
// delivered. Returns -1 both when the load fails and when the walk ends with any code but -7, so a
// caller comparing against a count cannot mistake an error for a short walk.
int countWalk(FkApi& fk, int h, int mark) {
  if (fk.FK_LoadGeneralLogData(h, mark) != 1) return -1;
  QList<Record> records;
  return walk(fk, h, &records) == -7 ? int(records.size()) : -1;
}

}  // namespace

// Each test function gets its own temporary state directory and a fresh terminal process, built in
// init. A test may stop and restart the terminal inside one function and keep the same state, as
// readMark does.
class TestSimContract : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Loading resolves every entry point through fk_; on failure the loader's message becomes the
    // test's failure text.
    QVERIFY2(fk_.load(), qPrintable(fk_.library.errorString()));
    // The library found by name is the one beside the executable.
    Dl_info where{};
    // dladdr maps the resolved FK_ConnectNet address back to the shared object that holds it,
    // which is how the test learns which file the dynamic linker actually picked.
    QVERIFY(dladdr(reinterpret_cast<void*>(fk_.FK_ConnectNet), &where) != 0);
    // Canonical paths resolve symbolic links and relative parts, so the comparison holds when the
    // library is linked or copied beside the executable, and fails if a copy elsewhere on the
    // search path was loaded instead.
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(where.dli_fname)).canonicalFilePath(),
             QFileInfo(QCoreApplication::applicationDirPath() + "/libFK623Attend.so")
                 .canonicalFilePath());
  }

  // The directory is replaced before the terminal, because the terminal is constructed over the
  // new directory's path.
  void init() {
    dir_.reset(new QTemporaryDir);
    vt_.reset(new VTerminal(dir_->path()));
  }

  // The endpoint variables set by a test would otherwise leak into later tests, which read them on
  // every USB or serial connect.
  void cleanup() {
    vt_.reset();
    qunsetenv("MERIDOX_USB_ENDPOINT");
    qunsetenv("MERIDOX_COM3_ENDPOINT");
  }

  // One session through all 26 entry points, then the journal line by line.
  void sessionThroughEveryEntryPoint() {
    // The terminal requires password 4321 and answers to machine 7, with three seeded users and
    // five seeded records; every check below depends on these counts.
    QVERIFY2(vt_->start({"--machine", "7", "--password", "4321", "--seed-users", "3",
                         "--seed-records", "5"}),
             qPrintable(vt_->error()));
    const int port = vt_->port();
    QStringList expected;

    // USB and serial connects carry no password, and every kind is held to it.
    qputenv("MERIDOX_USB_ENDPOINT", QByteArray::number(port));
    // With the port alone as the USB endpoint, the connect still reaches the terminal and is
    // refused with -10. USB connects send no password, so they cannot match 4321.
    QCOMPARE(fk_.FK_ConnectUSB(7), -10);
    qputenv("MERIDOX_COM3_ENDPOINT", "127.0.0.1:" + QByteArray::number(port));
    QCOMPARE(fk_.FK_ConnectComm(7, 3, 9600, "", 0, 5000), -10);
    expected << "FK_ConnectUSB(7) = -10"
             << "FK_ConnectComm(7, 3, 9600, \"\", 0, 5000) = -10";

    // A positive handle is the success result here, yet the journal records the connect as
    // returning 1. The expected lines follow what the terminal logs, not what the caller receives.
    int h = fk_.FK_ConnectNet(7, "127.0.0.1", port, 5000, 0, 4321);
    QVERIFY(h > 0);
    QCOMPARE(fk_.FK_EnableDevice(h, 0), 1);
    expected << QStringLiteral("FK_ConnectNet(7, \"127.0.0.1\", %1, 5000, 0, 4321) = 1").arg(port)
             << "FK_EnableDevice(0) = 1";

    const double when = 45357.3375;  // 2024-03-06 08:06
    QCOMPARE(fk_.FK_SetDeviceTime(h, when), 1);
    double read = 0;
    QCOMPARE(fk_.FK_GetDeviceTime(h, &read), 1);
    // The terminal's clock keeps running after it is set. The read-back must therefore be at or
    // after the value written and less than 0.01 day later, which is about 14 minutes.
    QVERIFY2(read >= when && read < when + 0.01, qPrintable(QString::number(read, 'f', 6)));
    expected << "FK_SetDeviceTime(45357.3375) = 1"
             << "FK_GetDeviceTime() = 1 time=*";

    // Mark 1 delivers only records that no completed walk has yet delivered. All five seeded
    // records are still new at this point.
    QCOMPARE(fk_.FK_LoadGeneralLogData(h, 1), 1);
    QList<Record> records;
    QCOMPARE(walk(fk_, h, &records), -7);
    QCOMPARE(records.size(), 5);
    for (const Record& r : records) {
      QVERIFY(r.v[0] >= 1 && r.v[0] <= 3);
      QVERIFY(r.v[3] >= 2000 && r.v[4] >= 1 && r.v[4] <= 12 && r.v[5] >= 1 && r.v[5] <= 31);
      QVERIFY(r.v[6] >= 0 && r.v[6] < 24 && r.v[7] < 60 && r.v[8] < 60);
    }
    // The journal logs the five fetches of a packet as a single line with records=5, then logs the
    // closing -7 as a line of its own.
    expected << "FK_LoadGeneralLogData(1) = 1 records=5"
             << "FK_GetGeneralLogData_1() = 1 records=5"
             << "FK_GetGeneralLogData_1() = -7";

    int bellCount = 0;
    // The eight extra bytes, filled with 0xEE, sit past the block so the check on
    // bells[FK_BELL_BLOCK_SIZE] shows the call wrote no further than the block.
    unsigned char bells[FK_BELL_BLOCK_SIZE + 8];
    std::memset(bells, 0xEE, sizeof bells);
    QCOMPARE(fk_.FK_GetBellTime(h, &bellCount, bells), 1);
    // 72 is 24 entries times three, following the existing comment.
    QCOMPARE(bellCount, 72);  // three per bell entry
    QCOMPARE(bells[288], 1);  // first bell valid, 08:00
    QCOMPARE(bells[312], 8);
    QCOMPARE(bells[FK_BELL_BLOCK_SIZE], 0xEE);
    // The seeded block is kept before it is modified, because the journal line for the first read
    // must show it as the terminal sent it.
    const QByteArray seededBells = bytesOf(bells, FK_BELL_BLOCK_SIZE);
    bells[289] = 0;
    // The count passed is 8 entries, and the read-back reports 24, which is 8 times three.
    QCOMPARE(fk_.FK_SetBellTime(h, 8, bells), 1);
    const QByteArray sentBells = bytesOf(bells, FK_BELL_BLOCK_SIZE);
    // The buffer is zeroed before the second read, so a match with sentBells shows the bytes came
    // back from the terminal and were not left over from the write.
    std::memset(bells, 0, sizeof bells);
    QCOMPARE(fk_.FK_GetBellTime(h, &bellCount, bells), 1);
    QCOMPARE(bellCount, 24);  // 8 entries stored
    QCOMPARE(bytesOf(bells, FK_BELL_BLOCK_SIZE), sentBells);
    expected << "FK_GetBellTime() = 1 count=72 block=" + blob(seededBells)
             << "FK_SetBellTime(8, " + blob(sentBells) + ") = 1"
             << "FK_GetBellTime() = 1 count=24 block=" + blob(sentBells);

    // The user-id walk reads the terminal's entry list up front, and the fetches below then hand
    // it out one entry at a time.
    QCOMPARE(fk_.FK_ReadAllUserID(h), 1);
    int n = 0, b = 0, p = 0, e = 0, items = 0;
    while (fk_.FK_GetAllUserID(h, &n, &b, &p, &e) == 1) {
      QVERIFY(n >= 1 && n <= 3);
      ++items;
    }
    // The fetch that ends the loop returned -7, and this extra call after the end returns -8. The
    // expected journal records both codes.
    QCOMPARE(fk_.FK_GetAllUserID(h, &n, &b, &p, &e), -8);  // the walk is over
    // The state file's items array has one element per held entry, so the walk must deliver
    // exactly as many entries as the file holds.
    const int seededItems = vt_->state().value("items").toArray().size();
    QCOMPARE(items, seededItems);
    expected << QStringLiteral("FK_ReadAllUserID() = 1 entries=%1").arg(items)
             << QStringLiteral("FK_GetAllUserID() = 1 entries=%1").arg(items)
             << "FK_GetAllUserID() = -7"
             << "FK_GetAllUserID() = -8";

    // A template of user 1; the SDK writes exactly its size, nothing beyond.
    QByteArray tpl(1680 + 16, char(0x5A));
    // Both out-values start at -1, so the comparisons below prove the call actually wrote them.
    int privilege = -1, secret = -1;
    QCOMPARE(fk_.FK_GetEnrollData(h, 1, 0, &privilege, reinterpret_cast<unsigned char*>(tpl.data()),
                                  &secret),
             1);
    QCOMPARE(privilege, 1);
    QCOMPARE(secret, 0);
    // The 16 trailing bytes still hold 0x5A, which shows the call wrote no more than 1680 bytes.
    QCOMPARE(tpl.mid(1680), QByteArray(16, char(0x5A)));
    // Truncating leaves exactly the template, which is then used in the expected journal line and
    // copied to user 9.
    tpl.truncate(1680);
    expected << "FK_GetEnrollData(1, 0) = 1 privilege=1 password=0 data=" + blob(tpl);

    // Copied to user 9, with a password item beside it.
    QByteArray pin(40, '\0');
    // User 9 gets the fingerprint at backup 0 with privilege 0. The next call adds the password
    // item at backup 10 with password 1234, and its data buffer is 40 zero bytes.
    QCOMPARE(fk_.FK_PutEnrollData(h, 9, 0, 0, reinterpret_cast<unsigned char*>(tpl.data()), 0), 1);
    QCOMPARE(fk_.FK_PutEnrollData(h, 9, 10, 0, reinterpret_cast<unsigned char*>(pin.data()), 1234),
             1);
    QCOMPARE(fk_.FK_SaveEnrollData(h), 1);
    QByteArray back(40, '\0');
    QCOMPARE(fk_.FK_GetEnrollData(h, 9, 10, &privilege,
                                  reinterpret_cast<unsigned char*>(back.data()), &secret),
             1);
    QCOMPARE(secret, 1234);
    // 1234 is 0x04D2, and stored as a little-endian 32-bit value its bytes read d2 04 00 00.
    QCOMPARE(back.left(4), QByteArray::fromHex("d2040000"));  // the value travels in the template
    expected << "FK_PutEnrollData(9, 0, 0, " + blob(tpl) + ", 0) = 1"
             << "FK_PutEnrollData(9, 10, 0, " + blob(pin) + ", 1234) = 1"
             << "FK_SaveEnrollData() = 1"
             << "FK_GetEnrollData(9, 10) = 1 privilege=0 password=1234 data=" + blob(back);

    QCOMPARE(fk_.FK_EnableUser(h, 9, 0, 0), 1);
    QCOMPARE(fk_.FK_ModifyPrivilege(h, 9, 0, 2), 1);
    const char* name =
        "G\xFCl\xFE"
        "en I\xFE\xFDk";  // Gülşen Işık in Windows-1254
    QCOMPARE(fk_.FK_SetUserName(h, 9, name), 1);
    // Filling the buffer with spaces means QByteArray(nameBuffer) stops only at a NUL the call
    // itself wrote, so a missing terminator would make the comparison fail.
    char nameBuffer[FK_USER_NAME_BUFFER];
    std::memset(nameBuffer, ' ', sizeof nameBuffer);
    char* namePointer = nameBuffer;
    // The call takes the address of the caller's pointer and writes the name into the memory that
    // pointer refers to.
    QCOMPARE(fk_.FK_GetUserName(h, 9, &namePointer), 1);
    QCOMPARE(QByteArray(nameBuffer), QByteArray(name));
    expected << "FK_EnableUser(9, 0, 0) = 1"
             << "FK_ModifyPrivilege(9, 0, 2) = 1"
             << "FK_SetUserName(9, \"Gülşen Işık\") = 1"
             << "FK_GetUserName(9) = 1 name=\"Gülşen Işık\"";

    int supported = -1;
    // Type 12 reports supported and type 14 does not; both calls still return 1, since the answer
    // comes back through the out-value.
    QCOMPARE(fk_.FK_IsSupportedEnrollData(h, 12, &supported), 1);
    QCOMPARE(supported, 1);
    QCOMPARE(fk_.FK_IsSupportedEnrollData(h, 14, &supported), 1);
    QCOMPARE(supported, 0);
    // Removing backup 10 takes away the password item. That is why the state ends with one item
    // more than seeded, not two.
    QCOMPARE(fk_.FK_DeleteEnrollData(h, 9, 10), 1);
    QCOMPARE(fk_.FK_BenumbAllManager(h), 1);
    expected << "FK_IsSupportedEnrollData(12) = 1 supported=1"
             << "FK_IsSupportedEnrollData(14) = 1 supported=0"
             << "FK_DeleteEnrollData(9, 10) = 1"
             << "FK_BenumbAllManager() = 1";

    // User 9 now: one disabled fingerprint with privilege 0 (no managers left).
    // Items in the state file: [enroll, backup, privilege, enabled, password, offset].
    QJsonArray left = vt_->state().value("items").toArray();
    // left.last() is user 9's remaining fingerprint. Its privilege was 2 after FK_ModifyPrivilege
    // and is 0 after FK_BenumbAllManager, and its enabled flag is 0 from FK_EnableUser(h, 9, 0,
    // 0).
    QCOMPARE(left.size(), seededItems + 1);
    QList<int> user9;
    for (int i = 0; i < 5; ++i) user9 << left.last()[i].toInt(-1);
    QCOMPARE(user9, QList<int>({9, 0, 0, 0, 0}));

    QCOMPARE(fk_.FK_ClearKeeperData(h), 1);
    QCOMPARE(fk_.FK_EmptyEnrollData(h), 1);
    // After the enroll data is emptied, the user-id walk ends on its first fetch with -7 and
    // delivers no entries.
    QCOMPARE(fk_.FK_ReadAllUserID(h), 1);
    QCOMPARE(fk_.FK_GetAllUserID(h, &n, &b, &p, &e), -7);
    QCOMPARE(fk_.FK_EmptyGeneralLogData(h), 1);
    QCOMPARE(fk_.FK_EnableDevice(h, 1), 1);
    QCOMPARE(fk_.FK_DisConnect(h), 1);
    expected << "FK_ClearKeeperData() = 1"
             << "FK_EmptyEnrollData() = 1"
             << "FK_ReadAllUserID() = 1 entries=0"
             << "FK_GetAllUserID() = -7"
             << "FK_EmptyGeneralLogData() = 1"
             << "FK_EnableDevice(1) = 1"
             << "FK_DisConnect() = 1";

    QStringList journal = vt_->journal();
    // Each time= value depends on the clock, so it is replaced with the same wildcard used in the
    // expected list before the whole journal is compared line by line.
    journal.replaceInStrings(QRegularExpression("time=\\S+"), "time=*");
    QCOMPARE(journal, expected);
    // The state file records the final FK_EnableDevice(h, 1), and it must survive the disconnect.
    QCOMPARE(vt_->state().value("enabled").toBool(false), true);
    // The handle is invalid after disconnect, so the call fails in the library with -2 and adds
    // nothing to the journal.
    QCOMPARE(fk_.FK_EnableDevice(h, 1), -2);  // the handle is gone
  }

  // Each row gives the terminal's start options, a scenario run against the loaded library and the
  // port, and the single code the scenario must return.
  void failureCodes_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<Scenario>("scenario");
    QTest::addColumn<int>("expected");

    // The terminal expects password 5 and the connect offers 6, which is refused with -10.
    QTest::newRow("wrong password")
        << QStringList{"--password", "5"}
        << Scenario([](FkApi& fk, int port) { return fk.connectLocal(port, 1, 6); }) << -10;
    // The terminal is machine 2 and the connect names machine 3; this is -1, a different code from
    // the password refusal.
    QTest::newRow("wrong machine number")
        << QStringList{"--machine", "2"}
        << Scenario([](FkApi& fk, int port) { return fk.connectLocal(port, 3); }) << -1;
    // The endpoint here includes a host, unlike the bare port used in the session test. A machine
    // mismatch still gives -1 over USB.
    QTest::newRow("wrong machine number over USB")
        << QStringList{"--machine", "2"} << Scenario([](FkApi& fk, int port) {
             qputenv("MERIDOX_USB_ENDPOINT", "127.0.0.1:" + QByteArray::number(port));
             return fk.FK_ConnectUSB(1);
           })
        << -1;
    QTest::newRow("wrong password over USB")
        << QStringList{"--password", "5"} << Scenario([](FkApi& fk, int port) {
             qputenv("MERIDOX_USB_ENDPOINT", "127.0.0.1:" + QByteArray::number(port));
             return fk.FK_ConnectUSB(1);
           })
        << -10;
    // DeadPort supplies a port with nothing listening on it, so the connect itself fails with -2.
    QTest::newRow("nothing listening") << QStringList{} << Scenario([](FkApi& fk, int) {
      DeadPort dead;
      return fk.connectLocal(dead.port());
    }) << -2;
    // The fault rule makes the terminal answer the connect with 5 instead of 1, and the library
    // treats any answer other than 1 as a failed connect.
    QTest::newRow("connect answered with another positive number")
        << QStringList{"--fail", "FK_ConnectNet:5"}
        << Scenario([](FkApi& fk, int port) { return fk.connectLocal(port); }) << -2;
    // The 200 passed to connectLocal is far shorter than the 10000 latency, so the connect times
    // out and yields -2.
    QTest::newRow("answer slower than the time-out")
        << QStringList{"--latency", "10000"}
        << Scenario([](FkApi& fk, int port) { return fk.connectLocal(port, 1, 0, 200); }) << -2;
    // With the connect answered at once, the time-out hits the first call that follows; a
    // timed-out call after a connect yields -4, not -2.
    QTest::newRow("every answer slower than the time-out but the connect's")
        << QStringList{"--latency", "10000", "--connect-latency", "0"}
        << Scenario([](FkApi& fk, int port) {
             int h = fk.connectLocal(port, 1, 0, 200);
             return h > 0 ? fk.FK_EnableDevice(h, 0) : h;
           })
        << -4;
    // Handle 0 was never issued, so the call fails with -2 without a connection.
    QTest::newRow("unknown handle")
        << QStringList{} << Scenario([](FkApi& fk, int) { return fk.FK_EnableDevice(0, 0); }) << -2;
    QTest::newRow("reading an item not held")
        << QStringList{"--seed-users", "2"} << Scenario([](FkApi& fk, int port) {
             int p = 0, pw = 0;
             unsigned char buf[1680];
             // Only users 1 and 2 are seeded, so user 3 has no item to read.
             return fk.FK_GetEnrollData(fk.connectLocal(port), 3, 0, &p, buf, &pw);
           })
        << -8;
    QTest::newRow("deleting an item not held")
        << QStringList{"--seed-users", "2"} << Scenario([](FkApi& fk, int port) {
             return fk.FK_DeleteEnrollData(fk.connectLocal(port), 2, 9);
           })
        << -8;
    QTest::newRow("name of a user not held") << QStringList{} << Scenario([](FkApi& fk, int port) {
      return fk.FK_SetUserName(fk.connectLocal(port), 4, "Ali");
    }) << -8;
    // One seeded user fills a capacity of 1, so writing user 2 is refused with -11.
    QTest::newRow("writing to a full terminal")
        << QStringList{"--seed-users", "1", "--capacity", "1"} << Scenario([](FkApi& fk, int port) {
             unsigned char tpl[1680] = {};
             return fk.FK_PutEnrollData(fk.connectLocal(port), 2, 0, 0, tpl, 0);
           })
        << -11;
    // The trailing :1 limits the injected -6 to one answer. The second call must succeed, or else
    // the scenario returns 99, which matches no expected code.
    QTest::newRow("injected result code")
        << QStringList{"--fail", "FK_EnableDevice:-6:1"} << Scenario([](FkApi& fk, int port) {
             int h = fk.connectLocal(port);
             int first = fk.FK_EnableDevice(h, 0);
             return fk.FK_EnableDevice(h, 0) == 1 ? first : 99;
           })
        << -6;
    // A dropped connection during the call yields -4, and the handle is closed: the next call
    // returns -2 rather than reaching the terminal.
    QTest::newRow("hang-up during a call")
        << QStringList{"--fail", "FK_EnableDevice:drop"} << Scenario([](FkApi& fk, int port) {
             int h = fk.connectLocal(port);
             int lost = fk.FK_EnableDevice(h, 0);
             return fk.FK_EnableDevice(h, 1) == -2 ? lost : 99;  // closed afterwards
           })
        << -4;
  }

  // The terminal starts with the row's options, and the scenario receives its port.
  void failureCodes() {
    QFETCH(QStringList, options);
    QFETCH(Scenario, scenario);
    QFETCH(int, expected);
    QVERIFY2(vt_->start(options), qPrintable(vt_->error()));
    QCOMPARE(scenario(fk_, vt_->port()), expected);
  }

  // Emptying the log removes every record for both read marks, ends an open
  // walk and keeps users; records made later are delivered as usual. A fault
  // rule leaves the records where they are.
  void emptyGeneralLog() {
    // The fault rule makes only the first FK_EmptyGeneralLogData fail, with -5.
    QVERIFY2(vt_->start({"--seed-users", "3", "--seed-records", "40", "--fail",
                         "FK_EmptyGeneralLogData:-5:1"}),
             qPrintable(vt_->error()));
    int h = fk_.connectLocal(vt_->port());
    // This walk at mark 1 completes, so all 40 records are marked delivered. After the failed
    // emptying, mark 0 still finds all 40, so the failure left them in place.
    QCOMPARE(countWalk(fk_, h, 1), 40);
    QCOMPARE(fk_.FK_EmptyGeneralLogData(h), -5);
    QCOMPARE(countWalk(fk_, h, 0), 40);
    // A walk is left open on purpose, so that emptying can be seen to end it.
    QCOMPARE(fk_.FK_LoadGeneralLogData(h, 0), 1);
    QCOMPARE(fk_.FK_EmptyGeneralLogData(h), 1);
    // The next fetch on the open walk gets -8, not -7, so the walk ends without any record.
    QCOMPARE(walk(fk_, h), -8);  // the open walk ended with the records
    QCOMPARE(countWalk(fk_, h, 0), 0);
    QCOMPARE(countWalk(fk_, h, 1), 0);
    QCOMPARE(fk_.FK_DisConnect(h), 1);
    const QJsonObject records = vt_->state().value("records").toObject();
    QCOMPARE(records.value("count").toInt(-1), 0);
    QCOMPARE(records.value("delivered").toInt(-1), 0);
    // Emptying the log leaves the user items in place.
    QCOMPARE(vt_->state().value("items").toArray().isEmpty(), false);
    // The records file beside the state file is truncated to zero bytes, not deleted; a missing
    // file would report size 0 as well.
    QCOMPARE(QFileInfo(vt_->statePath() + ".d/records.bin").size(), 0);
  }

  void attendanceWalk_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("endCode");
    QTest::addColumn<QString>("lastCall");

    // Each row sets the records the walk must deliver before it ends, the code that ends it, and
    // the last journal line. A dropped walk is logged as "dropped" while the caller sees -4.
    QTest::newRow("complete") << QStringList{} << 40 << -7 << "FK_GetGeneralLogData_1() = -7";
    QTest::newRow("dropped after 25 records") << QStringList{"--drop-walk-after", "25"} << 25 << -4
                                              << "FK_GetGeneralLogData_1() = dropped";
    QTest::newRow("dropped before the first record")
        << QStringList{"--drop-walk-after", "0"} << 0 << -4 << "FK_GetGeneralLogData_1() = dropped";
    QTest::newRow("refused by the terminal") << QStringList{"--fail", "FK_GetGeneralLogData_1:-8"}
                                             << 0 << -8 << "FK_GetGeneralLogData_1() = -8";
  }

  void attendanceWalk() {
    QFETCH(QStringList, options);
    QFETCH(int, records);
    QFETCH(int, endCode);
    QFETCH(QString, lastCall);
    // The 40 seeded records are appended to every row's options, so a complete walk delivers 40.
    QVERIFY2(vt_->start(options + QStringList{"--seed-records", "40"}), qPrintable(vt_->error()));
    int h = fk_.connectLocal(vt_->port());
    QCOMPARE(fk_.FK_LoadGeneralLogData(h, 0), 1);
    QList<Record> got;
    QCOMPARE(walk(fk_, h, &got), endCode);
    QCOMPARE(got.size(), records);
    QCOMPARE(vt_->journal().constLast(), lastCall);
  }

  // A terminal that hands its walks out in small packets: every entry arrives
  // in the terminal's order, one fetch per packet (the last one short), and
  // the walk ends as usual.
  void walksInPackets_data() {
    QTest::addColumn<bool>("users");
    QTest::newRow("attendance log") << false;
    QTest::newRow("user ids") << true;
  }

  void walksInPackets() {
    QFETCH(bool, users);
    // With 40 records and packets of 7, the expected fetch lines carry 7, 7, 7, 7, 7 and 5
    // records, then -7.
    const int packet = 7;
    QVERIFY2(vt_->start({"--packet", QString::number(packet), "--seed-users", "9", "--seed-records",
                         "40"}),
             qPrintable(vt_->error()));
    const int h = fk_.connectLocal(vt_->port());
    QList<QList<int>> got, held;
    int end = 0;
    QString fetch;
    if (users) {
      fetch = QStringLiteral("FK_GetAllUserID() = ");
      QCOMPARE(fk_.FK_ReadAllUserID(h), 1);
      int v[4];
      // Each user-id entry has four ints, compared against the first four fields of the state
      // file's items in file order.
      while ((end = fk_.FK_GetAllUserID(h, v, v + 1, v + 2, v + 3)) == 1)
        got << QList<int>(v, v + 4);
      for (const QJsonValue& item : vt_->state().value("items").toArray()) {
        const QJsonArray a = item.toArray();
        held << QList<int>{a[0].toInt(), a[1].toInt(), a[2].toInt(), a[3].toInt()};
      }
    } else {
      fetch = QStringLiteral("FK_GetGeneralLogData_1() = ");
      QCOMPARE(fk_.FK_LoadGeneralLogData(h, 0), 1);
      QList<Record> records;
      end = walk(fk_, h, &records);
      for (const Record& r : records) got << QList<int>(r.v, r.v + 9);
      QFile file(vt_->statePath() + ".d/records.bin");
      QVERIFY(file.open(QIODevice::ReadOnly));
      const QByteArray bytes = file.readAll();
      // Each record occupies 36 bytes of the records file, read as nine ints. A partial tail
      // shorter than 36 bytes is ignored.
      for (qsizetype at = 0; at + 36 <= bytes.size(); at += 36) {
        int v[9];
        std::memcpy(v, bytes.constData() + at, sizeof v);
        held << QList<int>(v, v + 9);
      }
    }
    QCOMPARE(end, -7);
    // More than two full packets are required, so the expected list covers at least two full
    // packets and a later short one.
    QVERIFY(held.size() > 2 * packet);
    QCOMPARE(got, held);

    QStringList fetches;
    // Builds one expected journal line per packet: the full packet size, or whatever remains for
    // the last one.
    for (qsizetype left = held.size(); left > 0; left -= packet)
      fetches << fetch + QStringLiteral("1 %1=%2")
                             .arg(users ? "entries" : "records")
                             .arg(std::min<qsizetype>(left, packet));
    fetches << fetch + "-7";
    const QStringList calls = vt_->journal();
    // Only the journal's tail is compared, because the connect and the load or read call come
    // before the fetches.
    QCOMPARE(calls.mid(calls.size() - fetches.size()), fetches);
  }

  // --connect-latency delays the connect alone: the calls after it are
  // answered at once.
  void latencyOnTheConnectOnly() {
    QVERIFY2(vt_->start({"--connect-latency", "1000"}), qPrintable(vt_->error()));
    QElapsedTimer timer;
    timer.start();
    const int h = fk_.connectLocal(vt_->port());
    QVERIFY(h > 0);
    // The connect alone must take at least the one second of connect latency.
    QVERIFY(timer.elapsed() >= 1000);
    timer.restart();
    // The ten calls alternate between disabling and enabling the device, and together they must
    // finish in under a second.
    for (int i = 0; i < 10; ++i) QCOMPARE(fk_.FK_EnableDevice(h, i % 2), 1);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
  }

  // Mark 1 gives what no complete walk delivered yet; mark 0 gives all. A walk
  // counts as complete once the client got -7 at its end.
  void readMark() {
    // Ten records are seeded; the first walk at mark 1 completes and delivers all of them, so a
    // second walk at mark 1 finds none. Mark 0 still returns all ten.
    QVERIFY(vt_->start({"--seed-records", "10"}));
    int h = fk_.connectLocal(vt_->port());
    QCOMPARE(countWalk(fk_, h, 1), 10);
    QCOMPARE(countWalk(fk_, h, 1), 0);
    QCOMPARE(countWalk(fk_, h, 0), 10);
    fk_.FK_DisConnect(h);
    // The terminal is stopped but the directory remains, so the restart below reuses the same
    // state.
    vt_->stop();

    QVERIFY(vt_->start({"--seed-records", "5"}));  // five more on the same state
    h = fk_.connectLocal(vt_->port());
    QCOMPARE(fk_.FK_LoadGeneralLogData(h, 1), 1);
    // The walk is stopped after two records, with no -7 reached, so none of the new records counts
    // as delivered.
    QCOMPARE(walk(fk_, h, nullptr, 2), 1);  // left unfinished: does not count
    QCOMPARE(countWalk(fk_, h, 1), 5);
    QCOMPARE(countWalk(fk_, h, 1), 0);
    // Mark 0 returns the ten earlier records plus the five new ones, and the state's delivered
    // count reaches 15.
    QCOMPARE(countWalk(fk_, h, 0), 15);
    QCOMPARE(vt_->state().value("records").toObject().value("delivered").toInt(), 15);
  }

  // A second client is refused while the first one walks the records; the
  // first walk goes on where it was, ends with -7 and counts as delivered.
  void secondClientLeavesTheWalkAlone() {
    const int total = 20000;  // more than one fetch: the walk goes back to the terminal
    QVERIFY(vt_->start({"--seed-records", QString::number(total)}));
    const int port = vt_->port();
    int h = fk_.connectLocal(port);
    QCOMPARE(fk_.FK_LoadGeneralLogData(h, 1), 1);
    QList<Record> interrupted;
    // Ten records are read, leaving the walk open with the terminal holding its position.
    QCOMPARE(walk(fk_, h, &interrupted, 10), 1);
    // The second connect is refused with -2 while the first client's walk stays open.
    QCOMPARE(fk_.connectLocal(port), -2);
    // The same list continues, so interrupted ends up holding the first ten records and the rest
    // in order.
    QCOMPARE(walk(fk_, h, &interrupted), -7);
    QCOMPARE(vt_->state().value("records").toObject().value("delivered").toInt(), total);

    QCOMPARE(fk_.FK_LoadGeneralLogData(h, 0), 1);
    QList<Record> all;
    QCOMPARE(walk(fk_, h, &all), -7);
    // Every record from the resumed walk must match the one at the same position in a fresh full
    // walk at mark 0.
    QCOMPARE(interrupted.size(), total);
    for (int i = 0; i < total; ++i)
      QVERIFY2(std::equal(all[i].v, all[i].v + 9, interrupted[i].v),
               qPrintable(QString::number(i)));
    // The journal line shows the arguments connectLocal(port) sends: machine 1, a 5000 time-out, 0
    // and password 0.
    QVERIFY(vt_->journal().contains(
        QStringLiteral("FK_ConnectNet(1, \"127.0.0.1\", %1, 5000, 0, 0) = -2 busy").arg(port)));
  }

  // An answer of 1 without the values it promises (injected: the code
  // alone) is broken: -4, nothing written for the caller, the connection
  // closed. Each call writes into a buffer that must stay as it was.
  void incompleteAnswer_data() {
    using Call = std::function<int(FkApi&, int, char*)>;
    QTest::addColumn<QString>("entryPoint");
    QTest::addColumn<Scenario>("call");
    // Each row wraps its call in a Scenario. The buffer is filled with 0x5A before the call; if
    // any byte changed, the scenario returns 99 instead of the code. Preparatory calls that fail
    // return 98, so neither case can pass as -4.
    auto row = [](const char* name, Call call) {
      QTest::newRow(name) << QString(name) << Scenario([call](FkApi& fk, int h) {
        QByteArray out(4096, char(0x5A));
        int code = call(fk, h, out.data());
        return out == QByteArray(4096, char(0x5A)) ? code : 99;
      });
    };
    row("FK_GetDeviceTime", [](FkApi& fk, int h, char* out) {
      return fk.FK_GetDeviceTime(h, reinterpret_cast<double*>(out));
    });
    row("FK_IsSupportedEnrollData", [](FkApi& fk, int h, char* out) {
      return fk.FK_IsSupportedEnrollData(h, 0, reinterpret_cast<int*>(out));
    });
    row("FK_GetBellTime", [](FkApi& fk, int h, char* out) {
      // The count goes to the start of the buffer and the bell block starts 8 bytes in.
      return fk.FK_GetBellTime(h, reinterpret_cast<int*>(out),
                               reinterpret_cast<unsigned char*>(out + 8));
    });
    row("FK_GetEnrollData", [](FkApi& fk, int h, char* out) {
      int* v = reinterpret_cast<int*>(out);
      // The privilege goes at the start of the buffer, the password int right after it, and the
      // template 8 bytes in.
      return fk.FK_GetEnrollData(h, 1, 0, v, reinterpret_cast<unsigned char*>(out + 8), v + 1);
    });
    row("FK_GetUserName", [](FkApi& fk, int h, char* out) {
      char* at = out;
      return fk.FK_GetUserName(h, 1, &at);
    });
    row("FK_GetGeneralLogData_1", [](FkApi& fk, int h, char* out) {
      int* v = reinterpret_cast<int*>(out);
      if (fk.FK_LoadGeneralLogData(h, 0) != 1) return 98;
      return fk.FK_GetGeneralLogData_1(h, v, v + 1, v + 2, v + 3, v + 4, v + 5, v + 6, v + 7,
                                       v + 8);
    });
    row("FK_GetAllUserID", [](FkApi& fk, int h, char* out) {
      int* v = reinterpret_cast<int*>(out);
      if (fk.FK_ReadAllUserID(h) != 1) return 98;
      return fk.FK_GetAllUserID(h, v, v + 1, v + 2, v + 3);
    });
  }

  void incompleteAnswer() {
    QFETCH(QString, entryPoint);
    QFETCH(Scenario, call);
    // Two users and three records are seeded so that each entry point has data to promise. The
    // fault rule answers that entry point with the bare code 1.
    QVERIFY(vt_->start({"--seed-users", "2", "--seed-records", "3", "--fail", entryPoint + ":1"}));
    int h = fk_.connectLocal(vt_->port());
    QVERIFY(h > 0);
    QCOMPARE(call(fk_, h), -4);
    // The broken answer closes the connection, so the handle no longer works.
    QCOMPARE(fk_.FK_EnableDevice(h, 1), -2);
  }

  // The name goes into the caller's 256-byte buffer, NUL-terminated, never past it.
  void userNameBuffer_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");
    // The data column must come back byte for byte. The expected value equals the input in the
    // first two rows.
    QTest::newRow("turkish letters") << QByteArray("\xC7\xF0\xFD\xDD\xF6\xFE\xFC \xE7")
                                     << QByteArray("\xC7\xF0\xFD\xDD\xF6\xFE\xFC \xE7");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    // 300 bytes are cut to 255, leaving the 256th byte of the buffer for the terminating NUL.
    QTest::newRow("longer than the buffer") << QByteArray(300, 'A') << QByteArray(255, 'A');
  }

  void userNameBuffer() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);
    QVERIFY(vt_->start({"--seed-users", "1"}));
    int h = fk_.connectLocal(vt_->port());
    QCOMPARE(fk_.FK_SetUserName(h, 1, name.constData()), 1);
    // 32 spare bytes past the buffer size start as spaces, and the last check shows none of them
    // was written.
    QByteArray buffer(FK_USER_NAME_BUFFER + 32, ' ');
    char* at = buffer.data();
    QCOMPARE(fk_.FK_GetUserName(h, 1, &at), 1);
    // QByteArray stops at the first NUL, so this compares the name as a C string.
    QCOMPARE(QByteArray(buffer.constData()), expected);
    QCOMPARE(buffer.mid(FK_USER_NAME_BUFFER), QByteArray(32, ' '));
  }

 private:
  // fk_ lives for the whole test run, so the library is loaded only once in initTestCase. The
  // directory and terminal are rebuilt for every test function.
  FkApi fk_;
  QScopedPointer<QTemporaryDir> dir_;
  QScopedPointer<VTerminal> vt_;
};

// The tests run without a GUI application object; the moc include supplies the code behind the
// private slots.
QTEST_GUILESS_MAIN(TestSimContract)
#include "tst_sim_contract.moc"
