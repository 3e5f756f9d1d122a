// vterminal: one virtual time-attendance terminal on a TCP port.
#include "vterminal/Faults.h"
#include "vterminal/Files.h"
#include "vterminal/Net.h"
#include "vterminal/Seeder.h"
#include "vterminal/Server.h"
#include "vterminal/StateFile.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Prints on stderr and gives exit code 1, so main can end with return fail(...).
int fail(const std::string& message) {
  std::fprintf(stderr, "vterminal: %s\n", message.c_str());
  return 1;
}

// False for text that is not a whole number or lies outside long long.
bool toInt(const QString& text, long long& out) {
  bool ok = false;
  out = text.toLongLong(&ok);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // The application object has to exist before the parser processes the arguments.
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName("vterminal");

  QCommandLineParser p;
  p.setApplicationDescription(
      QString("A virtual time-attendance terminal. Serves one client at a time on a loopback\n"
              "TCP port for the stand-in terminal libraries; see simulator/PROTOCOL.md.\n"
              "On start it prints \"vterminal listening on ADDRESS:PORT\" on stdout (useful\n"
              "with --port 0). SIGTERM or SIGINT (on Windows Ctrl+C, Ctrl+Break, closing the\n"
              "console or taskkill without /F) stop it at once; the state is already saved.\n"
              "It never waits on a client: a connection that sends no hello, no next request\n"
              "or does not take its answer within the limits below is dropped, and so is one\n"
              "whose length word exceeds the largest request (%1 bytes). A connection beyond\n"
              "--max-waiting, or one that cannot get a file descriptor, is closed at once.\n"
              "A walk fetch hands over at most %2 entries (fewer with --packet); a name keeps\n"
              "at most %3 bytes.")
          .arg(vt::kMaxRequest)
          .arg(vt::kMaxFetch)
          .arg(vt::kUserNameMax));
  p.addHelpOption();
  const QList<QCommandLineOption> options = {
      {"port", "TCP port to listen on; 0 picks a free one. Default 5005.", "P", "5005"},
      {"bind", "Address to listen on. Default 127.0.0.1.", "ADDRESS", "127.0.0.1"},
      {"machine", "Machine number (kept in the state file; default 1).", "N"},
      {"password", "Communication password (kept in the state file; default 0).", "W"},
      {"state",
       "JSON state file, loaded at start and rewritten after every change; "
       "templates and records live in FILE.d/. Without it nothing is kept.",
       "FILE"},
      {"seed-users", "Replace the users, names and bells with U generated users.", "U"},
      {"seed-records", "Append R generated attendance records.", "R"},
      {"seed", "Random seed of the generated data. Default 1.", "S", "1"},
      {"capacity",
       "Most enroll items the terminal holds; a new item beyond it gets -11. "
       "Default 100000.",
       "N", "100000"},
      {"journal", "Append one line per call received to FILE.", "FILE"},
      {"port-file", "Write the port number to FILE once listening.", "FILE"},
      {"fail",
       "Fault: NAME:CODE answers entry point NAME with CODE; NAME:drop hangs up "
       "instead. A third part :K limits it to the next K calls. Repeatable.",
       "RULE"},
      {"deliver-on-load",
       "Count every record of an attendance load as delivered the moment it is loaded, as "
       "some terminals do (by default a record counts once the client asks past its fetch): "
       "a walk that breaks off leaves the rest of its load out of the next read mark 1 load."},
      {"drop-walk-after",
       "Fault: hang up after K records of every attendance walk and K entries of every user walk.",
       "K"},
      {"latency", "Fault: wait MS milliseconds before every answer, serving nobody meanwhile.",
       "MS"},
      {"connect-latency",
       "Fault: wait MS milliseconds before the answer to the connect, in place of --latency's "
       "wait (alone: only the connect waits).",
       "MS"},
      {"packet",
       QString("Hand out at most N entries per walk fetch (attendance log and user ids), as a "
               "terminal that sends its log in small packets does: a walk of R entries takes "
               "R/N round trips. 1 to %1; default %1.")
           .arg(vt::kMaxFetch),
       "N"},
      {"hello-timeout",
       "Drop a connection whose hello is not complete MS milliseconds after "
       "it was accepted. 0: no limit. Default 5000.",
       "MS", "5000"},
      {"idle-timeout",
       "Drop the client when no request comes within MS milliseconds of an "
       "answer. 0: no limit. Default 1800000 (30 minutes).",
       "MS", "1800000"},
      {"send-timeout",
       "Drop the client when it has not taken a whole answer MS milliseconds "
       "after the answer was ready. 0: no limit. Default 10000.",
       "MS", "10000"},
      {"max-waiting",
       "Connections kept waiting behind the client (each gets -2 once its "
       "hello arrives); more are closed at once. Default 8.",
       "N", "8"},
  };
  p.addOptions(options);
  // Exits the program itself on --help, an unknown option or a missing value.
  p.process(app);

  long long v = 0;
  // Parses an option into out when it lies in [low, high]; an option neither given nor defaulted
  // leaves out untouched and passes. Options with a default always parse it, so --port falls back
  // to 5005 and --port 70000 fails.
  auto intOption = [&](const char* name, long long low, long long high, long long& out) {
    if (!p.isSet(name) && p.value(name).isEmpty()) return true;
    if (!toInt(p.value(name), out) || out < low || out > high) return false;
    return true;
  };

  vt::Terminal terminal;
  std::unique_ptr<vt::StateFile> file;
  std::string error;
  // The state file is loaded first, so --machine and --password override what it holds.
  if (p.isSet("state")) {
    file = std::make_unique<vt::StateFile>(p.value("state").toStdString());
    if (!file->load(terminal.s, error)) return fail(error);
  }
  if (p.isSet("machine")) {
    if (!intOption("machine", INT32_MIN, INT32_MAX, v)) return fail("--machine: not a number");
    terminal.s.machine = static_cast<int32_t>(v);
    // Marked so the override reaches the state file at the save below.
    terminal.changes.state = true;
  }
  if (p.isSet("password")) {
    if (!intOption("password", INT32_MIN, INT32_MAX, v)) return fail("--password: not a number");
    terminal.s.password = static_cast<int32_t>(v);
    terminal.changes.state = true;
  }
  long long seed = 1, capacity = 0, port = 0;
  // The seed range is that of uint32_t, the type the seeders take.
  if (!intOption("seed", 0, UINT32_MAX, seed)) return fail("--seed: not a number");
  if (!intOption("capacity", 0, INT32_MAX, capacity)) return fail("--capacity: not a number");
  if (!intOption("port", 0, 65535, port)) return fail("--port: not a port number");
  terminal.capacity = static_cast<size_t>(capacity);
  terminal.deliverOnLoad = p.isSet("deliver-on-load");
  // Users are seeded before records, both from the same seed value.
  if (p.isSet("seed-users")) {
    if (!intOption("seed-users", 0, 1000000, v)) return fail("--seed-users: not a count");
    vt::seedUsers(terminal, static_cast<int>(v), static_cast<uint32_t>(seed));
  }
  if (p.isSet("seed-records")) {
    if (!intOption("seed-records", 0, 100000000, v)) return fail("--seed-records: not a count");
    vt::seedRecords(terminal, static_cast<int>(v), static_cast<uint32_t>(seed));
  }

  vt::Faults faults;
  // Rules are added in order; the first malformed one ends the program with its error.
  for (const QString& rule : p.values("fail"))
    if (!faults.add(rule.toStdString(), error)) return fail(error);
  if (p.isSet("drop-walk-after")) {
    if (!intOption("drop-walk-after", 0, INT64_MAX, v))
      return fail("--drop-walk-after: not a count");
    faults.dropWalkAfter = v;
  }
  if (p.isSet("latency")) {
    if (!intOption("latency", 0, 3600000, v)) return fail("--latency: not milliseconds");
    faults.latencyMs = static_cast<int>(v);
  }
  if (p.isSet("connect-latency")) {
    // Without --latency only the connect waits, since latencyMs stays 0.
    if (!intOption("connect-latency", 0, 3600000, v))
      return fail("--connect-latency: not milliseconds");
    faults.connectLatencyMs = static_cast<int>(v);
  }

  vt::Limits limits;
  // These four options always have a default, so they are parsed whether given or not.
  if (!intOption("hello-timeout", 0, INT32_MAX, v)) return fail("--hello-timeout: not ms");
  limits.helloTimeoutMs = static_cast<int>(v);
  if (!intOption("idle-timeout", 0, INT32_MAX, v)) return fail("--idle-timeout: not ms");
  limits.idleTimeoutMs = static_cast<int>(v);
  if (!intOption("send-timeout", 0, INT32_MAX, v)) return fail("--send-timeout: not ms");
  limits.sendTimeoutMs = static_cast<int>(v);
  if (!intOption("max-waiting", 0, 1000, v)) return fail("--max-waiting: not a count");
  limits.maxWaiting = static_cast<size_t>(v);
  // Left unset, limits keeps kMaxFetch entries per fetch.
  if (p.isSet("packet")) {
    if (!intOption("packet", 1, vt::kMaxFetch, v))
      return fail("--packet: not a count from 1 to " + std::to_string(vt::kMaxFetch));
    limits.packet = static_cast<int32_t>(v);
  }

  // Saves before serving, so overrides and seeded data reach the file now; clearing afterwards
  // means the server's first save holds only what clients change, and without --state the changes
  // are simply dropped.
  if (file && !file->save(terminal.s, terminal.changes, error)) return fail(error);
  terminal.changes.clear();

  vt::Journal journal;
  if (p.isSet("journal") && !journal.open(p.value("journal").toStdString(), error))
    return fail(error);

  // Installed before the server runs, as Server::run requires.
  vt::net::catchStopRequests();
  vt::Server server(terminal, file.get(), journal, faults, limits);
  std::string address = p.value("bind").toStdString();
  // Listening comes before the port file and the banner, so with --port 0 both report the port
  // actually picked.
  if (!server.listen(address, static_cast<int>(port), error)) return fail(error);
  if (p.isSet("port-file")) {
    std::string path = p.value("port-file").toStdString();
    std::string text = std::to_string(server.port()) + "\n";
    // Written only once listening, so whoever reads the file finds a port that already accepts
    // connections.
    if (!vt::files::replace(path, text.data(), text.size(), error)) return fail(error);
  }
  std::printf("vterminal listening on %s:%d\n", address.c_str(), server.port());
  // Flushed at once: when stdout is a pipe it is fully buffered and a reader waiting for this line
  // would not see it.
  std::fflush(stdout);

  // Returns once a stop is requested; the state is saved after each change, so nothing is left to
  // save here.
  server.run();
  return 0;
}
