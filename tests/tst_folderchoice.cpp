// Where the Windows program keeps its data, seen from the real program file
// started in a folder of the test's own: beside itself when it runs from a
// folder it may write that is not an installed one (a copied portable
// folder, also one with the read-only attribute, which Windows does not
// apply to writing in a folder), MERIDOX_HOME or --folder when given (a
// folder that is there), and %LOCALAPPDATA%\Meridox when it is installed,
// under Program Files or wherever the installer put it (its uninstaller
// beside it), which then gets the databases from the install folder once,
// whole; with an earlier version's data there, it says so. A download that
// finds no terminal fails.
#include <QProcess>
#include <QTest>

#include "ProgramCopy.h"
#include "TestFolder.h"

// Last: its macros rename calls of the same names.
#include <windows.h>

namespace {

struct TRun {
  int Exit = -1;
  QString Out, Err;
};

class TestFolderChoice : public QObject {
  Q_OBJECT

  TRun Run(const QString& Program, const QStringList& Arguments, const QStringList& Environment) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MERIDOX_HOME"));
    const QString root = QDir::toNativeSeparators(folder_->Path());
    env.insert(QStringLiteral("LOCALAPPDATA"), root + QStringLiteral("\\local"));
    env.insert(QStringLiteral("ProgramFiles"), root + QStringLiteral("\\pf"));
    env.insert(QStringLiteral("ProgramW6432"), root + QStringLiteral("\\pf"));
    env.insert(QStringLiteral("ProgramFiles(x86)"), root + QStringLiteral("\\pf86"));
    for (const QString& setting : Environment)
      env.insert(setting.section(QLatin1Char('='), 0, 0),
                 QDir::toNativeSeparators(Resolved(setting.section(QLatin1Char('='), 1))));
    p.setProcessEnvironment(env);
    QStringList arguments;
    for (const QString& a : Arguments) arguments << Resolved(a);
    p.start(Program, arguments);
    TRun run;
    if (!p.waitForFinished(60000)) return run;
    run.Exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.Out = QString::fromUtf8(p.readAllStandardOutput());
    run.Err = QString::fromUtf8(p.readAllStandardError());
    return run;
  }
  static bool MakeFile(const QString& File, const QByteArray& Bytes = {}) {
    QFile f(File);
    return f.open(QIODevice::WriteOnly) && f.write(Bytes) == Bytes.size();
  }
  static QByteArray Read(const QString& Folder, const QString& Name) {
    QFile f(Folder + QLatin1Char('/') + Name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  // "@" stands for the test's folder.
  QString Resolved(QString Text) const { return Text.replace(QLatin1Char('@'), folder_->Path()); }
  QString FolderLine(const QString& Folder) const {
    return QStringLiteral("Program klasörü: %1\n")
        .arg(QDir::toNativeSeparators(QDir::cleanPath(Resolved(Folder)) + QLatin1Char('/')));
  }

  std::unique_ptr<TestFolder> folder_;

 private slots:
  void init() { folder_ = std::make_unique<TestFolder>(); }
  void cleanup() { folder_.reset(); }

  void chosenFolder_data() {
    QTest::addColumn<QString>("installed");  // where the program lies
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("seeded");  // gets the install folder's empty databases
    // What lies beside the program: "setup" the installer's uninstaller,
    // "read-only" the folder's read-only attribute.
    QTest::addColumn<QString>("beside");
    QTest::newRow("portable folder")
        << "@/portable" << QStringList{} << QStringList{} << "@/portable" << false << "";
    QTest::newRow("portable folder with the read-only attribute")
        << "@/portable" << QStringList{} << QStringList{} << "@/portable" << false << "read-only";
    QTest::newRow("MERIDOX_HOME") << "@/portable" << QStringList{"MERIDOX_HOME=@/home"}
                                  << QStringList{} << "@/home" << false << "";
    QTest::newRow("--folder with Turkish letters")
        << "@/portable" << QStringList{"MERIDOX_HOME=@/home"}
        << QStringList{"--folder", "@/Şirket Verisi/ığüşöçİ"} << "@/Şirket Verisi/ığüşöçİ" << false
        << "";
    QTest::newRow("under Program Files")
        << "@/pf/Meridox" << QStringList{} << QStringList{} << "@/local/Meridox" << true << "";
    QTest::newRow("under Program Files (x86), other letter case")
        << "@/PF86/Meridox" << QStringList{} << QStringList{} << "@/local/Meridox" << true << "";
    QTest::newRow("installed, MERIDOX_HOME") << "@/pf/Meridox" << QStringList{"MERIDOX_HOME=@/home"}
                                             << QStringList{} << "@/home" << true << "";
    QTest::newRow("installed by the setup into a folder with Turkish letters")
        << "@/Şube Çıkış/Meridox" << QStringList{} << QStringList{} << "@/local/Meridox" << true
        << "setup";
  }
  void chosenFolder() {
    QFETCH(QString, installed);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QFETCH(bool, seeded);
    QFETCH(QString, beside);
    const QString place = Resolved(installed);
    QVERIFY(QDir().mkpath(place));
    QVERIFY(CopyProgram(QStringLiteral("meridox.com"), place));
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString& name : {QStringLiteral("Data.mdb"), QStringLiteral("Log.mdb")})
      QVERIFY(QFile::copy(bin.filePath(name), place + QLatin1Char('/') + name));
    if (beside == QLatin1String("setup"))
      QVERIFY(MakeFile(place + QStringLiteral("/uninstall.exe")));
    const QString native = QDir::toNativeSeparators(place);
    if (beside == QLatin1String("read-only"))
      QVERIFY(SetFileAttributesW(reinterpret_cast<const wchar_t*>(native.utf16()),
                                 FILE_ATTRIBUTE_READONLY));
    const QString program = place + QStringLiteral("/meridox.com");

    // A folder named by --folder or MERIDOX_HOME is the operator's to make.
    const QString data = Resolved(expected);
    const bool named =
        !arguments.isEmpty() || !environment.filter(QStringLiteral("MERIDOX_HOME=")).isEmpty();
    if (named) QVERIFY(QDir().mkpath(data));

    const TRun help = Run(program, QStringList{"--help"} + arguments, environment);
    QCOMPARE(help.Exit, 0);
    QCOMPARE(help.Out.section(QStringLiteral(". "), -1), FolderLine(expected));

    // A command makes the user's folder; an installed program's gets the
    // empty databases, byte for byte, the first time only.
    const TRun first = Run(program, QStringList{"--check"} + arguments, environment);
    const TRun second = Run(program, QStringList{"--check"} + arguments, environment);
    // The list of the empty database holds no terminal, which is said.
    const QString empty =
        QStringLiteral("meridox: terminal listesi boş, hiçbir terminalle işlem yapılmadı: %1\n")
            .arg(QDir::toNativeSeparators(QDir::cleanPath(data) + QStringLiteral("/Data.mdb")));
    if (expected == installed) {
      QCOMPARE(first.Exit, 0);
      QCOMPARE(first.Err, empty);
      return;
    }
    QVERIFY(QFileInfo(data).isDir());
    if (!seeded) {
      // Nothing to seed from: the missing database is said.
      QCOMPARE(first.Exit, 2);
      QVERIFY2(first.Err.contains(QStringLiteral("Data dosyası bulunamadı")),
               qPrintable(first.Err));
      return;
    }
    QCOMPARE(first.Exit, 0);
    QCOMPARE(first.Err,
             QStringLiteral("meridox: boş Data.mdb, Log.mdb şuraya kopyalandı: %1\n")
                     .arg(QDir::toNativeSeparators(QDir::cleanPath(data) + QLatin1Char('/'))) +
                 empty);
    QCOMPARE(second.Exit, 0);
    QCOMPARE(second.Err, empty);
    for (const QString& name : {QStringLiteral("Data.mdb"), QStringLiteral("Log.mdb")}) {
      QFile a(place + QLatin1Char('/') + name), b(data + QLatin1Char('/') + name);
      QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
      QCOMPARE(b.readAll(), a.readAll());
    }
    QCOMPARE(QDir(data).entryList(QDir::Files, QDir::Name), (QStringList{"Data.mdb", "Log.mdb"}));
  }

  // An earlier version installed outside Program Files counted as copied and
  // kept the operator's data in its own folder. Installed again, the program
  // keeps its data in %LOCALAPPDATA%\Meridox and takes Data.mdb (the
  // terminal list), Log.mdb and Settings.ini along, byte for byte, saying
  // once what it did and that veri.txt stays where it was; the install
  // folder is left as it was.
  void earlierVersionsDataIsTakenAlong() {
    const QString place = QDir::cleanPath(Resolved(QStringLiteral("@/Şube Çıkış/Meridox")));
    QVERIFY(QDir().mkpath(place));
    QVERIFY(CopyProgram(QStringLiteral("meridox.com"), place));
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString& name : {QStringLiteral("Data.mdb"), QStringLiteral("Log.mdb")})
      QVERIFY(QFile::copy(bin.filePath(name), place + QLatin1Char('/') + name));
    QVERIFY(MakeFile(place + QStringLiteral("/uninstall.exe")));
    ExecOn(place + QStringLiteral("/Data.mdb"),
           QStringLiteral("insert into Terminal (Terminal,TerminalNo,Tip,ComPort,ComBaud,Ip,"
                          "NetPort,Sifre) values ('Şube Kapı','x','usb','1','9600','','','0')"));
    QVERIFY(MakeFile(place + QStringLiteral("/Settings.ini"), "[Options]\r\nveriDosya2=1\r\n"));
    QVERIFY(MakeFile(place + QStringLiteral("/veri.txt"), "00001 05/03/2024 08:07:01 01\r\n"));
    QMap<QString, QByteArray> before;
    for (const QString& name : QDir(place).entryList(QDir::Files)) before[name] = Read(place, name);
    const QString data = QDir::cleanPath(Resolved(QStringLiteral("@/local/Meridox")));

    const TRun first = Run(place + QStringLiteral("/meridox.com"), {"--check"}, {});
    const QString notice =
        QStringLiteral(
            "meridox: Program kurulu olduğundan verilerini kendi klasöründe (%1) tutmaz. "
            "Veriler bundan sonra %2 klasöründe tutulur; Data.mdb, Log.mdb, Settings.ini "
            "programın klasöründen oraya kopyalandı. Programın klasöründeki veri.txt ve "
            "yedek_K20 olduğu yerde kalır; yeni kayıtlar %2 klasörüne yazılır.\n")
            .arg(QDir::toNativeSeparators(place), QDir::toNativeSeparators(data));
    QCOMPARE(first.Err, notice);
    // The terminal list came along: its one row is tried (and fails at once).
    QVERIFY2(first.Out.endsWith(QStringLiteral("İşlem tamamlandı. Terminal: 1, Hatalı: 1\n")),
             qPrintable(first.Out));
    QCOMPARE(first.Exit, 1);
    for (const QString& name : {QStringLiteral("Log.mdb"), QStringLiteral("Settings.ini")})
      QCOMPARE(Read(data, name), before[name]);
    QCOMPARE(QDir(data).entryList(QDir::Files, QDir::Name),
             (QStringList{"Data.mdb", "Log.mdb", "Settings.ini"}));

    const TRun second = Run(place + QStringLiteral("/meridox.com"), {"--check"}, {});
    QCOMPARE(second.Err, QString());
    QCOMPARE(second.Exit, 1);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
      QCOMPARE(Read(place, it.key()), it.value());
  }

  // A scheduled download under another account finds a fresh
  // %LOCALAPPDATA%: empty databases, no terminal. It fails (status 2) with a
  // line that says how to reach the operator's terminals, and touches no
  // file; with --folder naming the operator's folder it works on its list.
  void downloadWithoutTerminalsFails() {
    const QString place = Resolved(QStringLiteral("@/pf/Meridox"));
    QVERIFY(QDir().mkpath(place));
    QVERIFY(CopyProgram(QStringLiteral("meridox.com"), place));
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const QString& name : {QStringLiteral("Data.mdb"), QStringLiteral("Log.mdb")})
      QVERIFY(QFile::copy(bin.filePath(name), place + QLatin1Char('/') + name));
    const QString program = place + QStringLiteral("/meridox.com");

    const TRun fresh = Run(program, {"--download-all"}, {});
    const QString data =
        QDir::toNativeSeparators(QDir::cleanPath(Resolved(QStringLiteral("@/local/Meridox"))));
    QCOMPARE(fresh.Exit, 2);
    QCOMPARE(fresh.Out, QString());
    QVERIFY2(fresh.Err.endsWith(
                 QStringLiteral("meridox: terminal listesi boş, hiçbir terminalden veri "
                                "alınmadı: %1\\Data.mdb. Zamanlanmış görev başka bir kullanıcı "
                                "hesabıyla çalışıyorsa, görevi terminalleri ekleyen kullanıcının "
                                "hesabıyla çalıştırın ya da --folder ile onun program "
                                "klasörünü verin.\n")
                     .arg(data)),
             qPrintable(fresh.Err));
    QVERIFY(!QFileInfo::exists(Resolved(QStringLiteral("@/local/Meridox/veri.txt"))));

    const QString operators = Resolved(QStringLiteral("@/operator"));
    QVERIFY(QDir().mkpath(operators));
    for (const QString& name : {QStringLiteral("Data.mdb"), QStringLiteral("Log.mdb")})
      QVERIFY(QFile::copy(bin.filePath(name), operators + QLatin1Char('/') + name));
    ExecOn(operators + QStringLiteral("/Data.mdb"),
           QStringLiteral("insert into Terminal (Terminal,TerminalNo,Tip,ComPort,ComBaud,Ip,"
                          "NetPort,Sifre) values ('Ana Kapı','x','usb','1','9600','','','0')"));
    const TRun named = Run(program, {"--download-all", "--folder", operators}, {});
    QCOMPARE(named.Exit, 1);
    QVERIFY2(named.Out.startsWith(QStringLiteral("Ana Kapı: HATA - ")), qPrintable(named.Out));
    QVERIFY2(named.Out.endsWith(
                 QStringLiteral("İşlem tamamlandı. Terminal: 1, Hatalı: 1, Toplam Kayıt: 0\n")),
             qPrintable(named.Out));
  }

  // A folder named by --folder or MERIDOX_HOME that is not there (a typing
  // error) is not made into a new program folder: status 2 and the reason.
  void namedFolderMustExist_data() {
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("--folder") << QStringList{} << QStringList{"--folder", "@/meridx"}
                              << "--folder ile verilen program klasörü yok: ";
    QTest::newRow("MERIDOX_HOME") << QStringList{"MERIDOX_HOME=@/meridx"} << QStringList{}
                                  << "MERIDOX_HOME ile verilen program klasörü yok: ";
  }
  void namedFolderMustExist() {
    QFETCH(QStringList, environment);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const QString place = Resolved(QStringLiteral("@/pf/Meridox"));
    QVERIFY(QDir().mkpath(place));
    QVERIFY(CopyProgram(QStringLiteral("meridox.com"), place));
    const QDir bin(QCoreApplication::applicationDirPath());
    QVERIFY(QFile::copy(bin.filePath(QStringLiteral("Data.mdb")), place + "/Data.mdb"));
    const TRun run = Run(place + QStringLiteral("/meridox.com"), QStringList{"--check"} + arguments,
                         environment);
    QCOMPARE(run.Exit, 2);
    const QString missing = QDir::cleanPath(Resolved(QStringLiteral("@/meridx")));
    QVERIFY2(run.Err.startsWith(QStringLiteral("meridox: ") + message +
                                QDir::toNativeSeparators(missing)),
             qPrintable(run.Err));
    QVERIFY(!QFileInfo::exists(missing));
    QVERIFY(!QFileInfo::exists(Resolved(QStringLiteral("@/local"))));
  }
};

}  // namespace

QTEST_GUILESS_MAIN(TestFolderChoice)
#include "tst_folderchoice.moc"
