#include <QProcess>

#include <windows.h>

#include "sdk/SdkPlatform.h"

namespace SdkPlatform {

namespace {
constexpr int kMachineAmd64 = 0x8664;
}  // namespace

QString NativeLibraryFile(const QString& Name) {
  return Name + QStringLiteral(".dll");
}

// A library of the program's own machine type loads into it, unless
// MERIDOX_SDK_HOST=1 asks for the host (for a DLL that misbehaves inside the
// program); any other goes to the host, which also says what is wrong.
bool LoadsInProgram(int Machine) {
  return Machine == kMachineAmd64 && qEnvironmentVariable("MERIDOX_SDK_HOST") != "1";
}

// The host is a Windows program: it runs directly.
bool HostThroughWine() {
  return false;
}
QString FindWine(int) {
  return {};
}
bool WinePrefixMissing() {
  return false;
}
QString WineInstallCommand(int) {
  return {};
}
QString WithWine() {
  return {};
}

// Without a console a process hears no Ctrl+C, Ctrl+Break or closed
// console; its pipes are handed over all the same.
void KeepHostFromConsoleSignals(QProcess& Host) {
  Host.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments* Arguments) {
    Arguments->flags = (Arguments->flags & ~DWORD(CREATE_NO_WINDOW)) | DETACHED_PROCESS;
  });
}

QString HostWay(const QString& HostName) {
  return QStringLiteral("%1 ile").arg(HostName);
}

}  // namespace SdkPlatform
