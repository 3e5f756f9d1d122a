// The unattended download of a fleet, the whole program from start to exit
// (meridox --download-all), in one run on one machine: 12 vterminals on
// loopback that answer after 2 ms and hand out their logs in small packets,
// as real terminals do, so a download waits mostly on the network. They hold
// 500 to 3,000 records each, seeded as the other benchmarks seed. Legs:
//  - sequential: --download-all --parallel 1
//  - parallel: --download-all, the program's default number of terminals at
//    once (--parallel N below: that number instead)
//  - alone: a program folder listing only the 3,000-record terminal
// Each leg gets fresh terminals (copies of the seeded states: a terminal
// hands its records out once) and a fresh program folder. The parallel
// leg's veri.txt must equal the sequential leg's byte for byte.
//
//   fleet_bench [--parallel N] [--runs K] [--packet N] [--connect-latency-only]
//               [--largest-first] [--plain-sequential]
//
//  --packet N              records per answer of the terminals' walks (default 16)
//  --connect-latency-only  the 2 ms on the connect alone: the walks then cost
//                          processor time only, so what the parallel batch
//                          gains there is not waiting on the terminals
//  --largest-first         the terminals listed from the largest down (default:
//                          from 500 records up, the largest last)
//  --plain-sequential      the sequential leg without --parallel, for a program
//                          whose batch has no --parallel (it is sequential)
//  --runs K                K runs of every leg; the best time of each counts
//  --terminals K           K terminals instead of 12, spread over the same
//                          500 to 3,000 records
//  --windows-libraries DIR the terminal libraries are the Windows pair in DIR
//                          (FK623Attend.dll, FKAttend.dll), run through Wine
//                          by sdkhost-*.exe from beside this benchmark: one
//                          host process per terminal in flight. The peak
//                          memory is then sampled: the program and every host
//                          process together, with the most hosts at once.
//
// Prints the best times, the least ratio N terminals at a time can reach in
// the list's order (a worker taking the next terminal when it is free; the
// walks costing by their records), the parallel time over the slowest
// terminal alone (goal <= 1.3), sequential over parallel, the program's peak
// memory (its largest resident size with anything it waited for, from wait4)
// and, last, "ratio R": the best parallel time over the best time of the
// slowest terminal alone.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "CommandLineFixture.h"
#include "VTerminal.h"

extern char** environ;

namespace {

// Terminals of the fleet: 12, or --terminals K.
int kTerminals = 12;
constexpr int kFewest = 500, kMost = 3000;
constexpr int kLatencyMs = 2;
constexpr int kRunLimitSeconds = 600;

struct TOptions {
  int Parallel = 0;  // 0: the program's default
  int Runs = 3;
  int Packet = 16;
  bool ConnectLatencyOnly = false;
  bool LargestFirst = false;
  bool PlainSequential = false;
  QString WindowsLibraries;  // empty: the Linux stand-ins beside the program
};

// Records of the terminal at place i of the list: evenly spread from the
// fewest to the most.
int RecordsAt(int I, bool LargestFirst) {
  const int step = LargestFirst ? kTerminals - 1 - I : I;
  return kFewest + (kMost - kFewest) * step / (kTerminals - 1);
}

QString NameAt(int I) {
  return QStringLiteral("T%1").arg(I + 1, 2, 10, QLatin1Char('0'));
}

// The most records one of N workers reads when each takes the next terminal
// of the list as soon as it is free, over the most one terminal holds: what
// the parallel batch can reach at best, the walks costing by their records.
double ScheduleBound(int N, bool LargestFirst) {
  std::vector<long> busy(size_t(std::max(1, N)), 0);
  for (int i = 0; i < kTerminals; ++i)
    *std::min_element(busy.begin(), busy.end()) += RecordsAt(i, LargestFirst);
  return double(*std::max_element(busy.begin(), busy.end())) / kMost;
}

struct TRun {
  int Exit = -1;
  double Ms = 0;
  long PeakKb = 0;    // largest resident size of the program or what it waited for
  int MostHosts = 0;  // host processes at once, when sampled
  QByteArray Out, Err;
};

QByteArray ReadAll(const QString& Path) {
  QFile f(Path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The resident memory of Program and of every host process now (kB), and
// the number of hosts.
std::pair<long, int> ResidentKb(pid_t Program) {
  long kb = 0;
  int hosts = 0;
  for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
    bool number = false;
    const pid_t pid = entry.toInt(&number);
    if (!number) continue;
    const QString folder = QStringLiteral("/proc/") + entry;
    const bool host = ReadAll(folder + QStringLiteral("/cmdline")).contains("sdkhost-");
    if (pid != Program && !host) continue;
    hosts += host ? 1 : 0;
    for (const QByteArray& line : ReadAll(folder + QStringLiteral("/status")).split('\n'))
      if (line.startsWith("VmRSS:")) kb += line.mid(6).trimmed().split(' ').value(0).toLong();
  }
  return {kb, hosts};
}

// Runs the program of Folder with no display, output to files, timing it from
// the spawn to its end and taking its resource use from wait4. Sample: the
// peak is sampled from /proc every 20 ms instead, with the host processes.
TRun RunProgram(const TestFolder& Folder, const QStringList& Arguments, bool Sample) {
  TRun run;
  QTemporaryDir outputs;
  const QByteArray program = Folder.File(QStringLiteral("meridox")).toLocal8Bit();
  const QByteArray out = (outputs.path() + QStringLiteral("/out")).toLocal8Bit();
  const QByteArray err = (outputs.path() + QStringLiteral("/err")).toLocal8Bit();
  std::vector<QByteArray> args{program};
  for (const QString& a : Arguments) args.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e; ++e) {
    const QByteArray entry(*e);
    if (!entry.startsWith("DISPLAY=") && !entry.startsWith("WAYLAND_DISPLAY=") &&
        !entry.startsWith("QT_QPA_PLATFORM="))
      envp.push_back(*e);
  }
  envp.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 2, err.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.constData(), &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    run.Err = "cannot start " + program + ": " + QByteArray(std::strerror(spawned));
    return run;
  }
  int status = 0;
  rusage usage{};
  long sampledKb = 0;
  auto sampled = start;
  for (;;) {
    if (Sample && std::chrono::steady_clock::now() - sampled > std::chrono::milliseconds(20)) {
      const auto [kb, hosts] = ResidentKb(pid);
      sampledKb = std::max(sampledKb, kb);
      run.MostHosts = std::max(run.MostHosts, hosts);
      sampled = std::chrono::steady_clock::now();
    }
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) {
      run.Err = "wait4: " + QByteArray(std::strerror(errno));
      return run;
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(kRunLimitSeconds)) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      run.Err = "killed after " + QByteArray::number(kRunLimitSeconds) + " s";
      return run;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  run.Ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.PeakKb = Sample ? sampledKb : usage.ru_maxrss;
  run.Out = ReadAll(QString::fromLocal8Bit(out));
  run.Err = ReadAll(QString::fromLocal8Bit(err));
  return run;
}

// The seeded terminals, stopped; each leg starts copies of them.
class TFleet {
 public:
  bool Seed(bool LargestFirst) {
    for (int i = 0; i < kTerminals; ++i) {
      Seeded_.push_back(std::make_unique<QTemporaryDir>());
      VTerminal seed(Seeded_.back()->path(), false);
      Records_.push_back(RecordsAt(i, LargestFirst));
      if (!seed.start({"--machine", QString::number(i + 1), "--seed", "7", "--seed-users", "50",
                       "--seed-records", QString::number(Records_.back())}) ||
          !seed.stop()) {
        std::fprintf(stderr, "vterminal did not seed: %s\n", qPrintable(seed.error()));
        return false;
      }
    }
    return true;
  }
  int Records(int I) const { return Records_[size_t(I)]; }
  int Slowest() const {
    return int(std::max_element(Records_.begin(), Records_.end()) - Records_.begin());
  }
  QString Path(int I) const { return Seeded_[size_t(I)]->path(); }

 private:
  std::vector<std::unique_ptr<QTemporaryDir>> Seeded_;
  std::vector<int> Records_;
};

// One download by the program of the terminals named by index, each a fresh
// copy of its seeded state, into a fresh program folder.
struct TLeg {
  TRun Run;
  QByteArray Written;
  bool Ok = false;
};

TLeg Download(const TFleet& Fleet, const std::vector<int>& Which, const QStringList& Terminal,
              const QStringList& Arguments, const char* Label, const QString& WindowsLibraries) {
  TLeg leg;
  std::vector<std::unique_ptr<QTemporaryDir>> dirs;
  std::vector<std::unique_ptr<VTerminal>> terminals;
  TestFolder folder;
  folder.CreateDatabases();
  if (!InstallLinuxProgram(folder.Path())) {
    std::fprintf(stderr, "cannot link the program into its folder\n");
    return leg;
  }
  // The Windows pair in the program folder is taken before the stand-ins;
  // the hosts are looked for beside the program file.
  if (!WindowsLibraries.isEmpty()) {
    const QString bin = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    for (const QString& file : {QStringLiteral("FK623Attend.dll"), QStringLiteral("FKAttend.dll")})
      if (!QFile::copy(WindowsLibraries + QLatin1Char('/') + file, folder.File(file))) {
        std::fprintf(stderr, "cannot copy %s from %s\n", qPrintable(file),
                     qPrintable(WindowsLibraries));
        return leg;
      }
    for (const QString& host :
         {QStringLiteral("sdkhost-x86_64.exe"), QStringLiteral("sdkhost-i686.exe")})
      QFile::link(bin + host, folder.File(host));
  }
  long expected = 0;
  for (int i : Which) {
    dirs.push_back(std::make_unique<QTemporaryDir>());
    terminals.push_back(std::make_unique<VTerminal>(dirs.back()->path(), false));
    if (!CopyVTerminalState(Fleet.Path(i), dirs.back()->path()) ||
        !terminals.back()->start(Terminal)) {
      std::fprintf(stderr, "vterminal did not start: %s\n", qPrintable(terminals.back()->error()));
      return leg;
    }
    folder.AddTerminal(NameAt(i), QString::number(i + 1), QStringLiteral("ethernet"), {}, {},
                       QStringLiteral("127.0.0.1"), QString::number(terminals.back()->port()));
    expected += Fleet.Records(i);
  }
  leg.Run = RunProgram(folder, Arguments, !WindowsLibraries.isEmpty());
  leg.Written = folder.ReadFile(QStringLiteral("veri.txt"));
  const long lines = long(leg.Written.count('\n'));
  if (leg.Run.Exit != 0 || lines != expected) {
    std::fprintf(stderr, "%s: meridox %s ended with %d, %ld of %ld lines in veri.txt\n%s%s\n",
                 Label, qPrintable(Arguments.join(' ')), leg.Run.Exit, lines, expected,
                 leg.Run.Out.constData(), leg.Run.Err.constData());
    if (leg.Run.Exit == 2 && leg.Run.Err.contains("--parallel"))
      std::fprintf(stderr,
                   "The program does not take --parallel; --plain-sequential runs the "
                   "sequential leg without it.\n");
    return leg;
  }
  leg.Ok = true;
  return leg;
}

bool ParseOptions(const QStringList& Args, TOptions& O) {
  for (int i = 1; i < Args.size(); ++i) {
    const QString& a = Args[i];
    auto number = [&](int Low, int High, int& Out) {
      bool ok = false;
      Out = i + 1 < Args.size() ? Args[++i].toInt(&ok) : 0;
      return ok && Out >= Low && Out <= High;
    };
    if (a == QLatin1String("--parallel")) {
      if (!number(1, 32, O.Parallel)) return false;
    } else if (a == QLatin1String("--terminals")) {
      if (!number(2, 64, kTerminals)) return false;
    } else if (a == QLatin1String("--runs")) {
      if (!number(1, 100, O.Runs)) return false;
    } else if (a == QLatin1String("--packet")) {
      if (!number(1, 16384, O.Packet)) return false;
    } else if (a == QLatin1String("--connect-latency-only")) {
      O.ConnectLatencyOnly = true;
    } else if (a == QLatin1String("--largest-first")) {
      O.LargestFirst = true;
    } else if (a == QLatin1String("--plain-sequential")) {
      O.PlainSequential = true;
    } else if (a == QLatin1String("--windows-libraries") && i + 1 < Args.size()) {
      O.WindowsLibraries = QDir(Args[++i]).absolutePath();
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TOptions o;
  if (!ParseOptions(app.arguments(), o)) {
    std::fprintf(stderr,
                 "usage: fleet_bench [--parallel N (1-32)] [--runs K] [--packet N] "
                 "[--connect-latency-only] [--largest-first] [--plain-sequential] "
                 "[--windows-libraries DIR] [--terminals K]\n");
    return 2;
  }

  TFleet fleet;
  if (!fleet.Seed(o.LargestFirst)) return 1;
  const QString latency = QString::number(kLatencyMs);
  const QStringList terminal{o.ConnectLatencyOnly ? "--connect-latency" : "--latency", latency,
                             "--packet", QString::number(o.Packet)};
  const QStringList sequential = o.PlainSequential
                                     ? QStringList{"--download-all"}
                                     : QStringList{"--download-all", "--parallel", "1"};
  const QStringList parallel =
      o.Parallel > 0 ? QStringList{"--download-all", "--parallel", QString::number(o.Parallel)}
                     : QStringList{"--download-all"};
  std::vector<int> all(kTerminals);
  for (int i = 0; i < kTerminals; ++i) all[size_t(i)] = i;
  const int slowest = fleet.Slowest();

  double bestSequential = 0, bestParallel = 0, bestAlone = 0;
  long peakKb = 0;
  int mostHosts = 0;
  qlonglong written = 0;
  for (int run = 1; run <= o.Runs; ++run) {
    const TLeg s = Download(fleet, all, terminal, sequential, "sequential", o.WindowsLibraries);
    if (!s.Ok) return 1;
    const TLeg p = Download(fleet, all, terminal, parallel, "parallel", o.WindowsLibraries);
    if (!p.Ok) return 1;
    const TLeg a =
        Download(fleet, {slowest}, terminal, {"--download-all"}, "alone", o.WindowsLibraries);
    if (!a.Ok) return 1;
    if (p.Written != s.Written) {
      std::fprintf(stderr,
                   "FAILED: run %d: the parallel batch's veri.txt (%lld bytes) differs from the "
                   "sequential batch's (%lld bytes)\n",
                   run, qlonglong(p.Written.size()), qlonglong(s.Written.size()));
      return 1;
    }
    std::printf(
        "run %d: sequential %.1f ms, parallel %.1f ms, slowest alone %.1f ms; "
        "peak memory %.1f / %.1f / %.1f MiB\n",
        run, s.Run.Ms, p.Run.Ms, a.Run.Ms, s.Run.PeakKb / 1024.0, p.Run.PeakKb / 1024.0,
        a.Run.PeakKb / 1024.0);
    std::fflush(stdout);
    bestSequential = run == 1 ? s.Run.Ms : std::min(bestSequential, s.Run.Ms);
    bestParallel = run == 1 ? p.Run.Ms : std::min(bestParallel, p.Run.Ms);
    bestAlone = run == 1 ? a.Run.Ms : std::min(bestAlone, a.Run.Ms);
    peakKb = std::max({peakKb, s.Run.PeakKb, p.Run.PeakKb, a.Run.PeakKb});
    mostHosts = std::max({mostHosts, s.Run.MostHosts, p.Run.MostHosts, a.Run.MostHosts});
    written = s.Written.size();
  }

  long total = 0;
  for (int i = 0; i < kTerminals; ++i) total += fleet.Records(i);
  std::printf("terminals: %d, %ld records (%d to %d each, %s), latency %d ms %s, packets of %d\n",
              kTerminals, total, kFewest, kMost, o.LargestFirst ? "largest first" : "largest last",
              kLatencyMs, o.ConnectLatencyOnly ? "on the connect only" : "on every answer",
              o.Packet);
  std::printf("parallel leg: %s; best of %d runs\n",
              o.Parallel > 0 ? qPrintable(QStringLiteral("--parallel %1").arg(o.Parallel))
                             : "the program's default",
              o.Runs);
  std::printf("sequential (%s): %.1f ms\n", qPrintable(sequential.join(' ')), bestSequential);
  std::printf("parallel (%s): %.1f ms\n", qPrintable(parallel.join(' ')), bestParallel);
  std::printf("slowest terminal alone (%s, %d records): %.1f ms\n", qPrintable(NameAt(slowest)),
              fleet.Records(slowest), bestAlone);
  std::printf("both batches wrote the same veri.txt (%lld bytes) in every run\n", written);
  std::printf(
      "least parallel over slowest alone N at a time can reach in this list order "
      "(by records):");
  for (int n : {1, 4, 8, 12}) std::printf(" N=%d %.2f", n, ScheduleBound(n, o.LargestFirst));
  std::printf("\n");
  std::printf("parallel over slowest alone: %.2f (goal <= 1.3)\n", bestParallel / bestAlone);
  std::printf("sequential over parallel: %.2f\n", bestSequential / bestParallel);
  if (o.WindowsLibraries.isEmpty())
    std::printf("peak memory of the program: %.1f MiB\n", peakKb / 1024.0);
  else
    std::printf(
        "peak memory of the program and its host processes (resident, sampled): %.1f MiB, "
        "at most %d hosts at once\n",
        peakKb / 1024.0, mostHosts);
  std::printf("ratio %.2f\n", bestParallel / bestAlone);
  return 0;
}
