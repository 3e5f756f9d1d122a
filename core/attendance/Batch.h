// The batch download: every terminal of the list is connected with its
// row's parameters, its new attendance records are appended to the usual
// files (each line with that terminal's machine number) and it is
// disconnected. Up to N terminals run at once (session/Fleet.h); the files
// get exactly the lines one terminal after another would give them, each
// terminal's together, terminals in list order (attendance/FleetSpool.h).
// A terminal that cannot be reached does not stop the batch. The window and
// the command line show what it reports.
#pragma once
#include <QDate>
#include <QList>
#include <QString>

#include "attendance/Download.h"
#include "sdk/FKDefine.h"
#include "session/Fleet.h"

// Counts of records are 64-bit: many terminals (and retries) of walks bounded
// at kMaxWalkRecords each could pass the largest int.
struct TBatchItem {
  bool Ok = false;
  qint64 Records = 0;
  QString ErrorText;  // the SDK's text (or the row's error) when not Ok
  // Said once when the terminal was found left disabled by an earlier run
  // and enabled at the connect (LeftDisabledText).
  QString Note;
  // A walk began on the terminal, so records may have reached the files.
  bool Walked = false;
  // The last try could not connect (the front end may say where the
  // vendor's library goes).
  bool ConnectFailed = false;
  // The batch's stop (TBatchRequest::Stop) left it unfinished: its walk
  // ended after the record in hand, or it was not tried (again).
  bool Stopped = false;
};

struct TBatchTotals {
  int Terminals = 0;  // terminals tried
  int Failed = 0;
  qint64 Records = 0;
  bool Cancelled = false;  // terminals were left unstarted
  // The batch's stop ended it early: terminals left unstarted or unfinished.
  bool Stopped = false;
  int Unstarted = 0;  // terminals of the list never started
};

// Everything is told on the caller's thread. Step (from TFleetReport)
// follows each terminal while it runs; Cancelled and Idle are asked while
// waiting for the lock too.
class TBatchReport : public TFleetReport {
 public:
  // Another download holds the lock; the batch waits for it.
  virtual void Waiting() = 0;
  bool Cancelled() override = 0;
  // What a killed batch had left is now in the files (LeftSpoolsText);
  // told once, before any terminal. Lines a merge set aside are told here
  // too, when it happens.
  virtual void Recovered(const QString& /*Text*/) {}
  // The terminal at Index of the list has ended, in the order they end.
  virtual void Done(int Index, const TBatchTerminal& Terminal, const TBatchItem& Item) = 0;
  virtual void Finished(const TBatchTotals& Totals) = 0;
};

struct TBatchRequest {
  QString AppPath;
  bool SecondDataFile = false;
  QDate Today;
  int Retries = 0;   // further tries of a terminal that could not be reached or broke off
  int Parallel = 1;  // terminals at once (with bindings from a factory)
  // Set from any thread: the walks in flight end after the record in hand
  // (TDownloadRequest::Stop) and are not tried again; the caller's report
  // cancels the rest (TFleetReport::Cancelled).
  const std::atomic<bool>* Stop = nullptr;
};

// Runs the batch on Sdk, which must hold no connection, and on up to
// Request.Parallel - 1 further bindings from More. The download lock is held
// once for the whole batch; with it, what a killed batch left is finished
// first (FinishLeftSpools). An attendance file error ends the batch: no
// further terminal starts, those in flight end their walks, and the error is
// thrown (EInOutError), since every later terminal would meet it too; a file
// that is there and no regular file is thrown before the lock is waited
// for, and one that does not open for appending (held by another program,
// read-only) once the lock is held, before any terminal. Every terminal that
// ended still gets its Done and the totals are Finished before the error
// goes out; after a merge that failed, the later terminals' lines wait in
// their spool files for the next run. A terminal whose disable cannot be
// noted in DevreDisi is not disabled and fails on its own line; the batch
// goes on. Cancelling starts no further terminal; those in flight end their
// walks and enable their terminals.
TBatchTotals DownloadAll(TFKAttendObject& Sdk, const TSdkFactory& More,
                         const QList<TBatchTerminal>& Terminals, const TBatchRequest& Request,
                         TBatchReport& Report);
// One terminal at a time, on Sdk alone.
inline TBatchTotals DownloadAll(TFKAttendObject& Sdk, const QList<TBatchTerminal>& Terminals,
                                const TBatchRequest& Request, TBatchReport& Report) {
  return DownloadAll(Sdk, {}, Terminals, Request, Report);
}

// The per-terminal text lines the window and the command line show.
QString BatchItemLine(const TBatchTerminal& Terminal, const TBatchItem& Item);
QString BatchTotalsLine(const TBatchTotals& Totals);
// The text shown when a download waits for another one.
QString DownloadWaitingText();
