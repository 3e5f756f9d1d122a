/*
 * Keeps the program's one session in a file-level pointer that the constructor sets and the
 * destructor clears, so Session() and the busy guards reach it from anywhere. Start must run
 * before any binding call: it fixes AppPath, picks the library, makes the binding and the record
 * of disabled terminals that every further binding from MoreTerminalSdks shares. Connect,
 * Disconnect and Close all pass through SetConnected, which tells the connection watchers.
 * TTerminalBusy guards count nested busy spans and tell the busy watchers only on the first and
 * last.
 */
#include "session/TerminalSession.h"

#include <QCoreApplication>

#include "data/DM.h"
#include "data/IniFile.h"
#include "sdk/HostSdk.h"
#include "sdk/SdkChoice.h"

namespace {
// Session() dereferences this without a check; HasSession is the way to learn whether a session
// exists.
TTerminalSession* current = nullptr;
}

TTerminalSession& Session() {
  return *current;
}
bool HasSession() {
  return current != nullptr;
}

TTerminalSession::TTerminalSession(const QString& AppFolder) : appFolder_(AppFolder) {
  current = this;
}

TTerminalSession::~TTerminalSession() {
  Close();
  // Cleared only while it still points here, so destroying an older session does not unset a newer
  // one.
  if (current == this) current = nullptr;
}

void TTerminalSession::Start() {
  // An empty AppFolder gives the executable's folder; either way one trailing slash is added, e.g.
  // "/opt/app" becomes "/opt/app/".
  appPath_ = appFolder_.isEmpty() ? QCoreApplication::applicationDirPath() : appFolder_;
  if (!appPath_.endsWith(QLatin1Char('/'))) appPath_ += QLatin1Char('/');
  sdkChoice_ = ChooseSdk(SdkFolders(appPath_));
  sdk_ = std::make_unique<TFKAttendObject>(MakeSdkLoader(sdkChoice_));
  disabled_ = std::make_unique<TDisabledTerminals>(appPath_);
  sdk_->SetDisabledRecord(disabled_.get());
}

// Every terminal in flight, with the session's own binding, has a host of
// its own when the library is run through hosts.
static_assert(kMaxParallel + 1 <= kMaxHostLoaders);

TSdkFactory TTerminalSession::MoreTerminalSdks() const {
  // A test's entry points serve one binding only.
  if (HasSdkLoaderFactory()) return {};
  std::function<std::unique_ptr<SdkLoader>()> loader;
  switch (sdkChoice_.Kind) {
    case TSdkKind::StandIn:
    case TSdkKind::Host: {
      // The stand-ins keep each connection apart and guard their table of
      // connections, so threads may share them; a host loader starts a host
      // process of its own for each binding.
      const TSdkChoice choice = sdkChoice_;
      // The choice is captured by value, so the factory carries its own copy of the library
      // choice.
      loader = [choice] { return MakeSdkLoader(choice); };
      break;
    }
    case TSdkKind::InProgram: {
      // A vendor library is not known to allow calls from two threads: the
      // further terminals get a host process each, when a host can run the
      // library (a Windows one); one of this platform's is not run twice.
      if (PeMachine(sdkChoice_.File) == 0) return {};
      THostSdkOptions options;
      options.FirstLibrary = sdkChoice_.File;
      options.SecondLibrary = sdkChoice_.SecondFile;
      loader = [options] { return MakeHostLoader(options); };
      break;
    }
    case TSdkKind::None:
      return {};
  }
  // Every binding the factory makes points at the session's own record, which the session keeps
  // owning.
  TDisabledRecord* const record = disabled_.get();
  return [loader, record] {
    auto sdk = std::make_unique<TFKAttendObject>(loader());
    sdk->SetDisabledRecord(record);
    return sdk;
  };
}

QString TTerminalSession::SdkDescription() const {
  return ::SdkDescription(sdkChoice_);
}

QString TTerminalSession::ConnectFailureText() const {
  // With no binding the text is only the hint, or empty when there is none.
  QString text = sdk_ ? sdk_->LastErrorText() : QString();
  const QString hint = VendorLibraryHint(sdkChoice_);
  if (!hint.isEmpty()) text += QLatin1Char('\n') + hint;
  return text;
}

void TTerminalSession::OpenDatabases(
    TfrmDM& DM, const std::function<void(const QString& Text)>& Missing) const {
  DM.OpenLocalDatabases(appPath_, Missing);
}

namespace {
const QString kOptions = QStringLiteral("Options");
const QString kSecondDataFile = QStringLiteral("veriDosya2");
const QString kDeleteAfterRead = QStringLiteral("veriSil");
const QString kParallel = QStringLiteral("Paralel");
QString Flag(bool On) {
  return On ? QStringLiteral("1") : QStringLiteral("0");
}
}  // namespace

TDownloadOptions TTerminalSession::ReadDownloadOptions() const {
  const TIniFile ini(SettingsFile());
  TDownloadOptions options;
  options.SecondDataFile = ini.ReadString(kOptions, kSecondDataFile, {}) == QLatin1String("1");
  options.DeleteAfterRead = ini.ReadString(kOptions, kDeleteAfterRead, {}) == QLatin1String("1");
  bool number = false;
  const int parallel = ini.ReadString(kOptions, kParallel, {}).trimmed().toInt(&number);
  // Clamped: "40" gives 32, "0" gives 1; a missing or non-numeric value leaves the default of 16.
  if (number) options.Parallel = qBound(1, parallel, kMaxParallel);
  return options;
}

void TTerminalSession::WriteDownloadOptions(const TDownloadOptions& Options) const {
  TIniFile ini(SettingsFile());
  ini.WriteString(kOptions, kSecondDataFile, Flag(Options.SecondDataFile));
  ini.WriteString(kOptions, kDeleteAfterRead, Flag(Options.DeleteAfterRead));
  ini.WriteString(kOptions, kParallel, QString::number(Options.Parallel));
}

bool TTerminalSession::Connect(const TConnInfo& Info, const QString& TerminalName) {
  const bool connected = sdk_->Connect(Info);
  // A failed connect also clears the remembered terminal back to number 0 and no name.
  SetConnected(connected, connected ? TConnectedTerminal{Info.MachineNumber, TerminalName}
                                    : TConnectedTerminal{});
  return connected;
}

void TTerminalSession::Disconnect() {
  if (sdk_) sdk_->Disconnect();
  SetConnected(false);
}

void TTerminalSession::SetConnected(bool Connected, const TConnectedTerminal& Terminal) {
  connected_ = Connected;
  terminal_ = Terminal;
  // Iterates a copy, so a watcher whose call adds or removes watchers does not change the vector
  // being walked.
  const QVector<TWatcher> watchers = connectionWatchers_;
  for (const TWatcher& w : watchers) w.Watch(Connected);
}

void TTerminalSession::Close() {
  // A second Close, such as the destructor's after an explicit one, returns here.
  if (!sdk_) return;
  Disconnect();
  sdk_.reset();
}

void TTerminalSession::AddBusyWatcher(QObject* Owner, std::function<void(bool)> Watch) {
  watchers_.append({Owner, std::move(Watch)});
  // With watchContext_ as the context, the connection ends with the session, so this lambda
  // holding this never runs on a destroyed session.
  QObject::connect(Owner, &QObject::destroyed, &watchContext_, [this, Owner] {
    watchers_.removeIf([Owner](const TWatcher& w) { return w.Owner == Owner; });
  });
}

void TTerminalSession::AddConnectionWatcher(QObject* Owner, std::function<void(bool)> Watch) {
  connectionWatchers_.append({Owner, std::move(Watch)});
  QObject::connect(Owner, &QObject::destroyed, &watchContext_, [this, Owner] {
    connectionWatchers_.removeIf([Owner](const TWatcher& w) { return w.Owner == Owner; });
  });
}

void TTerminalSession::SetBusy(bool Busy) {
  const QVector<TWatcher> watchers = watchers_;
  for (const TWatcher& w : watchers) w.Watch(Busy);
}

TTerminalBusy::TTerminalBusy() {
  // Post-increment: only the step from 0 to 1 reports busy; nested guards stay silent. Each guard
  // needs a live session for its whole life.
  if (Session().busy_++ == 0) Session().SetBusy(true);
}

TTerminalBusy::~TTerminalBusy() {
  // Only the last guard to end, taking the count back to 0, reports that the session is no longer
  // busy.
  if (--Session().busy_ == 0) Session().SetBusy(false);
}
