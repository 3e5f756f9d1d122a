#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "common/StopSignals.h"

namespace {

constexpr int kStops[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kIgnored[] = {SIGPIPE, SIGXFSZ};

// The handler writes a byte here to wake the object's thread. Made once and
// kept for the process's life: a handler running on another thread just as
// the handlers are taken down never writes to a closed (or reused)
// descriptor.
int wake[2] = {-1, -1};

extern "C" void OnStopSignal(int Number) {
  const int saved = errno;
  stopsignals::Note(Number);
  stopsignals::Wake();
  errno = saved;
}

bool MakeWakePipe() {
  if (wake[0] >= 0) return true;
  int ends[2];
  if (::pipe(ends) != 0) return false;
  for (const int end : ends) {
    ::fcntl(end, F_SETFD, FD_CLOEXEC);
    ::fcntl(end, F_SETFL, ::fcntl(end, F_GETFL) | O_NONBLOCK);
  }
  wake[0] = ends[0];
  wake[1] = ends[1];
  return true;
}

}  // namespace

struct TStopSignals::TPlatform {
  struct sigaction Before[std::size(kStops) + std::size(kIgnored)] = {};
  QSocketNotifier* Notifier = nullptr;
};

QString stopsignals::NameOf(int Code) {
  switch (Code) {
    case SIGTERM:
      return QStringLiteral("SIGTERM");
    case SIGINT:
      return QStringLiteral("SIGINT");
    case SIGHUP:
      return QStringLiteral("SIGHUP");
    default:
      return QStringLiteral("sinyal %1").arg(Code);
  }
}

void stopsignals::Wake() {
  if (wake[1] < 0) return;
  // A full pipe wakes the reader already.
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = ::write(wake[1], &byte, 1);
}

void TStopSignals::Install() {
  platform_ = new TPlatform;
  // Without the pipe a request is still noted; only Stopping never comes.
  if (MakeWakePipe()) {
    char drain[64];
    while (::read(wake[0], drain, sizeof drain) > 0) {
    }
    platform_->Notifier = new QSocketNotifier(wake[0], QSocketNotifier::Read, this);
    connect(platform_->Notifier, &QSocketNotifier::activated, this, [this] {
      char bytes[64];
      while (::read(wake[0], bytes, sizeof bytes) > 0) {
      }
      Woken();
    });
  }
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  // Interrupted calls carry on: a request is served at the next record, not
  // by a read that fails in the middle of one.
  stop.sa_flags = SA_RESTART;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  size_t i = 0;
  for (const int number : kStops) {
    // A signal the program was started with ignored (nohup, a background
    // job of a shell) stays ignored: whoever started it asked for that.
    struct sigaction& before = platform_->Before[i++];
    ::sigaction(number, nullptr, &before);
    if (before.sa_handler != SIG_IGN) ::sigaction(number, &stop, nullptr);
  }
  for (const int number : kIgnored) ::sigaction(number, &ignore, &platform_->Before[i++]);
}

void TStopSignals::Uninstall() {
  size_t i = 0;
  for (const int number : kStops) ::sigaction(number, &platform_->Before[i++], nullptr);
  for (const int number : kIgnored) ::sigaction(number, &platform_->Before[i++], nullptr);
  delete platform_->Notifier;
  delete platform_;
  platform_ = nullptr;
}
