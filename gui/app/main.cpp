#include <QApplication>
#include <QSessionManager>
#include <QTimer>
#include <cstdio>

#include "app/Program.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "common/StopSignals.h"
#include "widgets/Dlg.h"
#include "widgets/QtDialogs.h"

namespace {

// Qt ends the program with an abort when the window system it looks for is
// not there; without any display named, say so instead.
bool DisplayMissing() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  return qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
         qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#else
  return false;
#endif
}

// The program must go (a stop signal, the session ending): the download or
// batch under way ends after the record in hand and enables its terminals;
// no box waits for an answer any more (one open now closes with the safe
// answer, later ones go to standard error); the event loops end, and the
// program with them once the handler under way has returned.
void EndProgram(Tfrmgiris& Window) {
  Window.StopTerminalWork();
  SetDefaultDialogs(nullptr);
  QCoreApplication::exit(kExitStopped);
}

}  // namespace

int main(int argc, char* argv[]) {
  // The command line needs no window system: it is decided before any
  // widget application (which would want a display) exists.
  const TProgramOptions options = ReadProgramOptions(argc, argv);
  if (options.CommandLine) {
    PrepareConsole();
    QCoreApplication app(argc, argv);
    return RunCommandLine(options);
  }
  if (DisplayMissing()) {
    std::fputs(
        "meridox: pencere için ekran bulunamadı (DISPLAY ya da WAYLAND_DISPLAY yok);\n"
        "komut satırı için: meridox --help\n",
        stderr);
    return kExitUsage;
  }
  QApplication app(argc, argv);
  SetDefaultDialogs(&QtDialogs());
  const QString folder = OpenProgramFolder(options.Folder);
  if (folder.isEmpty()) return kExitUsage;
  TProgram program(folder);
  TStopSignals stop;
  QObject::connect(&stop, &TStopSignals::Stopping, &app,
                   [&program] { EndProgram(*program.giris); });
  // Windows asks first whether the session may end, then ends it; the
  // desktop session managers of Linux ask the same way.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &app,
                   [&program](QSessionManager&) { EndProgram(*program.giris); });
  program.giris->show();
  // Asked before the event loop ran: its handler had nothing to stop yet.
  if (TStopSignals::Asked()) return kExitStopped;
  if (options.QuitAfterStart) QTimer::singleShot(0, &app, &QCoreApplication::quit);
  return app.exec();
}
