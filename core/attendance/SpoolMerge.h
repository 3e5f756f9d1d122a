// The merge of one spool file of a parallel batch into the attendance files
// (attendance/FleetSpool.h says when): its merge note, how a merge that a
// killed program began is finished without writing a line twice, and what
// is set aside.
//
// A merge writes veri.txt and veri2.txt before the month's backup file,
// which no reader empties: what the backup file holds of a merge shows that
// the others had it whole, even once their readers have emptied them. Where
// a file can no longer tell what it had (emptied in the middle of a merge,
// or a damaged note and nothing of the spool at the file's end), its lines
// are not written into it again but set aside beside the spool file and
// told, as are lines of a spool file that are no attendance lines.
#pragma once
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Added to a spool file's name: the note of the files' lengths where its
// merge began.
extern const QString kMergeNote;

// What a spool file's name says; false for a name no batch makes.
bool ReadSpoolName(const QString& Name, QDate& Month, bool& SecondDataFile);

// Removes File; one that stays throws EInOutError "What: File (the reason
// the removal failed)".
void RemoveSpoolFile(const QString& File, const QString& What);

// What one merge did.
struct TSpoolMerge {
  QStringList Files;    // the attendance files it went to
  QList<qint64> Added;  // the lines it added to each
  QStringList Told;     // what it set aside, for the operator
};

// Puts the lines of the spool file Spool, in AppPath's "aktarim", into the
// attendance files they belong to, and removes it. Its merge note is written
// (synced) before the first byte goes in and removed last; a note already
// there is a merge a killed program began, finished here. A spool file or
// note that is no regular file is refused unopened. Throws EInOutError.
TSpoolMerge MergeSpool(const QString& AppPath, const QString& Spool);
