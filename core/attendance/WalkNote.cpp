/*
 * Keeps, for each terminal, a small note file in AppPath's SonKayit folder, named after the first
 * 20 hex digits of the SHA-1 of the terminal text. Write puts the whole state into CR LF lines:
 * the header, the terminal, the anchor ("son"), the optional first record ("bas"), one "hedef"
 * line per target file with its start length and its path relative to AppPath, then each segment
 * as "parca <count>" followed by its lines. ReadFile parses those lines back, and Read seals the
 * note when it is still open, that is, when it names targets. The expected order is Begin before
 * the load, then Began when NeedsBeginning says so, then End or Seal. SealOpenWalkNotes finds the
 * open notes a killed run left and seals each one through Read.
 */
#include "attendance/WalkNote.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "attendance/AppendFile.h"
#include "attendance/RegularFile.h"
#include "common/DurableFile.h"
#include "common/Errors.h"

namespace {

const QString kFolder = QStringLiteral("SonKayit");
const QByteArray kHeader = "meridox-son-kayit 1";

QString NoteFolder(const QString& AppPath) {
  // No separator is added here, so the folder is AppPath's text followed directly by SonKayit.
  return AppPath + kFolder;
}

QString NoteStepText() {
  return QStringLiteral("Aktarımın kaldığı yer not edilemedi");
}

// The whole lines of Bytes, without their breaks.
TLines SplitLines(const QByteArray& Bytes) {
  TLines lines;
  qsizetype from = 0;
  // Bytes after the last '\n' are dropped, so a cut last line is never read: "a\r\nb" gives just
  // "a".
  for (qsizetype end = Bytes.indexOf('\n'); end >= 0; end = Bytes.indexOf('\n', from)) {
    QByteArray line = Bytes.mid(from, end - from);
    if (line.endsWith('\r')) line.chop(1);
    lines << line;
    from = end + 1;
  }
  return lines;
}

QByteArray ReadAll(const QString& File) {
  const QString refused = NotRegularReason(File);
  if (!refused.isEmpty()) ThrowFileStepError(QStringLiteral("Dosya okunamadı"), File, refused);
  QFile file(File);
  if (!file.open(QIODevice::ReadOnly)) ThrowReadError(file);
  QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) ThrowReadError(file);
  return bytes;
}

// What a walk put into Target after its start; none when the file is
// shorter than that (emptied or cut by its reader since).
bool ReadSince(const QString& File, qint64 Start, TLines& Lines) {
  const QFileInfo info(File);
  // A file that is missing or shorter than Start returns false, and Lines is left untouched.
  if (!info.exists() || info.size() < Start) return false;
  QFile file(File);
  if (!file.open(QIODevice::ReadOnly) || !file.seek(Start)) ThrowReadError(file);
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) ThrowReadError(file);
  Lines = SplitLines(bytes);
  return true;
}

bool StartsWith(const TLines& Lines, const TLines& Prefix) {
  if (Prefix.size() > Lines.size()) return false;
  for (qsizetype i = 0; i < Prefix.size(); ++i)
    if (Lines[i] != Prefix[i]) return false;
  return true;
}

}  // namespace

TWalkNote::TWalkNote(const QString& AppPath, const QString& Terminal)
    : appPath_(AppPath), terminal_(Terminal) {
  // The address may hold characters no file name can.
  const QByteArray hash =
      QCryptographicHash::hash(Terminal.toUtf8(), QCryptographicHash::Sha1).toHex().left(20);
  file_ =
      NoteFolder(AppPath) + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".txt");
}

TLines TWalkNote::Written() const {
  TLines all;
  for (const TLines& s : segments_) all += s;
  return all;
}

void TWalkNote::ReadFile() {
  anchor_.clear();
  begin_.clear();
  segments_.clear();
  targets_.clear();
  if (!QFileInfo::exists(file_)) return;
  const TLines lines = SplitLines(ReadAll(file_));
  // A note in no form of ours (cut, edited) tells nothing: the walk goes on
  // as if none were there.
  if (lines.value(0) != kHeader) return;
  // Reading starts at the third line, which skips the header and the terminal line.
  for (qsizetype i = 2; i < lines.size(); ++i) {
    const QByteArray& l = lines[i];
    // A note written with no anchor holds the bare line "son", so mid(4) yields an empty anchor.
    if (l.startsWith("son")) {
      anchor_ = l.mid(4);
    } else if (l.startsWith("bas ")) {
      begin_ = l.mid(4);
    } else if (l.startsWith("hedef ")) {
      const qsizetype blank = l.indexOf(' ', 6);
      if (blank < 0) continue;
      // The stored path is relative and is joined back to appPath_. A start that fails to parse
      // becomes 0.
      targets_ << TWalkTarget{appPath_ + QString::fromUtf8(l.mid(blank + 1)),
                              l.mid(6, blank - 6).toLongLong()};
    } else if (l.startsWith("parca ")) {
      // The count is clamped to the lines that remain, so a cut note cannot read past its end:
      // "parca 5" with 3 lines after it takes 3.
      const qsizetype n = qBound<qsizetype>(0, l.mid(6).toLongLong(), lines.size() - i - 1);
      segments_ << lines.mid(i + 1, n);
      i += n;
    }
  }
}

void TWalkNote::Read() {
  ReadFile();
  if (!targets_.isEmpty()) Seal();
}

void TWalkNote::Write() {
  // Lines end in CR LF, and SplitLines strips the CR again on reading.
  QByteArray text = kHeader + "\r\nterminal " + terminal_.toUtf8() + "\r\nson";
  if (!anchor_.isEmpty()) text += ' ' + anchor_;
  text += "\r\n";
  if (!begin_.isEmpty()) text += "bas " + begin_ + "\r\n";
  for (const TWalkTarget& t : targets_) {
    // Relative to the program folder, which may be moved whole.
    const QString relative = t.File.startsWith(appPath_) ? t.File.mid(appPath_.size()) : t.File;
    text += "hedef " + QByteArray::number(t.Start) + ' ' + relative.toUtf8() + "\r\n";
  }
  for (const TLines& s : segments_) {
    text += "parca " + QByteArray::number(s.size()) + "\r\n";
    for (const QByteArray& l : s) text += l + "\r\n";
  }
  const QString folder = NoteFolder(appPath_);
  if (!QFileInfo(folder).isDir()) {
    if (!QDir().mkpath(folder))
      ThrowFileStepError(NoteStepText(), folder, QStringLiteral("klasör oluşturulamadı"));
    // The parent folder is synced as well, so the new SonKayit entry is durable before the note
    // relies on it.
    SyncFolder(appPath_);
  }
  QSaveFile out(file_);
  // QSaveFile writes beside the note and replaces it on commit, so a reader never sees half a
  // note.
  if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size() || !out.commit())
    ThrowFileStepError(NoteStepText(), file_, out.errorString());
  SyncFolder(folder);
}

void TWalkNote::Begin(const QList<TWalkTarget>& Targets) {
  targets_ = Targets;
  Write();
}

void TWalkNote::Cancel() {
  targets_.clear();
  Write();
}

void TWalkNote::Began(const QByteArray& First) {
  begin_ = First;
  Write();
}

void TWalkNote::End(const QByteArray& Last) {
  if (!Last.isEmpty()) anchor_ = Last;
  // Once an anchor exists it tells where the next walk begins, so the noted first record is no
  // longer needed.
  if (!anchor_.isEmpty()) begin_.clear();
  segments_.clear();
  targets_.clear();
  Write();
}

void TWalkNote::Seal() {
  if (targets_.isEmpty()) return;
  // Each file holds a beginning of the walk's lines: the kill or the error
  // may have come between the files of one line.
  QList<TLines> since(targets_.size());
  QList<bool> readable(targets_.size());
  TLines longest;
  for (qsizetype i = 0; i < targets_.size(); ++i) {
    readable[i] = ReadSince(targets_[i].File, targets_[i].Start, since[i]);
    if (readable[i] && since[i].size() > longest.size()) longest = since[i];
  }
  for (qsizetype i = 0; i < targets_.size(); ++i) {
    if (!readable[i] || since[i].size() == longest.size() || !StartsWith(longest, since[i]))
      continue;
    QByteArray rest;
    for (qsizetype k = since[i].size(); k < longest.size(); ++k) rest += longest[k] + "\r\n";
    TAppendFile file(targets_[i].File);
    file.WriteThrough(rest);
    file.Sync();
  }
  // The segment is kept before the targets are cleared, so the written note records the walk's
  // lines and is no longer open.
  segments_ << longest;
  targets_.clear();
  Write();
}

void SealOpenWalkNotes(const QString& AppPath) {
  const QDir folder(NoteFolder(AppPath));
  if (!folder.exists()) return;
  for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files)) {
    QFile file(folder.filePath(name));
    if (!NotRegularReason(file.fileName()).isEmpty() || !file.open(QIODevice::ReadOnly)) continue;
    const QByteArray head = file.read(4096);
    const qsizetype at = head.indexOf("\r\nterminal ");
    const qsizetype end = head.indexOf("\r\n", at + 2);
    // Only an open note names the files of its walk, right after its head.
    if (!head.startsWith(kHeader) || at < 0 || end < 0 || !head.contains("\r\nhedef ")) continue;
    file.close();
    // The value 11 is the length of "\r\nterminal ", and the name runs up to the next CR LF.
    const QString terminal = QString::fromUtf8(head.mid(at + 11, end - at - 11));
    TWalkNote note(AppPath, terminal);
    // A note is sealed only when its file name matches the hash of the terminal it names; any
    // other file in the folder is left alone.
    if (note.FileName() != file.fileName()) continue;
    note.Read();  // seals an open one
  }
}
