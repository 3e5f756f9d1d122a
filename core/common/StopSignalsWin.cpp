#include <QWinEventNotifier>
#include <thread>

#include <windows.h>

#include "common/StopSignals.h"

namespace {

// Codes of the requests: a console event's number + 1 (CTRL_C_EVENT is 0),
// and the session's end as a window hears it.
constexpr int kSessionEnding = 100;

// Windows ends the process once the handler of a closed console or an ending
// session returns (and anyway once its time limit passes: 5 seconds after a
// console is closed, some more at a logoff or shutdown). The handler waits
// this long at most; the program normally ends by itself before, with its
// own exit status, which also ends the waiting thread.
constexpr DWORD kKeepAliveMs = 30000;

// Set by the handlers to wake the object's thread; made once, kept for the
// process's life, so a late handler never signals a closed handle.
HANDLE wake = nullptr;

void Noted(int Code) {
  stopsignals::Note(Code);
  stopsignals::Wake();
}

BOOL WINAPI OnConsoleEvent(DWORD Type) {
  switch (Type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      Noted(static_cast<int>(Type) + 1);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Noted(static_cast<int>(Type) + 1);
      Sleep(kKeepAliveMs);
      return TRUE;
    default:
      return FALSE;
  }
}

// A program that has loaded user32 (every Qt program) hears of a logoff or
// shutdown through its top-level windows, not its console: a hidden window
// of its own, on a thread of its own, so it is heard whatever the main
// thread is doing.
LRESULT CALLBACK SessionWindowProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
  switch (Message) {
    case WM_QUERYENDSESSION:
      Noted(kSessionEnding);
      return TRUE;
    case WM_ENDSESSION:
      if (W) {
        Noted(kSessionEnding);
        // The process goes once this returns.
        Sleep(kKeepAliveMs);
      }
      return 0;
    default:
      return DefWindowProcW(Window, Message, W, L);
  }
}

const wchar_t kSessionWindowClass[] = L"MeridoxSessionEnd";

}  // namespace

struct TStopSignals::TPlatform {
  QWinEventNotifier* Notifier = nullptr;
  std::thread SessionThread;
  DWORD SessionThreadId = 0;
};

QString stopsignals::NameOf(int Code) {
  switch (Code) {
    case CTRL_C_EVENT + 1:
      return QStringLiteral("Ctrl+C");
    case CTRL_BREAK_EVENT + 1:
      return QStringLiteral("Ctrl+Break");
    case CTRL_CLOSE_EVENT + 1:
      return QStringLiteral("konsol penceresi kapatıldı");
    case CTRL_LOGOFF_EVENT + 1:
    case kSessionEnding:
      return QStringLiteral("oturum kapanıyor");
    case CTRL_SHUTDOWN_EVENT + 1:
      return QStringLiteral("bilgisayar kapanıyor");
    default:
      return QStringLiteral("olay %1").arg(Code);
  }
}

void stopsignals::Wake() {
  if (wake) SetEvent(wake);
}

void TStopSignals::Install() {
  platform_ = new TPlatform;
  if (!wake) wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (wake) {
    ResetEvent(wake);
    platform_->Notifier = new QWinEventNotifier(wake, this);
    connect(platform_->Notifier, &QWinEventNotifier::activated, this, [this] {
      ResetEvent(wake);
      Woken();
    });
  }
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);

  // The hidden window's thread: made and run until Uninstall asks it to end.
  HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD* id = &platform_->SessionThreadId;
  platform_->SessionThread = std::thread([ready, id] {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSW type{};
    type.lpfnWndProc = SessionWindowProc;
    type.hInstance = module;
    type.lpszClassName = kSessionWindowClass;
    RegisterClassW(&type);  // fails harmlessly when an earlier object registered it
    // A top-level window (never shown): message-only windows hear no
    // session messages.
    HWND window = CreateWindowExW(0, kSessionWindowClass, L"", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                                  nullptr, module, nullptr);
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists now
    *id = GetCurrentThreadId();
    SetEvent(ready);
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (window) DestroyWindow(window);
  });
  if (ready) {
    WaitForSingleObject(ready, INFINITE);
    CloseHandle(ready);
  }
}

void TStopSignals::Uninstall() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  if (platform_->SessionThread.joinable()) {
    PostThreadMessageW(platform_->SessionThreadId, WM_QUIT, 0, 0);
    // A thread keeping the process alive for an ending session would hold
    // the program's own end back: the end of the process ends it instead.
    if (Asked())
      platform_->SessionThread.detach();
    else
      platform_->SessionThread.join();
  }
  delete platform_->Notifier;
  delete platform_;
  platform_ = nullptr;
}
