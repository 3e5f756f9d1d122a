// Keeps a test program from ending while another of its threads is still
// ending. QtTest runs every suite beside a watchdog thread, which it waits
// for at the end of the run but does not join: the thread may still be in
// its exit, where its thread-local destructor frees the thread's data, when
// main returns. LeakSanitizer, which looks for leaks once the program has
// exited, then finds that data held by nobody (now and then, under load: 152
// bytes from QThread's constructor in QTest::qRun). This object's
// destructor runs after main returns and before that check, and waits until
// the exiting thread is the program's only one. Linux only (/proc), where
// the sanitizers run.
#include <dirent.h>

#include <chrono>
#include <thread>

namespace {

// The program's threads, from /proc/self/task; 1 when it cannot be read.
int ThreadCount() {
  DIR* tasks = ::opendir("/proc/self/task");
  if (!tasks) return 1;
  int count = 0;
  while (const dirent* entry = ::readdir(tasks))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(tasks);
  return count > 0 ? count : 1;
}

struct TOtherThreadsEnded {
  ~TOtherThreadsEnded() {
    // Bounded: a thread that never ends (none should) costs a few seconds,
    // not the run.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ThreadCount() > 1 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
};

// Made before main, so it goes after main's objects and Qt's own.
TOtherThreadsEnded otherThreadsEnded;

}  // namespace
