#include "common/StopSignals.h"

#include <mutex>

namespace {

// A handler may only touch what needs no lock.
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

std::atomic<bool> asked{false};
// What asked first: a platform code, kByProgram for Ask, 0 for nothing yet.
std::atomic<int> first{0};
constexpr int kByProgram = -1;

// Ask's text; never touched by a handler.
std::mutex whyMutex;
QString why;

}  // namespace

void stopsignals::Note(int Code) noexcept {
  int none = 0;
  first.compare_exchange_strong(none, Code);
  asked.store(true);
}

TStopSignals::TStopSignals(QObject* Parent) : QObject(Parent) {
  asked.store(false);
  first.store(0);
  Install();
}

TStopSignals::~TStopSignals() {
  Uninstall();
  asked.store(false);
  first.store(0);
}

const std::atomic<bool>* TStopSignals::Flag() {
  return &asked;
}

bool TStopSignals::Asked() {
  return asked.load();
}

QString TStopSignals::AskedBy() {
  const int code = first.load();
  if (code == 0) return {};
  if (code != kByProgram) return stopsignals::NameOf(code);
  const std::lock_guard lock(whyMutex);
  return why;
}

void TStopSignals::Ask(const QString& Why) {
  {
    const std::lock_guard lock(whyMutex);
    if (first.load() == 0) why = Why;
  }
  stopsignals::Note(kByProgram);
  stopsignals::Wake();
}

void TStopSignals::Woken() {
  if (told_ || !Asked()) return;
  told_ = true;
  emit Stopping();
}
