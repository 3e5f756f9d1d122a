#include "attendance/SpoolMerge.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstring>
#include <memory>
#include <vector>

#include "attendance/AppendFile.h"
#include "attendance/AttendanceFiles.h"
#include "attendance/AttendanceLine.h"
#include "common/DurableFile.h"
#include "common/Errors.h"

const QString kMergeNote = QStringLiteral(".birlesme");

namespace {

const QString kMergeStep = QStringLiteral("Aktarım dosyası birleştirilemedi");
const QString kSetAsideStep = QStringLiteral("Aktarım dosyasının satırları ayrılamadı");
// Names tried for lines set aside before giving up.
constexpr int kMaxSetAsideNames = 1000;

// Anything but a regular file is refused by its name before it is opened:
// a FIFO would hold the open, and the download lock with it, for ever.
QByteArray ReadWhole(const QString& File) {
  TAppendFile::RefuseIfNotRegular(File);
  QFile file(File);
  if (!file.open(QIODevice::ReadOnly)) ThrowReadError(file);
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) ThrowReadError(file);
  return bytes;
}

// Count bytes of File from At on; fewer when it is shorter.
QByteArray ReadPart(const QString& File, qint64 At, qint64 Count) {
  QFile file(File);
  if (!file.open(QIODevice::ReadOnly) || !file.seek(At)) ThrowReadError(file);
  QByteArray bytes = file.read(Count);
  if (file.error() != QFileDevice::NoError) ThrowReadError(file);
  return bytes;
}

// Removes a spool file whose lines are in the files (or that has none), then
// its merge note: a spool file left without its note would go in again.
void RemoveSpool(const QString& Spool, const QString& Note) {
  RemoveSpoolFile(Spool, QStringLiteral("Aktarım dosyası silinemedi"));
  SyncFolder(QFileInfo(Spool).path());
  RemoveSpoolFile(Note, QStringLiteral("Birleştirme notu silinemedi"));
}

// A spool file's whole lines, sorted: attendance lines with their CR LF go
// into the files, any other line is set aside. A power cut may leave the
// last line unfinished: that one is neither.
struct TSpoolLines {
  QByteArray Records;
  QByteArray Other;
  qint64 OtherLines = 0;
};

TSpoolLines SortLines(const QByteArray& Bytes) {
  TSpoolLines sorted;
  sorted.Records.reserve(Bytes.size());
  for (qsizetype start = 0, end; (end = Bytes.indexOf('\n', start)) >= 0; start = end + 1) {
    const QByteArrayView line(Bytes.constData() + start, end + 1 - start);
    if (line.endsWith("\r\n") && IsAttendanceLine(line.chopped(2))) {
      sorted.Records.append(line);
    } else {
      sorted.Other.append(line);
      ++sorted.OtherLines;
    }
  }
  return sorted;
}

// Keeps Bytes in a new file beside Spool named after it and What, where the
// operator finds it, and returns its path. A file there with these very
// bytes was made by a run killed before the spool file went: it is the one.
QString SetAside(const QString& Spool, const QString& What, const QByteArray& Bytes) {
  const QFileInfo spool(Spool);
  const QString folder = spool.path();
  for (int n = 1; n <= kMaxSetAsideNames; ++n) {
    const QString name = QStringLiteral("%1_%2%3.txt")
                             .arg(spool.completeBaseName(), What,
                                  n > 1 ? QLatin1Char('-') + QString::number(n) : QString());
    const QString path = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(path)) {
      if (ReadWhole(path) == Bytes) return path;
      continue;
    }
    if (WriteNewFileSynced(folder, name, Bytes, kSetAsideStep)) return path;
  }
  ThrowFileStepError(kSetAsideStep, Spool, QStringLiteral("Too many files set aside"));
}

// The order a merge writes the files in (indexes into
// TAttendanceFiles::FileNames): the readers' files first, the month's backup
// file last. Each file is whole before the next begins.
QList<int> WriteOrder(qsizetype Files) {
  return Files == 3 ? QList<int>{0, 2, 1} : QList<int>{0, 1};
}
bool NeverEmptied(int File) {
  return File == 1;  // the month's backup file
}

// How much of a merge's lines a file holds, as far as can be told.
struct THeld {
  bool Known = false;
  qint64 Bytes = 0;
};

// From the length File had where the merge began (its note): the bytes after
// Start when they begin Lines. Not known when the file is shorter (its
// reader emptied it) or holds other bytes there.
THeld HeldAfter(const QString& File, qint64 Start, const QByteArray& Lines) {
  const qint64 size = QFileInfo(File).size();  // 0 when missing
  if (size < Start) return {};
  const qint64 there = qMin(size - Start, Lines.size());
  if (there == 0) return {true, 0};
  if (ReadPart(File, Start, there) != QByteArrayView(Lines).first(there)) return {};
  return {true, there};
}

// Without a note to go by: the longest beginning of Lines that File ends
// with, so the spool's first lines at its end show that the merge began.
// Finding none tells only of a file that no reader empties.
THeld HeldAtEnd(const QString& File, const QByteArray& Lines, bool NeverEmptied) {
  const qint64 size = QFileInfo(File).size();
  const qint64 tailSize = qMin(size, Lines.size());
  const QByteArray tail = tailSize > 0 ? ReadPart(File, size - tailSize, tailSize) : QByteArray();
  for (qint64 k = tail.size(); k > 0; --k)
    if (Lines[k - 1] == tail.back() &&
        std::memcmp(tail.constData() + tail.size() - k, Lines.constData(), k) == 0)
      return {true, k};
  return {NeverEmptied, 0};
}

// The lengths a merge note holds, one per file; empty when it is damaged
// (empty, cut, no numbers, another count).
QList<qint64> ReadNote(const QByteArray& Bytes, qsizetype Files) {
  QList<QByteArray> lines = Bytes.split('\n');
  if (lines.takeLast() != QByteArray() || lines.size() != Files) return {};
  QList<qint64> starts;
  for (const QByteArray& line : lines) {
    bool ok = false;
    const qint64 start = line.toLongLong(&ok);
    if (!ok || start < 0 || QByteArray::number(start) != line) return {};
    starts << start;
  }
  return starts;
}

// What a resumed merge does with each file: writes the lines from In on, or
// (Doubt) cannot tell what the file's reader already had, and writes none.
struct TStep {
  qint64 In = 0;
  bool Doubt = false;
};

QList<TStep> PlanResume(const QList<THeld>& Held, qint64 Whole) {
  const QList<int> order = WriteOrder(Held.size());
  qsizetype last = -1;  // in order: the last file known to hold part of the merge
  for (qsizetype p = 0; p < order.size(); ++p)
    if (Held[order[p]].Known && Held[order[p]].Bytes > 0) last = p;
  QList<TStep> plan(Held.size());
  bool mayHaveBegun = true;  // the files before had the merge whole, or may have
  for (qsizetype p = 0; p < order.size(); ++p) {
    const THeld& held = Held[order[p]];
    TStep& step = plan[order[p]];
    if (held.Known)
      step.In = held.Bytes;
    else if (p < last)
      step.In = Whole;  // a later file has part of it: this one had it all
    else if (mayHaveBegun)
      step.Doubt = true;
    // Otherwise the merge never came to this file.
    mayHaveBegun = step.Doubt || step.In == Whole;
  }
  return plan;
}

// Writes Lines from In on into Target; returns the lines it added.
qint64 WriteRest(const QString& Target, const QByteArray& Lines, qint64 In) {
  if (In >= Lines.size()) return 0;
  // A line the merge had begun is finished where it stopped.
  const bool inLine = In > 0 && Lines[In - 1] != '\n';
  TAppendFile target(Target,
                     inLine ? TAppendFile::TLineStart::Continue : TAppendFile::TLineStart::Fresh);
  const QByteArray rest = QByteArray::fromRawData(Lines.constData() + In, Lines.size() - In);
  target.WriteThrough(rest);
  target.Sync();
  return rest.count('\n');
}

// A merge begun here: each file is opened (a last line without its break
// ended) before the note tells where the merge begins in it.
void MergeAnew(TSpoolMerge& Merge, const QString& Spool, const QByteArray& Lines) {
  std::vector<std::unique_ptr<TAppendFile>> files;
  QByteArray noted;
  for (const QString& f : Merge.Files) {
    files.push_back(std::make_unique<TAppendFile>(f));
    noted += QByteArray::number(files.back()->Start()) + '\n';
  }
  const QFileInfo spool(Spool);
  if (!WriteNewFileSynced(spool.path(), spool.fileName() + kMergeNote, noted, kMergeStep))
    ThrowFileStepError(kMergeStep, Spool + kMergeNote, QStringLiteral("File exists"));
  const qint64 count = Lines.count('\n');
  for (const int i : WriteOrder(Merge.Files.size())) {
    files[i]->WriteThrough(Lines);
    files[i]->Sync();
    Merge.Added[i] = count;
  }
}

// A merge a killed program began, after its note Note: what each file holds
// of it is left alone; a file that cannot tell gets nothing and its lines
// are set aside.
void MergeResumed(TSpoolMerge& Merge, const QString& Spool, const QByteArray& Note,
                  const QByteArray& Lines) {
  const QList<qint64> starts = ReadNote(Note, Merge.Files.size());
  QList<THeld> held;
  for (int i = 0; i < Merge.Files.size(); ++i)
    held << (starts.isEmpty() ? HeldAtEnd(Merge.Files[i], Lines, NeverEmptied(i))
                              : HeldAfter(Merge.Files[i], starts[i], Lines));
  const QList<TStep> plan = PlanResume(held, Lines.size());
  for (const int i : WriteOrder(Merge.Files.size())) {
    if (!plan[i].Doubt) {
      Merge.Added[i] = WriteRest(Merge.Files[i], Lines, plan[i].In);
      continue;
    }
    const QFileInfo target(Merge.Files[i]);
    const QString kept =
        SetAside(Spool, target.completeBaseName() + QStringLiteral("-icin"), Lines);
    Merge.Told << QStringLiteral(
                      "%1 aktarım dosyasının %2 kaydının %3 dosyasına daha önce yazılıp "
                      "yazılmadığı anlaşılamadı (dosya o arada boşaltılmış ya da birleştirme "
                      "notu bozuk): iki kez yazılmasın diye eklenmedi, %4 dosyasına ayrıldı; "
                      "eksikse oradan ekleyin.")
                      .arg(QFileInfo(Spool).fileName())
                      .arg(Lines.count('\n'))
                      .arg(target.fileName(), QDir::toNativeSeparators(kept));
  }
}

}  // namespace

// What a spool file's name says; false for a name no batch makes.
bool ReadSpoolName(const QString& Name, QDate& Month, bool& SecondDataFile) {
  static const QRegularExpression pattern(QStringLiteral("^\\d{5}_(\\d{2})(\\d{4})_([12])\\.txt$"));
  const QRegularExpressionMatch m = pattern.match(Name);
  if (!m.hasMatch()) return false;
  Month = QDate(m.captured(2).toInt(), m.captured(1).toInt(), 1);
  SecondDataFile = m.captured(3) == QLatin1String("2");
  return Month.isValid();
}

void RemoveSpoolFile(const QString& File, const QString& What) {
  QFile file(File);
  if (file.remove() || !QFileInfo::exists(File)) return;
  // The reason from the very call that failed: on Windows, a file another
  // program holds open says so here.
  ThrowFileStepError(What, File, file.errorString());
}

TSpoolMerge MergeSpool(const QString& AppPath, const QString& Spool) {
  TSpoolMerge merge;
  const QString name = QFileInfo(Spool).fileName();
  const QString note = Spool + kMergeNote;
  TAppendFile::RefuseIfNotRegular(Spool);
  TAppendFile::RefuseIfNotRegular(note);
  QDate month;
  bool second = false;
  if (!QFileInfo::exists(Spool) || !ReadSpoolName(name, month, second)) {
    RemoveSpoolFile(note, QStringLiteral("Birleştirme notu silinemedi"));
    return merge;
  }
  const TSpoolLines sorted = SortLines(ReadWhole(Spool));
  if (sorted.OtherLines > 0)
    merge.Told << QStringLiteral(
                      "%1 aktarım dosyasındaki %2 satır bir kayıt satırı değil: veri dosyalarına "
                      "yazılmadı, %3 dosyasına ayrıldı.")
                      .arg(name)
                      .arg(sorted.OtherLines)
                      .arg(QDir::toNativeSeparators(
                          SetAside(Spool, QStringLiteral("kayit-olmayan-satirlar"), sorted.Other)));
  if (!sorted.Records.isEmpty()) {
    merge.Files = TAttendanceFiles::FileNames(AppPath, second, month);
    merge.Added = QList<qint64>(merge.Files.size(), 0);
    QDir(AppPath).mkdir(QFileInfo(merge.Files[1]).dir().dirName());
    if (QFileInfo::exists(note))
      MergeResumed(merge, Spool, ReadWhole(note), sorted.Records);
    else
      MergeAnew(merge, Spool, sorted.Records);
  }
  RemoveSpool(Spool, note);
  return merge;
}
