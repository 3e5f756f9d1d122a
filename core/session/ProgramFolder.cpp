#include "session/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

#include "common/DurableFile.h"
#include "common/Errors.h"

namespace {

const char* const kDatabases[] = {"Data.mdb", "Log.mdb"};

QString WithSeparator(QString Folder) {
  if (!Folder.endsWith(QLatin1Char('/'))) Folder += QLatin1Char('/');
  return Folder;
}

bool There(const QString& File) {
  // A dangling symbolic link counts as there: it is the operator's.
  return QFileInfo::exists(File) || QFileInfo(File).isSymLink();
}

// Copies the file Name of From into Folder when Folder has none: through a
// temporary file that is synced and then renamed, never over a file that is
// there, so it is either whole or absent. Whether it was copied; throws
// EInOutError, What naming the step, on a failed step.
bool CopyWhenMissing(const QString& From, const QString& Folder, const char* Name,
                     const QString& What) {
  if (There(WithSeparator(Folder) + QLatin1String(Name))) return false;
  const QString source = WithSeparator(From) + QLatin1String(Name);
  QFile in(source);
  if (!in.open(QIODevice::ReadOnly))
    ThrowFileStepError(QStringLiteral("Okunamadı"), source, in.errorString());
  const QByteArray bytes = in.readAll();
  if (in.error() != QFileDevice::NoError)
    ThrowFileStepError(QStringLiteral("Okunamadı"), source, in.errorString());
  return WriteNewFileSynced(Folder, QLatin1String(Name), bytes, What);
}

}  // namespace

QString ProgramFileFolder() {
  return WithSeparator(QCoreApplication::applicationDirPath());
}

QStringList CopyMissingDatabases(const QString& SeedFolder, const QString& Folder) {
  QStringList copied;
  for (const char* name : kDatabases)
    if (CopyWhenMissing(SeedFolder, Folder, name, QStringLiteral("Boş veritabanı kopyalanamadı")))
      copied << QLatin1String(name);
  return copied;
}

namespace {

// Where the program keeps its data, and why.
struct TChoice {
  QString Folder;   // with a trailing separator
  QString NamedBy;  // "--folder" or "MERIDOX_HOME" when named; empty otherwise
  // Why the program's own folder, which a program that is not installed
  // uses, could not be: the system's reason it cannot be written.
  QString OwnProblem;
};

TChoice Choose(const QString& Requested) {
  TChoice choice;
  QString folder = Requested;
  if (!folder.isEmpty()) {
    choice.NamedBy = QStringLiteral("--folder");
  } else {
    folder = qEnvironmentVariable("MERIDOX_HOME");
    if (!folder.isEmpty()) choice.NamedBy = QStringLiteral("MERIDOX_HOME");
  }
  if (folder.isEmpty()) {
    const QString own = ProgramFileFolder();
    if (!InstalledProgram()) {
      choice.OwnProblem = FolderWriteProblem(own);
      if (choice.OwnProblem.isEmpty()) {
        choice.Folder = own;
        return choice;
      }
    }
    folder = UserDataFolder();
  }
  choice.Folder = WithSeparator(QDir(folder).absolutePath());
  return choice;
}

QString Shown(const QString& Folder) {
  return QDir::toNativeSeparators(QDir::cleanPath(Folder));
}

// Whether a program has kept its data in Folder: what it writes there
// besides the databases.
bool UsedBefore(const QString& Folder) {
  for (const char* name : {"Settings.ini", "veri.txt", "yedek_K20"})
    if (There(WithSeparator(Folder) + QLatin1String(name))) return true;
  return false;
}

// The program's own folder holds the operator's data, but the program keeps
// it in the user's folder Folder.Path from now on (Why says the reason):
// the databases and the settings missing there are taken along (copied,
// each whole or not at all, never over a file that is there), and the
// operator is told once, when the folder is first used or something was
// taken.
void TakeAlong(const QString& Own, const QString& Why, TProgramFolder& Folder) {
  const bool first = !There(Folder.Path + QStringLiteral("Data.mdb"));
  QStringList taken;
  try {
    for (const char* name : {"Data.mdb", "Log.mdb", "Settings.ini"})
      if (QFileInfo(Own + QLatin1String(name)).isFile() &&
          CopyWhenMissing(Own, Folder.Path, name,
                          QStringLiteral("Programın klasöründeki dosya kopyalanamadı")))
        taken << QLatin1String(name);
  } catch (const EAppError& e) {
    Folder.Error = e.Text();
  }
  if (!first && taken.isEmpty()) return;
  QString notice =
      Why + QStringLiteral(" Veriler bundan sonra %1 klasöründe tutulur").arg(Shown(Folder.Path));
  notice += taken.isEmpty() ? QStringLiteral(".")
                            : QStringLiteral("; %1 programın klasöründen oraya kopyalandı.")
                                  .arg(taken.join(QStringLiteral(", ")));
  if (There(Own + QStringLiteral("veri.txt")) || There(Own + QStringLiteral("yedek_K20")))
    notice += QStringLiteral(
                  " Programın klasöründeki veri.txt ve yedek_K20 olduğu yerde kalır; yeni "
                  "kayıtlar %1 klasörüne yazılır.")
                  .arg(Shown(Folder.Path));
  Folder.Notice = notice;
}

}  // namespace

QString FolderWriteProblem(const QString& Folder) {
  // By trying: neither a folder's read-only attribute (which Windows does
  // not apply to writing in it) nor its permissions tell what an access
  // list, a read-only disk or a read-only mount allows.
  QTemporaryFile probe(WithSeparator(Folder) + QStringLiteral(".meridox-yazma-denemesi-XXXXXX"));
  if (probe.open()) return {};
  return probe.errorString();
}

QString ChooseProgramFolder(const QString& Requested) {
  return Choose(Requested).Folder;
}

TProgramFolder PrepareProgramFolder(const QString& Requested) {
  TProgramFolder result;
  const TChoice choice = Choose(Requested);
  const QString& folder = choice.Folder;
  // A folder the operator names is used only when it is there: a mistyped
  // name made anew would get empty databases, and every scheduled run would
  // then succeed on an empty terminal list while nothing is collected.
  const QString place = QDir::cleanPath(folder);
  if (!choice.NamedBy.isEmpty() && !QFileInfo(place).isDir()) {
    const QString shown = QDir::toNativeSeparators(place);
    result.Error = QFileInfo::exists(place)
                       ? QStringLiteral("%1 ile verilen program klasörü bir klasör değil: %2")
                             .arg(choice.NamedBy, shown)
                       : QStringLiteral(
                             "%1 ile verilen program klasörü yok: %2 (yeni bir program "
                             "klasörü önce oluşturulmalı)")
                             .arg(choice.NamedBy, shown);
    return result;
  }
  const QString own = ProgramFileFolder();
  if (folder == own) {
    // Beside the program, exactly as a folder of its own has always been.
    result.Path = folder;
    result.BesideProgram = true;
    return result;
  }
  if (!QDir().mkpath(folder)) {
    result.Error =
        QStringLiteral("Program klasörü oluşturulamadı: %1").arg(QDir::toNativeSeparators(folder));
    return result;
  }
  result.Path = folder;
  const QString seed = InstalledSeedFolder();
  if (choice.NamedBy.isEmpty() && !choice.OwnProblem.isEmpty()) {
    // A copied program folder that cannot be written (a read-only disk or
    // share, a folder of another user): its databases are the operator's.
    TakeAlong(own,
              QStringLiteral("Programın klasörüne yazılamıyor: %1 (%2).")
                  .arg(Shown(own), choice.OwnProblem),
              result);
  } else if (choice.NamedBy.isEmpty() && seed == own && UsedBefore(own)) {
    // An installed program whose folder an earlier version kept its data in
    // (one installed outside Program Files used to count as copied).
    TakeAlong(own,
              QStringLiteral("Program kurulu olduğundan verilerini kendi klasöründe (%1) "
                             "tutmaz.")
                  .arg(Shown(own)),
              result);
  } else if (!seed.isEmpty()) {
    FillProgramFolder(seed, result);
  }
  return result;
}

void FillProgramFolder(const QString& SeedFolder, TProgramFolder& Folder) {
  const auto there = [&](const char* Name) {
    return There(WithSeparator(Folder.Path) + QLatin1String(Name));
  };
  // The terminal list and the fingerprint backup live in Data.mdb alone: in
  // a folder the program has already run on, an empty one put in its place
  // would pass for the operator's data without a word.
  const bool lostData = !there("Data.mdb") && (there("Log.mdb") || there("Settings.ini"));
  try {
    Folder.Copied = CopyMissingDatabases(SeedFolder, Folder.Path);
  } catch (const EAppError& e) {
    Folder.Error = e.Text();
  }
  if (lostData && there("Data.mdb"))
    Folder.Notice =
        QStringLiteral(
            "Program klasöründe Data.mdb yoktu; boş bir Data.mdb oluşturuldu. Terminal listesi "
            "ve parmak izi yedeği boş. Bir klasör yedeğiniz varsa programı kapatın ve Data.mdb "
            "dosyasını yedekten %1 klasörüne geri kopyalayın.")
            .arg(QDir::toNativeSeparators(QDir::cleanPath(Folder.Path)));
}
