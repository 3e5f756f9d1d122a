#include "attendance/FleetSpool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include "attendance/AppendFile.h"
#include "attendance/AttendanceFiles.h"
#include "attendance/WalkNote.h"
#include "common/DurableFile.h"
#include "common/Errors.h"

namespace {

const QString kFolder = QStringLiteral("aktarim");
const QString kMergeNote = QStringLiteral(".birlesme");

QString SpoolFolder(const QString& AppPath) {
  return AppPath + kFolder + QLatin1Char('/');
}

QString SpoolName(int Index, const QDate& Month, bool SecondDataFile) {
  return QStringLiteral("%1_%2_%3.txt")
      .arg(Index, 5, 10, QLatin1Char('0'))
      .arg(Month.toString(QStringLiteral("MMyyyy")))
      .arg(SecondDataFile ? 2 : 1);
}

// What a spool file's name says; false for a name no batch makes.
bool ReadSpoolName(const QString& Name, QDate& Month, bool& SecondDataFile) {
  static const QRegularExpression pattern(QStringLiteral("^\\d{5}_(\\d{2})(\\d{4})_([12])\\.txt$"));
  const QRegularExpressionMatch m = pattern.match(Name);
  if (!m.hasMatch()) return false;
  Month = QDate(m.captured(2).toInt(), m.captured(1).toInt(), 1);
  SecondDataFile = m.captured(3) == QLatin1String("2");
  return Month.isValid();
}

QByteArray ReadWhole(const QString& File) {
  QFile file(File);
  if (!file.open(QIODevice::ReadOnly)) ThrowReadError(file);
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) ThrowReadError(file);
  return bytes;
}

// How many of Lines' first bytes File holds after Start, as a merge cut
// short left them; 0 when the file was changed since (emptied or cut by its
// reader): then every line goes in again rather than one being lost.
qint64 AlreadyIn(const QString& File, qint64 Start, const QByteArray& Lines) {
  QFile file(File);
  const qint64 there = QFileInfo(File).size() - Start;
  if (there <= 0 || there > Lines.size() || !file.open(QIODevice::ReadOnly) || !file.seek(Start))
    return 0;
  return file.read(there) == QByteArray::fromRawData(Lines.constData(), there) ? there : 0;
}

// Removes a spool file whose lines are in the files (or that has none), then
// its merge note.
void RemoveSpool(const QString& Spool, const QString& Note) {
  if (!QFile::remove(Spool))
    ThrowFileStepError(QStringLiteral("Aktarım dosyası silinemedi"), Spool,
                       QFile(Spool).errorString());
  SyncFolder(QFileInfo(Spool).path());
  QFile::remove(Note);
}

// Puts the lines of the spool file Spool into the attendance files they
// belong to, and removes it. Its merge note is written (synced) before the
// first byte goes in and removed last; a note already there is a merge a
// killed program began, finished here without writing a line twice.
// Returns the lines it added to veri.txt.
qint64 MergeSpool(const QString& AppPath, const QString& Spool) {
  const QString folder = SpoolFolder(AppPath);
  const QString name = QFileInfo(Spool).fileName();
  const QString note = Spool + kMergeNote;
  QDate month;
  bool second = false;
  if (!QFileInfo::exists(Spool) || !ReadSpoolName(name, month, second)) {
    QFile::remove(note);
    return 0;
  }
  QByteArray lines = ReadWhole(Spool);
  // A power cut may leave the last line unfinished: whole lines only.
  lines.truncate(lines.lastIndexOf('\n') + 1);
  if (lines.isEmpty()) {
    RemoveSpool(Spool, note);
    return 0;
  }

  const QStringList targets = TAttendanceFiles::FileNames(AppPath, second, month);
  QList<qint64> starts;
  const bool resumed = QFileInfo::exists(note);
  if (resumed) {
    for (const QByteArray& n : ReadWhole(note).split('\n'))
      if (!n.isEmpty()) starts << n.toLongLong();
  }
  if (starts.size() != targets.size()) {
    starts.clear();
    QByteArray noted;
    for (const QString& t : targets) {
      starts << QFileInfo(t).size();
      noted += QByteArray::number(starts.last()) + '\n';
    }
    QFile::remove(note);  // one from another set of files is of no use
    WriteNewFileSynced(folder, name + kMergeNote, noted,
                       QStringLiteral("Aktarım dosyası birleştirilemedi"));
  }

  qint64 added = 0;
  QDir(AppPath).mkdir(QFileInfo(targets[1]).dir().dirName());
  for (int i = 0; i < targets.size(); ++i) {
    const qint64 in = resumed ? AlreadyIn(targets[i], starts[i], lines) : 0;
    const QByteArray rest = QByteArray::fromRawData(lines.constData() + in, lines.size() - in);
    if (i == 0) added = rest.count('\n');
    TAppendFile target(targets[i]);
    target.WriteThrough(rest);
    target.Sync();
  }
  RemoveSpool(Spool, note);
  return added;
}

}  // namespace

TFleetSpools::TFleetSpools(const QString& AppPath, bool SecondDataFile, const QDate& Today,
                           int Count)
    : appPath_(AppPath), second_(SecondDataFile), today_(Today), ended_(Count, 0) {}

QString TFleetSpools::FileOf(int Index) const {
  QDir(appPath_).mkdir(kFolder);
  return SpoolOf(Index);
}

QString TFleetSpools::SpoolOf(int Index) const {
  return SpoolFolder(appPath_) + SpoolName(Index, today_, second_);
}

void TFleetSpools::Ended(int Index) {
  ended_[Index] = 1;
  MergeReady();
}

void TFleetSpools::Finish() {
  for (char& e : ended_) e = 1;  // the rest never started: nothing waits for them
  MergeReady();
}

void TFleetSpools::MergeReady() {
  const int count = static_cast<int>(ended_.size());
  while (merged_ < count && ended_[merged_]) {
    MergeSpool(appPath_, SpoolOf(merged_));
    ++merged_;
  }
}

TLeftSpools FinishLeftSpools(const QString& AppPath) {
  // What a killed walk wrote is noted before anything else is added after it.
  SealOpenWalkNotes(AppPath);
  TLeftSpools left;
  const QDir folder(SpoolFolder(AppPath));
  if (!folder.exists()) return left;
  // A merge note whose spool is gone belongs to a merge that was complete.
  for (const QString& note :
       folder.entryList({QStringLiteral("*") + kMergeNote + QStringLiteral("*")}, QDir::Files)) {
    const QString spool = note.left(note.indexOf(kMergeNote));
    if (!folder.exists(spool) || !note.endsWith(kMergeNote)) QFile::remove(folder.filePath(note));
  }
  // The names begin with the list index, five digits: their order is the list's.
  for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
    QDate month;
    bool second = false;
    if (!ReadSpoolName(name, month, second)) continue;
    left.Lines += MergeSpool(AppPath, folder.filePath(name));
    ++left.Terminals;
  }
  return left;
}

QString LeftSpoolsText(const TLeftSpools& Left) {
  if (Left.Terminals == 0) return {};
  return QStringLiteral(
             "Yarıda kalan bir toplu aktarım tamamlandı: %1 terminalin bekleyen %2 kaydı veri "
             "dosyalarına eklendi.")
      .arg(Left.Terminals)
      .arg(Left.Lines);
}
