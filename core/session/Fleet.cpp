#include "session/Fleet.h"

#include <QSet>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "common/Cleanup.h"
#include "data/TerminalList.h"
#include "session/DisabledTerminals.h"

QList<TBatchTerminal> ReadTerminalList(TTerminalList& List) {
  QList<TBatchTerminal> terminals;
  for (const TListedTerminal& listed : List.ReadAll()) {
    TBatchTerminal t;
    t.Name = listed.Name;
    t.Info = listed.Info;
    t.MachineNumber = listed.Info.MachineNumber;
    t.RowError = listed.RowError;
    terminals << t;
  }
  return terminals;
}

QString TurnKey(const TConnInfo& Info) {
  if (Info.Kind == QLatin1String("USB")) return Info.Kind;
  // The binding opens the port by its first four characters; Windows does
  // not tell "com1" from "COM1".
  if (Info.Kind == QLatin1String("RS232/485"))
    return Info.Kind + QLatin1Char(' ') + Info.SerialPort.left(4).toUpper();
  // One address and port is one line, whatever machine number a row asks
  // for: terminals on the serial bus behind one network converter share it.
  if (Info.Kind == QLatin1String("LAN"))
    return Info.Kind + QLatin1Char(' ') + Info.IpAddress.trimmed() + QLatin1Char(':') +
           QString::number(Info.TcpPort);
  return TDisabledTerminals::TerminalAddress(Info);
}

namespace {

// How often the caller's thread looks at the terminals in flight, lets a
// window's messages run and asks whether it was cancelled.
constexpr auto kTick = std::chrono::milliseconds(50);

// One worker thread and the terminal it serves.
struct TWorker {
  std::thread Thread;
  int Job = -1;         // the index it serves; -1 while idle
  bool NoSdk = false;   // its binding could not be made: it ended at once
  bool Ending = false;  // the fleet is over: the thread returns
};

// What the workers and the caller's thread share, under Mutex.
struct TShared {
  std::mutex Mutex;
  std::condition_variable WorkerWake;  // a job was handed out, or the fleet ends
  std::condition_variable CallerWake;  // a job ended or was handed back
  std::deque<int> Ended;               // indexes whose Serve returned, in that order
  std::deque<int> HandedBack;          // indexes a worker without binding could not serve
  std::exception_ptr Failure;          // the first exception out of Serve
};

void WorkerLoop(TShared& Shared, TWorker& Me, TFKAttendObject* First, const TSdkFactory& More,
                const TFleetWork& Work, TFleetSteps* Steps) {
  std::unique_ptr<TFKAttendObject> own;
  TFKAttendObject* sdk = First;
  if (!sdk) {
    // Made and destroyed on this thread: a host process belongs to the
    // thread that started it.
    try {
      own = More();
    } catch (...) {
      own.reset();
    }
    sdk = own.get();
  }
  std::unique_lock lock(Shared.Mutex);
  if (!sdk) {
    Me.NoSdk = true;
    Shared.HandedBack.push_back(Me.Job);
    Me.Job = -1;
    Shared.CallerWake.notify_all();
    return;
  }
  for (;;) {
    Shared.WorkerWake.wait(lock, [&Me] { return Me.Job >= 0 || Me.Ending; });
    if (Me.Job < 0) return;
    const int index = Me.Job;
    lock.unlock();
    try {
      Work.Serve(*sdk, index, Steps[index]);
    } catch (...) {
      Steps[index].Set(TTerminalStep::Failed);
      std::lock_guard failed(Shared.Mutex);
      if (!Shared.Failure) Shared.Failure = std::current_exception();
    }
    lock.lock();
    Shared.Ended.push_back(index);
    Me.Job = -1;
    Shared.CallerWake.notify_all();
  }
}

}  // namespace

bool RunFleet(TFKAttendObject& First, const TSdkFactory& More, int Parallel,
              const QList<TBatchTerminal>& Terminals, const TFleetWork& Work,
              TFleetReport& Report) {
  const int count = static_cast<int>(Terminals.size());
  int limit = More ? qBound(1, Parallel, kMaxParallel) : 1;
  TShared shared;
  std::unique_ptr<TFleetSteps[]> steps(new TFleetSteps[count > 0 ? count : 1]);
  // What the caller's thread last reported of each terminal.
  std::vector<std::pair<TTerminalStep, qint64>> shown(count, {TTerminalStep::Waiting, 0});
  std::vector<bool> started(count, false);
  QList<QString> keys;
  for (const TBatchTerminal& t : Terminals) keys << TurnKey(t.Info);
  QSet<QString> keysInFlight;
  std::vector<std::unique_ptr<TWorker>> workers;
  int running = 0;
  bool stop = false;

  const auto show = [&](int Index) {
    const std::pair<TTerminalStep, qint64> now{steps[Index].Step(), steps[Index].Records()};
    if (now == shown[Index]) return;
    shown[Index] = now;
    Report.Step(Index, now.first, now.second);
  };

  // The first waiting terminal whose turn has come; -1 when none.
  const auto nextTerminal = [&] {
    for (int i = 0; i < count; ++i)
      if (!started[i] && !keysInFlight.contains(keys[i])) return i;
    return -1;
  };
  // An idle worker, made when all are busy and the limit allows; nullptr
  // when none. Called under the mutex.
  const auto freeWorker = [&]() -> TWorker* {
    for (auto& w : workers)
      if (w->Job < 0 && !w->NoSdk && w->Thread.joinable()) return w.get();
    if (static_cast<int>(workers.size()) >= limit) return nullptr;
    workers.push_back(std::make_unique<TWorker>());
    return workers.back().get();
  };
  const auto startSome = [&] {
    while (!stop && running < limit) {
      const int index = nextTerminal();
      if (index < 0) return;
      TWorker* worker = nullptr;
      bool fresh = false;
      {
        std::lock_guard lock(shared.Mutex);
        const size_t before = workers.size();
        worker = freeWorker();
        fresh = workers.size() > before;
      }
      if (!worker) return;
      if (Work.Starting) Work.Starting(index);
      started[index] = true;
      keysInFlight.insert(keys[index]);
      ++running;
      std::lock_guard lock(shared.Mutex);
      worker->Job = index;
      if (fresh) {
        TFKAttendObject* first = workers.size() == 1 ? &First : nullptr;
        worker->Thread = std::thread(WorkerLoop, std::ref(shared), std::ref(*worker), first,
                                     std::cref(More), std::cref(Work), steps.get());
      }
      shared.WorkerWake.notify_all();
    }
  };

  // Every worker ends its terminal and returns before the fleet does, on
  // every path: no terminal is left with half a walk or disabled.
  const auto joinAll = [&] {
    {
      std::lock_guard lock(shared.Mutex);
      for (auto& w : workers) w->Ending = true;
    }
    shared.WorkerWake.notify_all();
    for (auto& w : workers)
      if (w->Thread.joinable()) w->Thread.join();
  };
  TScopeExit joined(joinAll);
  for (;;) {
    if (!stop && Report.Cancelled()) stop = true;
    startSome();
    bool allStarted = true;
    for (int i = 0; i < count && allStarted; ++i) allStarted = started[i];
    if (running == 0 && (stop || allStarted)) break;

    std::deque<int> ended, handedBack;
    {
      std::unique_lock lock(shared.Mutex);
      shared.CallerWake.wait_for(
          lock, kTick, [&] { return !shared.Ended.empty() || !shared.HandedBack.empty(); });
      ended.swap(shared.Ended);
      handedBack.swap(shared.HandedBack);
      if (shared.Failure) stop = true;
      // A worker that could not make its binding serves nobody: the fleet
      // goes on with the workers it has.
      if (!handedBack.empty()) {
        int alive = 0;
        for (auto& w : workers) alive += w->NoSdk ? 0 : 1;
        limit = qMax(1, alive);
      }
    }
    for (const int index : handedBack) {
      started[index] = false;
      keysInFlight.remove(keys[index]);
      --running;
    }
    for (int i = 0; i < count; ++i)
      if (started[i]) show(i);
    for (const int index : ended) {
      keysInFlight.remove(keys[index]);
      --running;
      if (Work.Ended && !Work.Ended(index)) stop = true;
    }
    Report.Idle();
  }

  joinAll();
  std::exception_ptr failure;
  {
    std::lock_guard lock(shared.Mutex);
    failure = shared.Failure;
  }
  if (failure) std::rethrow_exception(failure);
  for (int i = 0; i < count; ++i)
    if (!started[i]) return false;
  return true;
}
