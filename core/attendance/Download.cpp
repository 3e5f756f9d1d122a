#include "attendance/Download.h"

#include <QElapsedTimer>
#include <optional>

#include "attendance/AttendanceFiles.h"
#include "attendance/AttendanceLine.h"
#include "attendance/WalkNote.h"
#include "common/Dialogs.h"
#include "sdk/FKDefine.h"
#include "session/DisabledTerminals.h"

namespace {

// Pending messages run this often while records come in: often enough for a
// window that repaints and answers at once, far less often than records
// arrive (a pump per record would cost as much as the record itself).
constexpr qint64 kPumpEveryMs = 10;

// Where the walk's lines go: shown to the front end, then into the files,
// through the filter that skips what a broken walk of the terminal wrote
// already.
class TWalkWriter {
 public:
  TWalkWriter(TAttendanceFiles& Files, TDownloadReport& Report) : files_(Files), report_(Report) {}
  void Resume(TLines Written) { filter_.emplace(std::move(Written)); }
  void Take(const QByteArray& Line) {
    if (!filter_) return Put(Line);
    for (const QByteArray& l : filter_->Take(Line)) Put(l);
  }
  // The walk has ended: what the filter held goes too.
  void Finish() {
    if (filter_)
      for (const QByteArray& l : filter_->Finish()) Put(l);
  }
  void Put(const QByteArray& Line) {
    report_.Line(Line);
    buffer_ = Line;
    buffer_.append("\r\n");
    files_.Write(buffer_);
    ++written_;
    report_.Counted(written_);
  }
  int Written() const { return written_; }
  bool Resuming() const { return filter_.has_value(); }
  int Repeated() const { return filter_ ? filter_->Repeated() : 0; }

 private:
  TAttendanceFiles& files_;
  TDownloadReport& report_;
  std::optional<TResumeFilter> filter_;
  QByteArray buffer_;
  int written_ = 0;
};

QString GapFilledText(qsizetype Count) {
  return QStringLiteral(
             "Yarıda kalan önceki aktarımdan cihazın yeniden vermediği %1 kayıt, cihazdaki tüm "
             "kayıtlar okunarak dosyalara eklendi.")
      .arg(Count);
}

QString GapUncheckedText() {
  return QStringLiteral(
      "Önceki aktarım yarıda kalmıştı; cihaz o aktarımın kayıtlarını yeniden vermediği için eksik "
      "kayıt olup olmadığı denetlenemedi. Eksik kayıt varsa \"Tüm Verileri Al\" ile alınabilir.");
}

QString GapDeferredText(const QString& Reason) {
  return QStringLiteral(
             "Önceki aktarım yarıda kalmıştı; cihazdaki tüm kayıtlar okunamadı (%1), eksik kayıt "
             "denetimi bir sonraki aktarımda yeniden denenecek.")
      .arg(Reason);
}

// A walk that followed a broken one and repeated none of it: the terminal
// may have counted the rest of that walk's load as delivered when it was
// loaded. Every record it holds is read (read mark 0), in the same bracket,
// and those no walk wrote are written. Fresh: the records this walk wrote.
// Last becomes the newest record the terminal holds. Returns false when that
// read broke off: this walk's own records are written, the check waits for
// the terminal's next walk (Outcome.ResumeText says so).
bool FillGap(TFKAttendObject& Sdk, const TDownloadRequest& Request, const TWalkNote& Note,
             int Fresh, TWalkWriter& Writer, TDownloadOutcome& Outcome, QByteArray& Last) {
  if (!Sdk.FK_LoadGeneralLogData(0)) {
    Outcome.ResumeText = GapUncheckedText();
    return true;
  }
  TLines all;
  TAttendanceRecord r;
  QByteArray line;
  const int bound = qBound(1, Request.MaxRecords, kMaxWalkRecords);
  bool stopped = false;
  while (all.size() < bound) {
    if (Request.Stop && Request.Stop->load(std::memory_order_relaxed)) {
      stopped = true;
      break;
    }
    if (!Sdk.FK_GetGeneralLogData_1(r.EnrollNumber, r.VerifyMode, r.InOutMode, r.Year, r.Month,
                                    r.Day, r.Hour, r.Minute, r.Second))
      break;
    BuildAttendanceLine(line, r, Request.MachineNumber);
    all << line;
  }
  const int ended = stopped || all.size() == bound ? FKResult::Success
                                                   : Sdk.ResultOf(FKSlot::FK_GetGeneralLogData_1);
  if (ended != FKResult::EndOfData && !(all.isEmpty() && ended == FKResult::NoData)) {
    Outcome.ResumeText = GapDeferredText(stopped               ? WalkStoppedText()
                                         : all.size() == bound ? WalkBoundText(bound)
                                                               : ResultText(ended));
    return false;
  }
  if (!all.isEmpty()) Last = all.last();
  const TGap gap = FindGap(all, Fresh, Note.Anchor(), Note.Beginning(), Note.Segments());
  if (!gap.Located) {
    Outcome.ResumeText = GapUncheckedText();
    return true;
  }
  for (const QByteArray& l : gap.Missing) Writer.Put(l);
  if (!gap.Missing.isEmpty()) Outcome.ResumeText = GapFilledText(gap.Missing.size());
  return true;
}

// The walk up to the closed files: opens them, disables the terminal in the
// caller's bracket, reads every record into them and fills Outcome. Returns
// what the operator is to be told (Messages) once the files are closed; the
// caller tells it and ends the bracket. The terminal's walk note (what its
// earlier walks left) is kept on every path: a walk that breaks, here or by
// a kill, is resumed by the next one without writing a record twice.
std::optional<TDownloadEnd> WalkIntoFiles(TFKAttendObject& Sdk, TTerminalBracket& Terminal,
                                          const TDownloadRequest& Request, TDownloadReport& Report,
                                          bool Messages, TDownloadOutcome& Outcome) {
  // The files are opened before the terminal is disabled: a file that cannot
  // be opened stops the download before the terminal is touched.
  TAttendanceFiles files =
      Request.SpoolFile.isEmpty()
          ? TAttendanceFiles(Request.AppPath, Request.SecondDataFile, Request.Today)
          : TAttendanceFiles(Request.SpoolFile);
  TWalkNote note(Request.AppPath, TDisabledTerminals::TerminalAddress(Sdk.ConnectedInfo()));
  note.Read();

  bool disabled = false;
  try {
    disabled = Terminal.Disable();
  } catch (const EDisabledNoteError& e) {
    // No disable was sent: for a quiet caller this terminal's walk did not
    // happen, as when the terminal refuses the disable; the files are fine.
    if (Messages) throw;
    Outcome.Result = FKResult::NoSupport;
    Outcome.ErrorText = e.Text();
    return {};
  }
  if (!disabled) {
    Outcome.Result = Sdk.ResultOf(FKSlot::FK_EnableDevice);
    Outcome.ErrorText = ResultText(Outcome.Result);
    return {};
  }
  QList<TWalkTarget> targets;
  for (const TAppendFile* f : files.Files()) targets << TWalkTarget{f->FileName(), f->Start()};
  note.Begin(targets);
  if (!Sdk.FK_LoadGeneralLogData(Request.ReadMark)) {
    Outcome.Result = Sdk.ResultOf(FKSlot::FK_LoadGeneralLogData);
    Outcome.ErrorText = ResultText(Outcome.Result);
    note.Cancel();
    return TDownloadEnd::NothingToLoad;
  }
  TWalkWriter writer(files, Report);
  // Every record the operator asks for again is written again.
  if (note.Broken() && Request.ReadMark == 1) writer.Resume(note.Written());

  Report.Started(kDownloadProgressMaximum);
  Report.Idle();
  QElapsedTimer sincePump;
  sincePump.start();

  // The bound keeps the count far below the largest int.
  const int bound = qBound(1, Request.MaxRecords, kMaxWalkRecords);
  int count = 0;
  int position = 0;
  TAttendanceRecord r;
  QByteArray line;
  bool normalEnd = false;
  bool gapChecked = true;  // false: the check for a load's missing rest waits
  QByteArray last;         // the newest record handed out
  try {
    // Each line reaches the system before the next call: that call may make
    // the terminal count the record as delivered.
    while (count < bound) {
      // Not in the middle of what a host has already read ahead: the
      // terminal may count that as delivered.
      if (Request.Stop && Request.Stop->load(std::memory_order_relaxed) && !Sdk.HoldsWalkAhead()) {
        Outcome.Stopped = true;
        break;
      }
      if (!Sdk.FK_GetGeneralLogData_1(r.EnrollNumber, r.VerifyMode, r.InOutMode, r.Year, r.Month,
                                      r.Day, r.Hour, r.Minute, r.Second))
        break;
      BuildAttendanceLine(line, r, Request.MachineNumber);
      if (count == 0 && note.NeedsBeginning()) note.Began(line);
      writer.Take(line);
      ++count;
      Outcome.Records = writer.Written();
      if (sincePump.elapsed() >= kPumpEveryMs) {
        Report.Idle();
        sincePump.restart();
      }
      // The bar advances by the count plus one and starts again at 0 once it
      // reaches its end.
      position += count + 1;
      if (position >= kDownloadProgressMaximum) position = 0;
      Report.Progress(position);
    }

    // Only the end of the records ends the walk normally (and an empty walk
    // reported as having no records). Any other result is a broken walk: the
    // operator must not be told that everything was saved. A terminal that
    // is still handing out records at the bound never ends its walk: what it
    // gave is kept, the rest stays on it.
    const int ended = count == bound || Outcome.Stopped
                          ? FKResult::Success
                          : Sdk.ResultOf(FKSlot::FK_GetGeneralLogData_1);
    normalEnd = ended == FKResult::EndOfData || (count == 0 && ended == FKResult::NoData);
    if (count > 0) last = line;
    if (normalEnd) {
      writer.Finish();
      // Also a terminal that hands out again what it was not asked past
      // may miss records here: a power cut can take lines off the disk
      // that it counted delivered.
      if (writer.Resuming() && writer.Repeated() == 0)
        gapChecked = FillGap(Sdk, Request, note, writer.Written(), writer, Outcome, last);
    } else {
      Outcome.Result = ended;
      Outcome.ErrorText = Outcome.Stopped  ? WalkStoppedText()
                          : count == bound ? WalkBoundText(bound)
                                           : ResultText(ended);
    }
    Outcome.Records = writer.Written();
  } catch (const EInOutError&) {
    // The files were cut back to whole lines; what reached them is noted
    // now, or by the next run that takes the download lock.
    try {
      note.Seal();
    } catch (const EInOutError&) {
    }
    throw;
  }
  Report.Ended(writer.Written());

  if (!normalEnd) {
    files.Sync();  // the lines read so far stay written, or their error shows
    note.Seal();
    // The operator must know what was kept, not only why the walk broke.
    if (Messages)
      throw ETerminalError(WithFullStop(Outcome.ErrorText) + QLatin1Char('\n') +
                           WrittenRecordsText(writer.Written()));
    return {};
  }
  if (!Outcome.ResumeText.isEmpty()) Report.Resumed(Outcome.ResumeText);

  // The message promises that the lines are saved: they are on disk first;
  // then the note may say the walk ended well (or keep what the broken
  // walks wrote, with this one's, for the check that waits).
  if (writer.Written() > 0) files.Sync();
  if (gapChecked)
    note.End(last);
  else
    note.Seal();
  Outcome.Result = FKResult::Success;
  Outcome.ErrorText.clear();
  if (writer.Written() == 0) {
    Outcome.Complete = true;
    return TDownloadEnd::NoRecords;
  }
  Report.Progress(kDownloadProgressMaximum);
  Outcome.Complete = files.Lines() == writer.Written();

  // Emptying the log is the one step that can lose records, so it runs only
  // when every record read is on disk, and before the terminal is enabled
  // again: nothing can be recorded on it between the walk and the clear.
  if (Request.ClearLog && Outcome.Complete) {
    Outcome.ClearTried = true;
    Outcome.Cleared = Sdk.FK_EmptyGeneralLogData();
    Outcome.Result = Sdk.ResultOf(FKSlot::FK_EmptyGeneralLogData);
  }
  return TDownloadEnd::Saved;
}

// Adds the failed enable to an error on its way out, keeping its class.
template <class E>
[[noreturn]] void Rethrow(const E& Error, const QString& NotEnabled) {
  if (NotEnabled.isEmpty()) throw;
  throw E(Error.Text() + QLatin1Char('\n') + NotEnabled);
}

// The walk shared by the operator's download (Messages: the closing message
// told to Report, a broken walk thrown) and the quiet callers, which read the
// outcome. The closing message comes after the files are closed, so nothing
// that waits for the files (another download, a conversion) waits for the
// operator's OK; and before the enable, in the order the operator knows.
// The terminal gets its enable on every path, even when the files could not
// be opened and it was never disabled; it comes after the files are closed,
// and over a new connection when the walk lost its own. The errors the
// operator is shown carry a failed enable with them.
TDownloadOutcome Walk(TFKAttendObject& Sdk, const TDownloadRequest& Request,
                      TDownloadReport& Report, bool Messages) {
  TDownloadOutcome outcome;
  TTerminalBracket terminal(Sdk, TTerminalBracket::TEnableWhen::EveryPath);
  try {
    const std::optional<TDownloadEnd> end =
        WalkIntoFiles(Sdk, terminal, Request, Report, Messages, outcome);
    Report.FilesClosed();
    if (Messages && end) Report.Closing(*end);
  } catch (const EInOutError& e) {
    Rethrow(e, terminal.Enable());
  } catch (const ETerminalError& e) {
    Rethrow(e, terminal.Enable());
  }
  outcome.NotEnabledText = terminal.Enable();
  if (Messages && !outcome.NotEnabledText.isEmpty()) Report.NotEnabledAgain(outcome.NotEnabledText);
  return outcome;
}

}  // namespace

QString WalkBoundText(int Bound) {
  return QStringLiteral(
             "Cihaz kayıt aktarımını bitirmiyor: %1 kayıttan sonra aktarım "
             "durduruldu. Alınan kayıtlar dosyalarda duruyor....")
      .arg(Bound);
}

QString WalkStoppedText() {
  return QStringLiteral(
      "Aktarım durduruldu; kalan kayıtlar cihazda duruyor, bir sonraki aktarımda alınacak....");
}

QString WrittenRecordsText(qint64 Count) {
  return QStringLiteral("%1 kayıt dosyalara yazıldı.").arg(Count);
}

int DownloadAttendance(TFKAttendObject& Sdk, const TDownloadRequest& Request,
                       TDownloadReport& Report) {
  TDownloadRequest request = Request;
  request.ClearLog = false;  // the operator's download never deletes
  return Walk(Sdk, request, Report, true).Records;
}

TDownloadOutcome WalkAttendance(TFKAttendObject& Sdk, const TDownloadRequest& Request,
                                TDownloadReport& Report) {
  return Walk(Sdk, Request, Report, false);
}
