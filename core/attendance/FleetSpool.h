// The spool of a parallel batch. The attendance files hold each terminal's
// lines together, terminals in list order, however many terminals run at
// once. The first terminal whose turn has come writes into the files
// themselves; every other one keeps its lines in a file of its own in the
// program folder's "aktarim" folder, one line reaching the system before
// the next record is asked, as in the files. When a terminal has ended and
// every terminal before it has its lines in the files, its own go in after
// them and its file goes.
//
// A spool file is named "<list index>_<MMyyyy>_<1|2>.txt": the terminal's
// place in the list, the month whose backup file takes its lines, and
// whether veri2.txt takes them too. Before its lines go in, the files'
// lengths are noted in "<the same name>.birlesme", so a merge cut short by a
// killed program is finished, not done twice, by the next one that takes the
// download lock (FinishLeftSpools): spool files left behind go in by their
// list index, the lines a merge had put in already are not written again
// (attendance/SpoolMerge.h). Anything in "aktarim" that is no regular file
// is refused by its name, unopened.
#pragma once
#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <vector>

class TFleetSpools {
 public:
  // Count: the number of terminals of the batch, in list order.
  TFleetSpools(const QString& AppPath, bool SecondDataFile, const QDate& Today, int Count);

  // Whether terminal Index writes into the attendance files themselves:
  // every terminal before it has its lines there already.
  bool Direct(int Index) const { return Index == merged_; }
  // The file terminal Index writes into when it is not Direct.
  QString FileOf(int Index) const;
  // Terminal Index has ended: its lines, and those of each ended terminal
  // after it up to the first one that has not, go into the attendance
  // files. Throws EInOutError; what could not go in waits in its file for
  // the next run.
  void Ended(int Index);
  // The batch is over: the terminals that never started are passed over
  // and every ended terminal's lines go in. Throws as Ended.
  void Finish();
  // What the merges since the last call set aside, for the operator; said
  // once.
  QStringList TakeTold();

 private:
  void MergeReady();
  QString SpoolOf(int Index) const;  // FileOf without making the folder
  QString appPath_;
  bool second_;
  QDate today_;
  std::vector<char> ended_;
  int merged_ = 0;  // the terminals before this one have their lines in the files
  QStringList told_;
};

// What FinishLeftSpools did.
struct TLeftSpools {
  int Terminals = 0;  // spool files whose lines went in
  // Lines added to each attendance file (its name in the program folder),
  // in the order first met: a merge found half done adds to some files
  // more than to others.
  QList<QPair<QString, qint64>> Added;
  qint64 Lines = 0;  // the most lines added to any one file
  QStringList Told;  // lines set aside, and where
};

// Finishes what a batch that was killed left in "aktarim" in AppPath: every
// spool file goes into the attendance files in list order, each merge
// begun before completed without doubling a line. Call with the download
// lock held, before anything else writes the files. Throws EInOutError, also
// for anything in "aktarim" that is no regular file (before any is opened)
// and for a merged spool file or merge note that cannot be removed.
TLeftSpools FinishLeftSpools(const QString& AppPath);
// What the operator is told of it, once (one or more lines); empty when
// nothing was left.
QString LeftSpoolsText(const TLeftSpools& Left);
