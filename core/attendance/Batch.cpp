#include "attendance/Batch.h"

#include <QStringList>

#include <exception>
#include <vector>

#include "attendance/AttendanceFiles.h"
#include "attendance/DownloadLock.h"
#include "attendance/FleetSpool.h"
#include "common/Cleanup.h"

namespace {

bool StopAsked(const TBatchRequest& Request) {
  return Request.Stop && Request.Stop->load();
}

// The caller's report to the fleet, cancelled by the stop too: a stopped
// batch starts no further terminal whatever its front end answers.
class TStoppingFleet final : public TFleetReport {
 public:
  TStoppingFleet(TBatchReport& Report, const TBatchRequest& Request)
      : report_(Report), request_(Request) {}
  bool Cancelled() override { return report_.Cancelled() || StopAsked(request_); }
  void Idle() override { report_.Idle(); }
  void Step(int Index, TTerminalStep Step, qint64 Records) override {
    report_.Step(Index, Step, Records);
  }

 private:
  TBatchReport& report_;
  const TBatchRequest& request_;
};

// A terminal's walk in the batch shows nothing of its own: it tells the
// fleet how far it is. Before: what earlier tries of the terminal delivered.
class TStepsWalk final : public TSilentDownloadReport {
 public:
  TStepsWalk(TFleetSteps& Steps, qint64 Before) : steps_(Steps), before_(Before) {}
  void Started(int) override { walked_ = true; }
  void Counted(int Count) override { steps_.Count(before_ + Count); }
  bool Walked() const { return walked_; }

 private:
  TFleetSteps& steps_;
  qint64 before_;
  bool walked_ = false;
};

// One try of one terminal: connect, walk, disconnect. Spool: where its lines
// go, empty for the attendance files themselves.
TBatchItem DownloadOne(TFKAttendObject& Sdk, const TBatchTerminal& Terminal,
                       const TBatchRequest& Request, const QString& Spool, TFleetSteps& Steps,
                       qint64 Before) {
  TBatchItem item;
  Steps.Set(TTerminalStep::Connecting);
  if (!Sdk.Connect(Terminal.Info)) {
    item.ErrorText = Sdk.LastErrorText();
    item.ConnectFailed = true;
    return item;
  }
  TScopeExit disconnect([&Sdk] { Sdk.Disconnect(); });
  // A terminal that stays disabled after the enable at the connect is not
  // walked: it fails, and the next try (or run) enables it first again.
  if (Sdk.LeftDisabledAtConnect() == TFKAttendObject::TLeftDisabled::NotEnabled) {
    item.ErrorText = LeftDisabledText(Sdk);
    return item;
  }
  item.Note = LeftDisabledText(Sdk);
  TDownloadRequest download;
  download.AppPath = Request.AppPath;
  download.MachineNumber = Terminal.MachineNumber;
  download.SecondDataFile = Request.SecondDataFile;
  download.Today = Request.Today;
  download.SpoolFile = Spool;
  download.Stop = Request.Stop;
  TStepsWalk walk(Steps, Before);
  Steps.Set(TTerminalStep::Walking);
  const TDownloadOutcome outcome = WalkAttendance(Sdk, download, walk);
  item.Walked = walk.Walked();
  item.Records = outcome.Records;
  // A terminal left disabled is a failure too: its keypad and reader are
  // locked until someone enables it.
  item.Ok = outcome.Complete && outcome.NotEnabledText.isEmpty();
  QStringList problems;
  if (!outcome.Complete) problems << outcome.ErrorText;
  if (!outcome.NotEnabledText.isEmpty()) problems << outcome.NotEnabledText;
  item.ErrorText = problems.join(QStringLiteral(" - "));
  if (!outcome.ResumeText.isEmpty())
    item.Note = item.Note.isEmpty() ? outcome.ResumeText
                                    : item.Note + QStringLiteral(" - ") + outcome.ResumeText;
  return item;
}

// Every try of one terminal. A retry after a broken walk goes on where it
// stopped: with read mark 1 the terminal hands out only what did not reach
// us.
TBatchItem ServeOne(TFKAttendObject& Sdk, const TBatchTerminal& Terminal,
                    const TBatchRequest& Request, const QString& Spool, TFleetSteps& Steps) {
  TBatchItem item;
  if (!Terminal.RowError.isEmpty()) {
    item.ErrorText = Terminal.RowError;
  } else {
    for (int attempt = 0; attempt <= Request.Retries; ++attempt) {
      // A stopped batch connects to no terminal, nor again to one whose walk
      // the stop ended (it was enabled, what it gave is on disk).
      if (StopAsked(Request)) {
        if (attempt == 0) item.ErrorText = WalkStoppedText();
        break;
      }
      const qint64 before = item.Records;
      const QString note = item.Note;
      const bool walked = item.Walked;
      item = DownloadOne(Sdk, Terminal, Request, Spool, Steps, before);
      item.Records += before;
      item.Walked = item.Walked || walked;
      if (item.Note.isEmpty()) item.Note = note;
      if (item.Ok) break;
    }
  }
  item.Stopped = !item.Ok && StopAsked(Request);
  Steps.Count(item.Records);
  Steps.Set(item.Ok ? TTerminalStep::Done : TTerminalStep::Failed);
  return item;
}

}  // namespace

TBatchTotals DownloadAll(TFKAttendObject& Sdk, const TSdkFactory& More,
                         const QList<TBatchTerminal>& Terminals, const TBatchRequest& Request,
                         TBatchReport& Report) {
  TBatchTotals totals;
  // Files that can never take a line are told before any wait or terminal.
  TAttendanceFiles::RefuseIfNotRegular(Request.AppPath, Request.SecondDataFile, Request.Today);
  TStoppingFleet fleet(Report, Request);
  TDownloadLock lock(
      Request.AppPath, [&Report] { Report.Waiting(); }, [&fleet] { return fleet.Cancelled(); },
      [&Report] { Report.Idle(); });
  if (!lock.Held()) {
    totals.Cancelled = !Terminals.isEmpty();
    totals.Stopped = totals.Cancelled && StopAsked(Request);
    totals.Unstarted = static_cast<int>(Terminals.size());
    Report.Finished(totals);
    return totals;
  }
  // What a killed run left goes in first, as it is: opening the files below
  // would start a fresh line after a merge's half-written one.
  const QString left = LeftSpoolsText(FinishLeftSpools(Request.AppPath));
  if (!left.isEmpty()) Report.Recovered(left);
  // Every file opens for appending before any terminal is disabled, as a
  // single download does: one held by another program (a reader that shares
  // no writing) or read-only would otherwise stop only the terminal writing
  // it, while the others hand out their records into spools that cannot
  // reach it. Throws the system's reason.
  if (!Terminals.isEmpty()) {
    const TAttendanceFiles opened(Request.AppPath, Request.SecondDataFile, Request.Today);
  }

  const int count = static_cast<int>(Terminals.size());
  TFleetSpools spools(Request.AppPath, Request.SecondDataFile, Request.Today, count);
  // Written by a terminal's worker, read once it has ended.
  std::vector<QString> spoolOf(count);
  std::vector<TBatchItem> items(count);
  TFleetWork work;
  // A terminal whose turn to write has come writes the files themselves, as
  // a batch of one terminal at a time always does.
  work.Starting = [&](int Index) {
    if (!spools.Direct(Index)) spoolOf[Index] = spools.FileOf(Index);
  };
  work.Serve = [&](TFKAttendObject& Binding, int Index, TFleetSteps& Steps) {
    try {
      items[Index] = ServeOne(Binding, Terminals[Index], Request, spoolOf[Index], Steps);
    } catch (const EInOutError& e) {
      // The terminal's own line says why it stopped and what it kept; the
      // error then ends the batch.
      items[Index].ErrorText = e.Text();
      items[Index].Records = Steps.Records();
      items[Index].Walked = true;
      throw;
    }
  };
  // The first file error ends the batch; it goes out once every terminal
  // in flight has its line and the totals are told.
  std::exception_ptr failure;
  const auto tellSetAside = [&] {
    for (const QString& told : spools.TakeTold()) Report.Recovered(told);
  };
  work.Ended = [&](int Index) {
    const TBatchItem& item = items[Index];
    ++totals.Terminals;
    totals.Records += item.Records;
    if (!item.Ok) ++totals.Failed;
    totals.Stopped = totals.Stopped || item.Stopped;
    Report.Done(Index, Terminals[Index], item);
    // After a failed merge the later lines wait in their files for the
    // next run.
    if (failure) return false;
    try {
      spools.Ended(Index);
    } catch (const EInOutError&) {
      failure = std::current_exception();
    }
    tellSetAside();
    return !failure;
  };
  try {
    const bool all = RunFleet(Sdk, More, Request.Parallel, Terminals, work, fleet);
    totals.Cancelled = !all && !failure;
    if (!failure) spools.Finish();
  } catch (const EInOutError&) {
    if (!failure) failure = std::current_exception();
  }
  totals.Unstarted = count - totals.Terminals;
  totals.Stopped = totals.Stopped || (totals.Cancelled && StopAsked(Request));
  tellSetAside();
  Report.Finished(totals);
  if (failure) std::rethrow_exception(failure);
  return totals;
}

QString BatchItemLine(const TBatchTerminal& Terminal, const TBatchItem& Item) {
  QString line;
  if (Item.Ok)
    line = QStringLiteral("%1: %2 kayıt aktarıldı").arg(Terminal.Name).arg(Item.Records);
  else if (Item.Records > 0)
    line = QStringLiteral("%1: HATA - %2 (%3 kayıt aktarıldı)")
               .arg(Terminal.Name, Item.ErrorText)
               .arg(Item.Records);
  else
    line = QStringLiteral("%1: HATA - %2").arg(Terminal.Name, Item.ErrorText);
  if (!Item.Note.isEmpty()) line += QStringLiteral(" - ") + Item.Note;
  return line;
}

QString BatchTotalsLine(const TBatchTotals& Totals) {
  const QString head = Totals.Stopped     ? QStringLiteral("İşlem durduruldu. ")
                       : Totals.Cancelled ? QStringLiteral("İşlem iptal edildi. ")
                                          : QStringLiteral("İşlem tamamlandı. ");
  QString line = head + QStringLiteral("Terminal: %1, Hatalı: %2, Toplam Kayıt: %3")
                            .arg(Totals.Terminals)
                            .arg(Totals.Failed)
                            .arg(Totals.Records);
  // Terminals without a line of their own are not forgotten.
  if (Totals.Unstarted > 0) line += QStringLiteral(", Başlatılmayan: %1").arg(Totals.Unstarted);
  return line;
}

QString DownloadWaitingText() {
  return QStringLiteral("Başka bir veri aktarımı sürüyor, bitmesi bekleniyor....");
}
