// The program that runs the vendor's libraries beside this one, spoken to
// in frames over its standard input and output (sdk/FKWire.h): started,
// read with a deadline, the end of its standard error kept for the
// operator, stopped. The SDK's calls run with no event loop turning, so
// the process is only ever waited on directly, never through signals.
//
// The QProcess lives on a thread of its own, started with the first host,
// and every use of it runs there while the caller waits. So the caller may
// be any thread, and another one at the next call (one at a time): no
// thread's event loop reads the host's pipes behind the back of the one
// waiting on them.
#pragma once
#include <QProcess>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "sdk/FKWire.h"

// What to start: sdkhost itself on Windows, wine with sdkhost as its first
// argument on Linux.
struct THostCommand {
  QString Program;
  QStringList Arguments;
  QProcessEnvironment Environment;
};

// Milliseconds of a steady clock, for the deadlines below.
int64_t HostClockMs();

class THostProcess {
 public:
  THostProcess();
  ~THostProcess();
  THostProcess(const THostProcess&) = delete;
  THostProcess& operator=(const THostProcess&) = delete;

  // False with StartError() set when the system could not start it.
  bool Start(const THostCommand& Command);
  QString StartError() const { return startError_; }
  // Started and not yet stopped or given up on: a host that died is found
  // out by the next read or write, as a lost connection is.
  bool Running() const { return started_; }
  // 0 when not running; may be asked from any thread.
  qint64 Pid() const { return pid_.load(std::memory_order_relaxed); }

  enum class TRead {
    Done,
    Ended,     // the host ended (or closed its output) first
    TimedOut,  // nothing more came before the deadline
    Malformed  // a length word no frame can have
  };
  // Buffers the host's output until N bytes are there (Buffered() may then
  // hold more).
  TRead Fill(size_t N, int64_t Deadline);
  const char* Buffered() const { return buffer_.data() + start_; }
  size_t BufferedSize() const { return end_ - start_; }
  // The next frame's payload into Payload, valid until the next read.
  TRead ReadFrame(int64_t Deadline, fkwire::Reader& Payload);
  // The whole frame written; false when the host is gone or takes no input
  // before the deadline.
  bool Write(const std::string& Frame, int64_t Deadline);
  // Write, then ReadFrame: true when both were done.
  bool Exchange(const std::string& Frame, int64_t Deadline, fkwire::Reader& Payload);

  // The host ends when its input closes; one that does not within a few
  // seconds is killed.
  void Stop();
  // Kills the host at once (it broke the protocol or was lost).
  void Kill();
  // The last line the host wrote on standard error; empty when none.
  QString LastErrorLine();

 private:
  class TThread;
  // Runs Task on the process's thread (at once when already there).
  void There(const std::function<void()>& Task);
  TRead FillHere(size_t N, int64_t Deadline);
  TRead ReadFrameHere(int64_t Deadline, fkwire::Reader& Payload);
  bool WriteHere(const std::string& Frame, int64_t Deadline);
  void KeepErrors();
  void Reap();

  std::unique_ptr<TThread> thread_;
  std::unique_ptr<QProcess> process_;  // made and destroyed on thread_
  bool started_ = false;
  std::atomic<qint64> pid_ = 0;
  QString startError_;
  std::string buffer_;
  size_t start_ = 0, end_ = 0;
  QByteArray errors_;  // the end of what the host wrote on standard error
};
