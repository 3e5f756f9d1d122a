// A run stopped from outside: on Linux SIGTERM (systemd's stop, a shutdown,
// the end of the session, a unit's time limit), SIGINT (Ctrl+C) and SIGHUP
// (the terminal closed); on Windows the console's Ctrl+C and Ctrl+Break,
// the console window closed, and the user logging off or the computer
// shutting down. None of them ends the program where it stands, which could
// leave a terminal disabled and a record half written: each one asks for a
// stop, which the run serves at its next record boundary (no further
// terminal starts, the walks in flight end after the record in hand, every
// terminal is enabled), and then the program ends by itself. A second
// request only repeats the first, so no impatient second Ctrl+C leaves a
// terminal disabled; a kill -9 still ends it at once, and what that leaves
// disabled is enabled at the next connect.
//
// SIGPIPE and SIGXFSZ are ignored meanwhile: a write to a pipe whose reader
// went (meridox --download-all | head) or beyond the file-size limit
// (ulimit -f) then fails with its error (EPIPE, EFBIG) and is handled as the
// failed write it is.
//
// The flag is process-wide, as signals are. The handlers only store into
// atomics and wake this object's thread (a byte into a pipe, an event); on
// Windows, where the system ends the process as soon as the handler of a
// closed console or an ending session returns, that handler keeps the
// process alive until the run has ended by itself (within the system's
// time limit). StopSignalsPosix.cpp and StopSignalsWin.cpp hold the two
// sides.
#pragma once
#include <QObject>
#include <QString>
#include <atomic>

class TStopSignals : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers until destruction; one object at a time. Clears
  // an earlier request.
  explicit TStopSignals(QObject* Parent = nullptr);
  // Gives the signals back their earlier handling; the request is cleared.
  ~TStopSignals() override;
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // Set by the first request, from any thread or a handler: what a walk
  // watches (TDownloadRequest::Stop, TBatchRequest::Stop).
  static const std::atomic<bool>* Flag();
  static bool Asked();
  // What asked first, for the operator: "SIGTERM", "Ctrl+C", the text given
  // to Ask; empty when nothing has.
  static QString AskedBy();
  // Asks for the stop from inside the program, as a signal would: the
  // standard output can no longer be written, say. Why says so.
  static void Ask(const QString& Why);

 signals:
  // On this object's thread, once, after the first request; a front end with
  // an event loop (the window) ends its work here. The command line does
  // not need it: it asks Asked() between waits.
  void Stopping();

 private:
  struct TPlatform;
  // The platform's side: the handlers, and what wakes this object's thread.
  void Install();
  void Uninstall();
  // Emits Stopping once a request is there.
  void Woken();

  TPlatform* platform_ = nullptr;  // made by Install, gone after Uninstall
  bool told_ = false;
};

// Shared by the two platform sides. Note and Wake are all a handler does,
// both safe in a signal handler.
namespace stopsignals {
// Notes a request by Code (a signal number, a console event's number + 1):
// lock-free atomic stores only.
void Note(int Code) noexcept;
// Wakes the installed object's thread: a byte into a pipe, an event set.
void Wake();
// The platform's name of Code for the operator.
QString NameOf(int Code);
}  // namespace stopsignals
