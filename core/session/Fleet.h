// The fleet: one piece of terminal work (a download, a connection check, a
// clock setting) run on every terminal of the list, up to N terminals at
// once. Each terminal in flight has an SDK binding of its own on a thread of
// its own; terminals that could disturb each other take turns. The caller's
// thread starts the terminals in list order, hears when each one ends and
// reports; the work itself runs on the worker threads and touches no window.
#pragma once
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "sdk/FKDefine.h"

class TTerminalList;

// One row of the terminal list, ready to connect.
struct TBatchTerminal {
  QString Name;
  int MachineNumber = 0;
  TConnInfo Info;
  QString RowError;  // a column that is no whole number: the row cannot be used
};

// Every row of the list in its order; the list's current row is kept.
QList<TBatchTerminal> ReadTerminalList(TTerminalList& List);

// Rows with the same key never run at once: every USB row shares one key
// (the computer has one USB connection to the terminals), serial rows share
// their port, network rows their address and port (whatever the machine
// number: terminals on the serial bus behind one network converter share
// it), so two rows for the same terminal always take turns.
QString TurnKey(const TConnInfo& Info);

// How many terminals run at once unless Settings.ini or the command line
// says otherwise, and the most that may be asked for.
constexpr int kDefaultParallel = 16;
constexpr int kMaxParallel = 32;

// A new binding for one more terminal in flight; nullptr when the library
// in use may not be run twice at once (then every terminal takes its turn).
using TSdkFactory = std::function<std::unique_ptr<TFKAttendObject>()>;

// Where a terminal of the fleet stands.
enum class TTerminalStep {
  Waiting,     // not started yet
  Connecting,  // connecting (or connecting again for a retry)
  Walking,     // connected and at work; Records counts what it delivered
  Done,        // ended well
  Failed       // ended with an error
};

// What the work of one terminal tells while it runs, from its worker
// thread; the caller's thread reads it.
class TFleetSteps {
 public:
  void Set(TTerminalStep Step) { step_.store(Step); }
  void Count(qint64 Records) { records_.store(Records); }
  TTerminalStep Step() const { return step_.load(); }
  qint64 Records() const { return records_.load(); }

 private:
  std::atomic<TTerminalStep> step_{TTerminalStep::Waiting};
  std::atomic<qint64> records_{0};
};

struct TFleetWork {
  // On the caller's thread, just before terminal Index is handed to a worker.
  std::function<void(int Index)> Starting;
  // On a worker thread: the terminal's whole work with that worker's
  // binding, which holds no connection before and after. An exception that
  // leaves it stops the fleet from starting further terminals and is thrown
  // again by RunFleet once every terminal in flight has ended.
  std::function<void(TFKAttendObject& Sdk, int Index, TFleetSteps& Steps)> Serve;
  // On the caller's thread once Serve has returned, in the order the
  // terminals end; false stops the fleet from starting further terminals.
  std::function<bool(int Index)> Ended;
};

class TFleetReport {
 public:
  virtual ~TFleetReport() = default;
  // Asked between waits on the caller's thread: true stops the fleet from
  // starting further terminals; those in flight end their work.
  virtual bool Cancelled() { return false; }
  // Between waits on the caller's thread: a window lets pending messages run.
  virtual void Idle() {}
  // A terminal's step or count changed (seen on the caller's thread a few
  // times a second while it walks, at every change of step).
  virtual void Step(int /*Index*/, TTerminalStep /*Step*/, qint64 /*Records*/) {}
};

// Runs Work on every terminal, up to Parallel at once (at least 1, at most
// kMaxParallel). The first worker uses First; every further one makes its
// binding with More on its own thread (none when More is empty or gives
// nullptr) and keeps it until the fleet ends. A terminal starts when a
// worker is free and no terminal of its turn key is in flight; the waiting
// terminal earliest in the list goes first. Returns false when terminals were
// left unstarted (cancelled, or stopped by Ended or an exception).
bool RunFleet(TFKAttendObject& First, const TSdkFactory& More, int Parallel,
              const QList<TBatchTerminal>& Terminals, const TFleetWork& Work, TFleetReport& Report);
