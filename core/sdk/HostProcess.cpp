/*
 * Runs the host program on a thread of its own and talks to it in length-prefixed frames. Each
 * public method wraps a matching *Here helper in There, so the QProcess is only touched on that
 * thread, and callers, one at a time, block until their task is done. Standard output collects in
 * buffer_, where the unread bytes lie between start_ and end_; standard error is gathered into
 * errors_ whenever the thread waits or reaps. Start ends any previous host first; Stop closes the
 * host's input and Kill kills it, and both then reap it through Reap.
 */
#include "sdk/HostProcess.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <QThread>

#include "sdk/SdkPlatform.h"

namespace {

// How long Reap waits for a host to end by itself before it is killed.
constexpr int kStopWaitMs = 3000;
// errors_ is cut back to this many bytes only once it grows past twice as many, so trimming
// happens seldom rather than on every read.
constexpr qsizetype kErrorsKept = 4096;

// Time left until Deadline, clamped to 0..2^30 ms so it fits an int: a deadline already past gives
// 0, and the waits using it return at once.
int WaitMs(int64_t Deadline) {
  return static_cast<int>(std::clamp<int64_t>(Deadline - HostClockMs(), 0, 1 << 30));
}

}  // namespace

// A steady clock, so a change of the wall clock neither ends nor stretches a deadline.
int64_t HostClockMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The thread the process lives on: it runs one task at a time for the
// callers, who wait meanwhile, and nothing else (no event loop).
class THostProcess::TThread {
 public:
  TThread() : thread_(QThread::create([this] { Serve(); })) { thread_->start(); }
  // Sets quit_ under the mutex, wakes Serve and joins the thread; Serve honours quit_ only when no
  // task is pending, so a queued task still runs first.
  ~TThread() {
    {
      const std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_->wait();
  }
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  bool Here() const { return QThread::currentThread() == thread_.get(); }
  // Task is passed by pointer; this is sound because Run blocks until Serve clears task_. caller_
  // keeps a second caller from overwriting task_ while one is waiting, and notify_all is needed
  // because Run and Serve wait on the same condition variable.
  void Run(const std::function<void()>& Task) {
    const std::lock_guard caller(caller_);
    std::unique_lock lock(mutex_);
    task_ = &Task;
    wake_.notify_all();
    wake_.wait(lock, [this] { return task_ == nullptr; });
  }

 private:
  // mutex_ is released while the task runs, so it guards only task_ and quit_.
  void Serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return task_ || quit_; });
      if (!task_) return;
      lock.unlock();
      (*task_)();
      lock.lock();
      task_ = nullptr;
      wake_.notify_all();
    }
  }

  std::unique_ptr<QThread> thread_;
  std::mutex caller_;  // one caller at a time
  std::mutex mutex_;
  std::condition_variable wake_;
  const std::function<void()>* task_ = nullptr;
  bool quit_ = false;
};

THostProcess::THostProcess() = default;

// The process is destroyed on its own thread, and only then is the thread joined; with no thread,
// no process was ever made.
THostProcess::~THostProcess() {
  if (!thread_) return;
  There([this] {
    Stop();
    process_.reset();
  });
  thread_.reset();
}

// Before the first start there is neither thread nor process: what would
// run there finds no process and does nothing.
void THostProcess::There(const std::function<void()>& Task) {
  // Already on the thread (a task calling Stop, KeepErrors and the like), the task runs at once:
  // queueing it behind the task that is running would wait for ever.
  if (thread_ && !thread_->Here())
    thread_->Run(Task);
  else
    Task();
}

// The thread is made on the first start and kept for later hosts; the QProcess is made once and
// reused, with the buffer and kept errors reset for each host.
bool THostProcess::Start(const THostCommand& Command) {
  if (!thread_) thread_ = std::make_unique<TThread>();
  bool started = false;
  There([&] {
    Stop();
    if (!process_) process_ = std::make_unique<QProcess>();
    process_->setProgram(Command.Program);
    process_->setArguments(Command.Arguments);
    process_->setProcessEnvironment(Command.Environment);
    process_->setProcessChannelMode(QProcess::SeparateChannels);
    SdkPlatform::KeepHostFromConsoleSignals(*process_);
    start_ = end_ = 0;
    errors_.clear();
    startError_.clear();
    process_->start(QIODevice::ReadWrite);
    // On failure started_ stays false (Stop cleared it) and startError_ keeps Qt's message.
    if (!process_->waitForStarted(-1)) {
      startError_ = process_->errorString();
      return;
    }
    started_ = started = true;
    pid_ = process_->processId();
  });
  return started;
}

// Only ever on the process's thread, as the rest below.
void THostProcess::KeepErrors() {
  if (!process_ || !process_->isOpen()) return;
  const QByteArray more = process_->readAllStandardError();
  if (more.isEmpty()) return;
  errors_ += more;
  if (errors_.size() > 2 * kErrorsKept) errors_.remove(0, errors_.size() - kErrorsKept);
}

// Pending standard error is collected on the process's thread first; the last non-empty line,
// trimmed, is returned.
QString THostProcess::LastErrorLine() {
  There([this] { KeepErrors(); });
  const QStringList lines = QString::fromLocal8Bit(errors_).split('\n', Qt::SkipEmptyParts);
  return lines.isEmpty() ? QString() : lines.last().trimmed();
}

THostProcess::TRead THostProcess::Fill(size_t N, int64_t Deadline) {
  TRead read = TRead::Done;
  There([&] { read = FillHere(N, Deadline); });
  return read;
}

// Loops until N unread bytes are buffered. The buffer is grown to fit N past start_, plus 64 KiB
// so one read can take more: for start_ 0 and N 4, it becomes 65540 bytes.
THostProcess::TRead THostProcess::FillHere(size_t N, int64_t Deadline) {
  while (end_ - start_ < N) {
    // Everything read has been consumed: reading starts again at the front instead of growing the
    // buffer.
    if (start_ > 0 && start_ == end_) start_ = end_ = 0;
    if (buffer_.size() < start_ + N) buffer_.resize(start_ + N + 65536);
    if (!process_ || !process_->isOpen()) return TRead::Ended;
    const qint64 got =
        process_->read(buffer_.data() + end_, static_cast<qint64>(buffer_.size() - end_));
    if (got > 0) {
      end_ += static_cast<size_t>(got);
      continue;
    }
    // Zero bytes read: an ended process is told apart from a time-out before any wait.
    if (got < 0 || process_->state() == QProcess::NotRunning) return TRead::Ended;
    if (HostClockMs() >= Deadline) return TRead::TimedOut;
    // Standard error is read meanwhile, so a host that writes much there
    // never blocks.
    const bool more = process_->waitForReadyRead(WaitMs(Deadline));
    KeepErrors();
    if (!more && process_->bytesAvailable() == 0) {
      if (process_->state() == QProcess::NotRunning) return TRead::Ended;
      if (HostClockMs() >= Deadline) return TRead::TimedOut;
      // Still running, nothing to read and no time-out: its output closed.
      return TRead::Ended;
    }
  }
  return TRead::Done;
}

THostProcess::TRead THostProcess::ReadFrame(int64_t Deadline, fkwire::Reader& Payload) {
  TRead read = TRead::Done;
  There([&] { read = ReadFrameHere(Deadline, Payload); });
  return read;
}

// A frame is a 4-byte length in native byte order followed by that many payload bytes. Payload is
// emptied first so a failed read leaves it naming nothing; on success it points into buffer_, and
// start_ moves past the frame.
THostProcess::TRead THostProcess::ReadFrameHere(int64_t Deadline, fkwire::Reader& Payload) {
  Payload = fkwire::Reader();
  if (const TRead r = FillHere(4, Deadline); r != TRead::Done) return r;
  uint32_t length = 0;
  std::memcpy(&length, Buffered(), 4);
  // The length is checked before the second fill, so a bad length never makes the buffer grow to
  // it.
  if (length > fkwire::kMaxFrame) return TRead::Malformed;
  if (const TRead r = FillHere(4 + size_t(length), Deadline); r != TRead::Done) return r;
  Payload = fkwire::Reader(Buffered() + 4, length);
  start_ += 4 + size_t(length);
  return TRead::Done;
}

bool THostProcess::Write(const std::string& Frame, int64_t Deadline) {
  bool written = false;
  There([&] { written = WriteHere(Frame, Deadline); });
  return written;
}

bool THostProcess::WriteHere(const std::string& Frame, int64_t Deadline) {
  if (!process_ || process_->write(Frame.data(), static_cast<qint64>(Frame.size())) !=
                       static_cast<qint64>(Frame.size()))
    return false;
  // Waits until every queued byte has gone out; a wait that fails or runs out of time returns
  // false.
  while (process_->bytesToWrite() > 0)
    if (!process_->waitForBytesWritten(WaitMs(Deadline))) return false;
  return true;
}

// Write and read run in one task, so no other call can come between a request and its answer.
bool THostProcess::Exchange(const std::string& Frame, int64_t Deadline, fkwire::Reader& Payload) {
  bool done = false;
  There([&] {
    done = WriteHere(Frame, Deadline) && ReadFrameHere(Deadline, Payload) == TRead::Done;
  });
  return done;
}

// Gives the host kStopWaitMs to end, then kills it and waits without limit; the last standard
// error is kept, and started_ and pid_ are cleared while process_ stays for reuse.
void THostProcess::Reap() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(kStopWaitMs)) {
    process_->kill();
    process_->waitForFinished(-1);
  }
  KeepErrors();
  started_ = false;
  pid_ = 0;
}

void THostProcess::Stop() {
  There([this] {
    // Closing the host's input is its sign to end; Reap then waits for it.
    if (process_ && process_->state() != QProcess::NotRunning) process_->closeWriteChannel();
    Reap();
  });
}

void THostProcess::Kill() {
  There([this] {
    if (process_ && process_->state() != QProcess::NotRunning) process_->kill();
    Reap();
  });
}
