// The program's arguments read once: which of them open the window, which
// ask for a command, and the usage error a command line is told, the first
// in the order of the arguments.
#include <QTest>

#include "cli/CommandLine.h"

class TestCommandLine : public QObject {
  Q_OBJECT
 private slots:
  void options_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("lockWait");
    QTest::addColumn<QString>("problem");  // of the command line
    QTest::newRow("nothing: the window")
        << QStringList{} << false << "" << 600 << "komut verilmedi";
    QTest::newRow("the window's own options")
        << QStringList{"--folder", "/d", "--quit-after-start"} << false << "/d" << 600
        << "bilinmeyen seçenek: --quit-after-start";
    // The command's name right after --folder is taken as the folder's value rather than as a
    // command, so CommandLine stays false and the usual missing-command problem is told.
    QTest::newRow("a command's name as the folder")
        << QStringList{"--folder", "--check"} << false << "--check" << 600 << "komut verilmedi";
    // An empty folder value marks the line as a command line even though no command is given,
    // unlike the row with nothing at all.
    QTest::newRow("an empty folder")
        << QStringList{"--folder", ""} << true << "" << 600 << "--folder için bir klasör gerekli";
    QTest::newRow("a command with its folder")
        << QStringList{"--check", "--folder", "/d"} << true << "/d" << 600 << "";
    // Only the first problem in argument order is kept: the unknown -x comes before the repeated
    // --check, so the repeat goes unreported.
    QTest::newRow("the first problem is told")
        << QStringList{"--check", "-x", "--check"} << true << "" << 600 << "bilinmeyen seçenek: -x";
    QTest::newRow("two commands") << QStringList{"--check", "--version"} << true << "" << 600
                                  << "tek bir komut verilebilir";
    QTest::newRow("the window's option in a command")
        << QStringList{"--quit-after-start", "--check"} << true << "" << 600
        << "bilinmeyen seçenek: --quit-after-start";
    QTest::newRow("a wait of its own")
        << QStringList{"--lock-wait", "5", "--download-all"} << true << "" << 5 << "";
    // The wait is still read as 5 although --retries makes the line wrong, so the parsed values
    // are stored apart from the problem.
    QTest::newRow("a wait without the download")
        << QStringList{"--lock-wait", "5", "--retries", "2", "--check"} << true << "" << 5
        << "--retries yalnızca --download-all ile kullanılır";
    // 86401 is one past the allowed 0 to 86400, yet LockWaitSeconds still holds it alongside the
    // problem.
    QTest::newRow("a wait too long")
        << QStringList{"--download-all", "--lock-wait", "86401"} << true << "" << 86401
        << "--lock-wait için 0 ile 86400 arasında bir saniye sayısı "
           "gerekli";
    // Terminals at once: for the three commands over the list, 1 to 32.
    QTest::newRow("terminals at once for a check")
        << QStringList{"--check", "--parallel", "32"} << true << "" << 600 << "";
    // Both bounds of 1 to 32 and a non-number each give the same problem text, each as its own
    // row.
    for (const char* wrong : {"0", "33", "x"})
      QTest::addRow("%s terminals at once", wrong)
          << QStringList{"--download-all", "--parallel", wrong} << true << "" << 600
          << "--parallel için 1 ile 32 arasında bir sayı gerekli";
    QTest::newRow("terminals at once without a list")
        << QStringList{"--version", "--parallel", "2"} << true << "" << 600
        << "--parallel yalnızca --download-all, --check ve --set-time-all ile kullanılır";
  }
  void options() {
    QFETCH(QStringList, args);
    QFETCH(bool, commandLine);
    QFETCH(QString, folder);
    QFETCH(int, lockWait);
    QFETCH(QString, problem);
    // The arguments are given after a program name, in the shape of a process's own argument list.
    const TProgramOptions o = ReadProgramOptions(QStringList{"meridox"} + args);
    QCOMPARE(o.CommandLine, commandLine);
    QCOMPARE(o.Folder, folder);
    QCOMPARE(o.LockWaitSeconds, lockWait);
    QCOMPARE(o.Problem, problem);
  }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
