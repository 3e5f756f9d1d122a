#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "common/Cleanup.h"
#include "common/DurableFile.h"
#include "common/Encoding.h"
#include "common/Errors.h"
#include "common/LibFunctions.h"
#include "common/StopSignals.h"
#include "common/WindowsPath.h"
#include "widgets/ActionGuard.h"
#include "widgets/BusyState.h"
#include "widgets/ScriptedDialogs.h"

namespace {
// A folder under Root whose path passes 260 characters, the limit of the
// Windows file calls without the long-path prefix.
QString DeepFolder(const QString& Root) {
  QString folder = Root;
  for (int i = 0; folder.size() <= 300; ++i)
    folder += QStringLiteral("/derin-klasör-%1-ığüşöç").arg(i);
  return folder;
}
}  // namespace

class TestCommon : public QObject {
  Q_OBJECT
 private slots:
  void zeroFill_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::newRow("short") << "42" << 5 << "00042";
    QTest::newRow("exact") << "12345" << 5 << "12345";
    QTest::newRow("longer kept") << "1234567" << 5 << "1234567";
    QTest::newRow("empty") << "" << 3 << "000";
  }
  void zeroFill() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(ZeroFill(text, width), expected);
  }

  void padOrCut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fill");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("right");
    QTest::addColumn<QString>("expected");
    QTest::newRow("front") << "42"
                           << "0" << 5 << false << "00042";
    QTest::newRow("behind") << "42"
                            << "0" << 5 << true << "42000";
    QTest::newRow("cut to first") << "1234567"
                                  << "0" << 5 << false << "12345";
    QTest::newRow("exact") << "abcde"
                           << "0" << 5 << false << "abcde";
    QTest::newRow("fill text repeated") << "x"
                                        << "ab" << 3 << false << "ababx";
  }
  void padOrCut() {
    QFETCH(QString, text);
    QFETCH(QString, fill);
    QFETCH(int, width);
    QFETCH(bool, right);
    QFETCH(QString, expected);
    QCOMPARE(PadOrCut(text, fill, width, right), expected);
  }

  void win1254_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("turkish letters")
        << QStringLiteral("ĞğİıŞş") << QByteArray("\xD0\xF0\xDD\xFD\xDE\xFE");
    QTest::newRow("shared with latin-1")
        << QStringLiteral("ÇçÖöÜü") << QByteArray("\xC7\xE7\xD6\xF6\xDC\xFC");
    QTest::newRow("ascii") << QStringLiteral("Ali Veli 42") << QByteArray("Ali Veli 42");
    QTest::newRow("euro and quotes") << QStringLiteral("€‘’") << QByteArray("\x80\x91\x92");
  }
  void win1254() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ToWin1254(text), bytes);
    QCOMPARE(FromWin1254(bytes), text);
  }
  void win1254UnmappableBecomesQuestionMark() {
    QCOMPARE(ToWin1254(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
  }

  void strToInt_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "5005" << true << 5005;
    QTest::newRow("negative") << "-12" << true << -12;
    QTest::newRow("leading blanks") << "  7" << true << 7;
    QTest::newRow("max") << "2147483647" << true << 2147483647;
    QTest::newRow("min") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("overflow") << "2147483648" << false << 0;
    QTest::newRow("trailing blank") << "7 " << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
  }
  void strToInt() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    if (valid) {
      QCOMPARE(StrToInt(text), value);
    } else {
      try {
        StrToInt(text);
        QFAIL("no error");
      } catch (const EConvertError& e) {
        QCOMPARE(e.Text(), QStringLiteral("'%1' is not a valid integer value").arg(text));
      }
    }
  }

  void fullStop_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "Hata"
                            << "Hata.";
    QTest::newRow("digit") << "kod 5"
                           << "kod 5.";
    QTest::newRow("question") << "neden?"
                              << "neden?.";
    QTest::newRow("full stop") << "Bitti."
                               << "Bitti.";
    QTest::newRow("exclamation") << "Dur!"
                                 << "Dur!";
    QTest::newRow("parenthesis") << "(x)"
                                 << "(x)";
    QTest::newRow("blank") << "son "
                           << "son ";
    QTest::newRow("empty") << ""
                           << "";
  }
  void fullStop() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(WithFullStop(text), shown);
  }

  // The guard ends the action at the error and shows the standard error
  // box; a silent abort shows nothing; clean-up runs on every path.
  // The reason of a failed write in the system's words, the same on both
  // systems: Qt's own text reads the number as a Windows error code there,
  // where ENOSPC would say "Out of paper".
  void failedWriteReason_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full disk") << ENOSPC << "No space left on device";
    QTest::newRow("refused") << EACCES << "Permission denied";
  }
  void failedWriteReason() {
    QFETCH(int, error);
    QFETCH(QString, reason);
    QCOMPARE(ErrnoText(error), reason);
  }

  // A new file is there whole or not at all: a file already there is kept
  // as it is, and no temporary file is left beside it; a folder that is not
  // there is told with the step and the system's reason.
  void newFileIsWholeOrAbsent_data() {
    QTest::addColumn<QByteArray>("before");  // "-": no file there
    QTest::addColumn<bool>("written");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("deep");  // in a folder whose path passes 260 characters
    QTest::newRow("new") << QByteArray("-") << true << QByteArray("new\r\n") << false;
    QTest::newRow("one there is kept") << QByteArray("old") << false << QByteArray("old") << false;
    QTest::newRow("new, deep folder") << QByteArray("-") << true << QByteArray("new\r\n") << true;
    QTest::newRow("one there is kept, deep folder")
        << QByteArray("old") << false << QByteArray("old") << true;
  }
  void newFileIsWholeOrAbsent() {
    QFETCH(QByteArray, before);
    QFETCH(bool, written);
    QFETCH(QByteArray, after);
    QFETCH(bool, deep);
    QTemporaryDir top;
    const QString folder = deep ? DeepFolder(top.path()) : top.path();
    QVERIFY(QDir().mkpath(folder));
    const QDir dir(folder);
    const QString file = dir.filePath("note.txt");
    if (before != "-") {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      QCOMPARE(f.write(before), before.size());
    }
    QCOMPARE(WriteNewFileSynced(dir.path(), "note.txt", "new\r\n", "Not yazılamadı"), written);
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), after);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"note.txt"});

    try {
      WriteNewFileSynced(dir.filePath("gone"), "note.txt", "new", "Not yazılamadı");
      QFAIL("a file was made in a folder that is not there");
    } catch (const EInOutError& e) {
      const QString start =
          "Not yazılamadı: " + QDir::toNativeSeparators(dir.filePath("gone/note.txt")) + " (";
      QVERIFY2(e.Text().startsWith(start) && e.Text().size() > start.size() + 1,
               qPrintable(e.Text()));
    }
  }

  // The form of a path for the program's own Windows file calls: absolute
  // and network paths get the prefix that lifts the 260-character limit,
  // cleaned, since the system then takes them as they are.
  void windowsApiPath_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("api");
    QTest::newRow("drive, forward slashes") << "C:/Meridox/veri.txt"
                                            << "\\\\?\\C:\\Meridox\\veri.txt";
    QTest::newRow("drive, backslashes") << "D:\\Şube Çıkış\\Data.mdb"
                                        << "\\\\?\\D:\\Şube Çıkış\\Data.mdb";
    QTest::newRow("dots and doubled separators") << "C:/a/./b//../c/download.lock"
                                                 << "\\\\?\\C:\\a\\c\\download.lock";
    QTest::newRow("above the root stays at it") << "C:/../x"
                                                << "\\\\?\\C:\\x";
    QTest::newRow("network folder") << "//server/share/meridox/veri.txt"
                                    << "\\\\?\\UNC\\server\\share\\meridox\\veri.txt";
    QTest::newRow("network folder, dots") << "\\\\server\\share\\a\\..\\veri.txt"
                                          << "\\\\?\\UNC\\server\\share\\veri.txt";
    QTest::newRow("prefixed already") << "\\\\?\\C:\\x\\..\\y"
                                      << "\\\\?\\C:\\x\\..\\y";
    QTest::newRow("device") << "\\\\.\\COM1"
                            << "\\\\.\\COM1";
    QTest::newRow("relative") << "yedek_K20/032024.txt"
                              << "yedek_K20\\032024.txt";
    const QString deep = DeepFolder(QStringLiteral("C:/Meridox")) + QStringLiteral("/veri.txt");
    QTest::newRow("deeper than 260 characters")
        << deep
        << QStringLiteral("\\\\?\\") + QString(deep).replace(QLatin1Char('/'), QLatin1Char('\\'));
  }
  void windowsApiPath() {
    QFETCH(QString, path);
    QFETCH(QString, api);
    QCOMPARE(WindowsApiPath(path), api);
  }

  void guardShowsErrorAndRunsCleanup() {
    ScopedScriptedDialogs dialogs;
    QPushButton button;
    bool reachedEnd = false;
    RunGuarded([&] {
      TBusyState busy(&button);
      QVERIFY(!button.isEnabled());
      StrToInt(QStringLiteral("12a"));
      reachedEnd = true;
    });
    QVERIFY(!reachedEnd);
    QVERIFY(button.isEnabled());
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(dialogs->Shown.size(), 1);
    QCOMPARE(dialogs->Shown[0].Text, QStringLiteral("'12a' is not a valid integer value."));
    QCOMPARE(dialogs->Shown[0].Title, ApplicationTitle());
    QCOMPARE(dialogs->Shown[0].Flags, MB_OK | MB_ICONERROR);

    RunGuarded([] { throw EAbort(); });
    QCOMPARE(dialogs->Shown.size(), 1);
  }

  // The program file's name up to its first full stop; the first letter
  // keeps its case, the others are lowered.
  void applicationTitle_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");
    QTest::newRow("lower case") << "meridox"
                                << "meridox";
    QTest::newRow("upper case, extension") << "MERIDOX.EXE"
                                           << "Meridox";
    QTest::newRow("mixed") << "MeriDox.exe"
                           << "Meridox";
    QTest::newRow("first full stop") << "Meri.dox.exe"
                                     << "Meri";
    QTest::newRow("Turkish letters") << "İŞLEM.exe"
                                     << "İşlem";
    QTest::newRow("nothing before the stop") << ".meridox"
                                             << "";
  }
  void applicationTitle() {
    QFETCH(QString, file);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleOf(file), title);
  }
  void applicationTitleIsTheProgramFile() {
    QCOMPARE(ApplicationTitle(), QStringLiteral("tst_common"));  // the test program's file
  }

  // While installed, a stop signal is a request, not the program's end:
  // the first one is told, Stopping comes once, and a write to a pipe
  // without a reader fails with EPIPE. Afterwards the signals are handled
  // as before and no request is left over.
  void stopSignalsAskOnceAndRestore() {
#ifdef Q_OS_UNIX
    struct sigaction before {};
    ::sigaction(SIGTERM, nullptr, &before);
    {
      TStopSignals stop;
      QSignalSpy stopping(&stop, &TStopSignals::Stopping);
      QVERIFY(!TStopSignals::Asked());
      ::raise(SIGTERM);  // without the handler this would end the test
      ::raise(SIGINT);
      QVERIFY(TStopSignals::Flag()->load());
      QCOMPARE(TStopSignals::AskedBy(), QStringLiteral("SIGTERM"));
      QTRY_COMPARE(stopping.count(), 1);
      ::raise(SIGHUP);
      QTest::qWait(50);
      QCOMPARE(stopping.count(), 1);
      int ends[2];
      QCOMPARE(::pipe(ends), 0);
      ::close(ends[0]);
      errno = 0;
      QCOMPARE(::write(ends[1], "x", 1), ssize_t(-1));
      QCOMPARE(errno, EPIPE);
      ::close(ends[1]);
    }
    QVERIFY(!TStopSignals::Asked());
    QVERIFY(TStopSignals::AskedBy().isEmpty());
    struct sigaction after {};
    ::sigaction(SIGTERM, nullptr, &after);
    QVERIFY(after.sa_handler == before.sa_handler);
#else
    QSKIP("the console's events are tried through the Windows program under Wine");
#endif
  }
};

QTEST_MAIN(TestCommon)
#include "tst_common.moc"
