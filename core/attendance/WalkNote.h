// What each terminal's walks left for its next walk: one small file per
// terminal in the program folder's "SonKayit" folder, each change synced
// and whole (written beside it, then put in its place).
//
// While a walk runs, its note names the files its lines go to and their
// lengths when it began ("open"). A walk that ends well closes it with its
// last record (the anchor: where the terminal's next walk begins). A walk
// that breaks leaves it open; it is sealed (the lines the walk wrote are
// read back from its files and kept in the note) by this process at once,
// or, after a kill, by the next one that takes the download lock, before
// anything else writes the files. The terminal's next walk then skips what
// is already written (attendance/WalkResume.h).
#pragma once
#include <QByteArray>
#include <QList>
#include <QString>

#include "attendance/WalkResume.h"

// A file a walk writes, and its length when the walk began.
struct TWalkTarget {
  QString File;
  qint64 Start = 0;
};

class TWalkNote {
 public:
  // Terminal: the text that tells the terminal apart
  // (TDisabledTerminals::TerminalAddress).
  TWalkNote(const QString& AppPath, const QString& Terminal);

  // Reads the note, when there is one. An open one belongs to a walk of
  // this process that broke: it is sealed first. Throws EInOutError.
  void Read();
  // The last record of the last walk that ended well (empty when none).
  const QByteArray& Anchor() const { return anchor_; }
  // Without an anchor: the first record the first broken walk was handed.
  const QByteArray& Beginning() const { return begin_; }
  // What each broken walk since wrote; not empty once a walk broke.
  const QList<TLines>& Segments() const { return segments_; }
  bool Broken() const { return !segments_.isEmpty(); }
  // The segments one after the other.
  TLines Written() const;

  // A walk begins, before its load (a terminal may count the load as
  // delivered): its lines go to Targets. Synced before it returns.
  void Begin(const QList<TWalkTarget>& Targets);
  // The walk got nothing to walk (its load failed): as if never begun.
  void Cancel();
  // Whether the walk must note its first record (Began) before it writes
  // it: no earlier walk tells where this one begins.
  bool NeedsBeginning() const { return anchor_.isEmpty() && begin_.isEmpty(); }
  void Began(const QByteArray& First);
  // The walk ended well with Last its last record (empty: it handed out
  // none, and the anchor stays): the broken walks are settled.
  void End(const QByteArray& Last);
  // The walk begun broke: the lines it wrote become a segment. A file that
  // took fewer of them than another is given the rest, so each holds every
  // line the walk read once. Throws EInOutError (the note stays open).
  void Seal();

  QString FileName() const { return file_; }

 private:
  void Write();
  void ReadFile();

  QString appPath_;
  QString terminal_;
  QString file_;
  QByteArray anchor_;
  QByteArray begin_;
  QList<TLines> segments_;
  QList<TWalkTarget> targets_;  // of the walk in progress (an open note)
};

// Seals every open note in AppPath: walks a killed program left. Call with
// the download lock held, before anything else writes the files. Throws
// EInOutError.
void SealOpenWalkNotes(const QString& AppPath);
