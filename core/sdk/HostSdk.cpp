/*
 * Puts the vendor libraries behind a host process as an SdkLoader. Loading the first library
 * enlists a bridge, reads the library's machine type, finds Wine when the platform needs it and
 * the host program for that type, and starts the host through the bridge; loading the second only
 * reports whether the running host loaded it. Names are resolved to the bridge's forwarding
 * functions of their slots. Problem gives the operator's text, preferring the bridge's trouble
 * over what stopped the loader before the host started. The free functions name the host program
 * and give the pids of running hosts.
 */
#include "sdk/HostSdk.h"

#include <algorithm>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "sdk/HostBridge.h"
#include "sdk/SdkChoice.h"
#include "sdk/SdkPlatform.h"

namespace {

// Machine types of the PE header; Open accepts only these two.
constexpr int kMachineI386 = 0x14c;
constexpr int kMachineAmd64 = 0x8664;

// What a Windows error code of LoadLibrary means for the operator.
QString LoadErrorText(int Code) {
  switch (Code) {
    case 2:
    case 3:
      return QStringLiteral("dosya bulunamadı");
    case 5:
      return QStringLiteral("dosyaya erişim izni yok");
    case 126:
      return QStringLiteral("gerektirdiği başka bir kitaplık bulunamadı");
    case 193:
      return QStringLiteral("bozuk ya da başka bir makine türü için");
    case 1114:
      return QStringLiteral("kitaplığın kendi başlangıcı başarısız oldu");
    default:
      return QStringLiteral("Windows hata kodu %1").arg(Code);
  }
}

// How long a host may take to say hello: 20 s, which a host on a real
// machine never needs; MERIDOX_HOST_START_SECONDS sets another limit for a
// slow machine (one that emulates the processor, say).
int HostStartLimitMs() {
  // Accepts 1 to 3600 seconds: "90" gives 90000 ms, while an unset, non-numeric, zero or larger
  // value gives 20000.
  bool ok = false;
  const int seconds = qEnvironmentVariableIntValue("MERIDOX_HOST_START_SECONDS", &ok);
  return ok && seconds > 0 && seconds <= 3600 ? seconds * 1000 : 20000;
}

// ---------------------------------------------------------------------------
// The loader: finds what the host needs, starts it through the bridge, and
// tells the operator why it cannot be used.

class THostLoader final : public SdkLoader {
 public:
  // Options are copied: Open may clear SecondLibrary in this copy.
  explicit THostLoader(const THostSdkOptions& Options) : options_(Options) {}

  // Enlist comes before Open so the bridge has a place whose forwarders Resolve can hand out; a
  // repeated Load keeps the place it has. The second library starts nothing: it counts as loaded
  // only when the host runs and its SecondStatus is 0.
  bool Load(SdkLibrary Library) override {
    if (Library == SdkLibrary::FK623Attend) {
      if (!bridge_.Enlist()) {
        problem_ = QStringLiteral(
                       "Windows kitaplıkları aynı anda en çok %1 bağlantıda kullanılabilir; "
                       "hepsi kullanımda. Bağlantılardan biri kapanınca yeniden deneyin.")
                       .arg(kMaxHostLoaders);
        return false;
      }
      return Open();
    }
    return bridge_.Running() && bridge_.Hello().SecondStatus == 0;
  }
  // Forwarder gives nullptr when the slot is out of range, the host did not find the name, or the
  // bridge has no place.
  void* Resolve(SdkLibrary Library, const char* Name) override {
    return bridge_.Forwarder(SlotNamed(Library, Name));
  }
  // Only the first library stops the host; unloading the second leaves it running.
  void Unload(SdkLibrary Library) override {
    if (Library == SdkLibrary::FK623Attend) bridge_.Stop();
  }
  bool HoldsWalkAhead() override { return bridge_.HoldsWalkAhead(); }
  // Empty while the host runs. A bridge with no fault gives empty trouble text, so problem_ is
  // shown then.
  QString Problem() const override {
    if (bridge_.Running()) return {};
    const QString trouble = TroubleText(bridge_.Trouble());
    return trouble.isEmpty() ? problem_ : trouble;
  }

 private:
  bool Open();
  THostLaunch Launch() const;
  QString TroubleText(const THostTrouble& Trouble) const;

  THostSdkOptions options_;
  int machine_ = 0;
  QString wine_, host_;
  THostBridge bridge_;
  QString problem_;  // what stood in the way before the host was started
};

// Each check runs before the host starts and sets problem_ on failure; the machine type comes
// first because the Wine lookup and the host program's name depend on it.
bool THostLoader::Open() {
  const QString file = options_.FirstLibrary;
  QString unreadable;
  // An empty unreadable with machine 0 is treated as a file that is no Windows library; a filled
  // unreadable means the file could not be read.
  machine_ = PeMachine(file, &unreadable);
  if (machine_ != kMachineI386 && machine_ != kMachineAmd64) {
    problem_ =
        !unreadable.isEmpty()
            ? QStringLiteral("%1 kullanılamıyor: dosya okunamadı (%2).").arg(file, unreadable)
        : machine_ == 0
            ? QStringLiteral("%1 kullanılamıyor: bir Windows kitaplığı değil.").arg(file)
            : QStringLiteral(
                  "%1 kullanılamıyor: makine türü 0x%2; 32 bit (i386) ya da "
                  "64 bit (x86-64) bir Windows kitaplığı gerekli.")
                  .arg(file)
                  .arg(machine_, 4, 16, QLatin1Char('0'));
    return false;
  }
  const bool throughWine = SdkPlatform::HostThroughWine();
  if (throughWine)
    wine_ = options_.Wine.isEmpty() ? SdkPlatform::FindWine(machine_) : options_.Wine;
  if (throughWine && (wine_.isEmpty() || !QFileInfo(wine_).isExecutable())) {
    problem_ =
        QStringLiteral(
            "%1 bir Windows kitaplığı (%2); Linux'ta Wine ile çalışır, ama Wine "
            "bulunamadı. Kurmak için root olarak: %3")
            .arg(file,
                 machine_ == kMachineI386 ? QStringLiteral("32 bit") : QStringLiteral("64 bit"),
                 SdkPlatform::WineInstallCommand(machine_));
    return false;
  }
  const QString hostFolder =
      options_.HostFolder.isEmpty() ? QCoreApplication::applicationDirPath() : options_.HostFolder;
  host_ = QDir(hostFolder).filePath(HostProgram(machine_));
  if (!QFileInfo::exists(host_)) {
    problem_ = QStringLiteral("%1 için gereken %2 bulunamadı (%3).")
                   .arg(file, HostProgram(machine_), QDir::toNativeSeparators(hostFolder));
    return false;
  }
  if (!options_.SecondLibrary.isEmpty() && PeMachine(options_.SecondLibrary) != machine_) {
    // A second library of another machine type cannot load beside the first;
    // the program works without it, as without any.
    qWarning("%s: another machine type than %s; not used", qPrintable(options_.SecondLibrary),
             qPrintable(file));
    options_.SecondLibrary.clear();
  }
  // On failure the bridge's Trouble is set, and Problem shows it instead of problem_.
  if (!bridge_.Open(Launch())) return false;
  // The host started, but the first library failed: FirstStatus holds its Windows error code. Once
  // the host is stopped the bridge has no fault, so Problem reports this problem_.
  if (bridge_.Hello().FirstStatus != 0) {
    problem_ =
        QStringLiteral("%1 yüklenemedi: %2.").arg(file, LoadErrorText(bridge_.Hello().FirstStatus));
    bridge_.Stop();
    return false;
  }
  return true;
}

// wine with the host and the libraries' absolute paths; the host turns them
// into the drive paths Wine gives them.
THostLaunch THostLoader::Launch() const {
  // Through Wine, wine is the program and the host the first argument; the libraries follow as
  // absolute native paths.
  THostLaunch launch;
  const auto path = [](const QString& File) {
    return QDir::toNativeSeparators(QFileInfo(File).absoluteFilePath());
  };
  const bool throughWine = SdkPlatform::HostThroughWine();
  launch.Command.Program = throughWine ? wine_ : host_;
  if (throughWine) launch.Command.Arguments << host_;
  launch.Command.Arguments << path(options_.FirstLibrary);
  if (!options_.SecondLibrary.isEmpty()) launch.Command.Arguments << path(options_.SecondLibrary);
  // Wine's own chatter off, and no offer to install its .NET or HTML
  // engines when it creates a prefix, unless the operator asked otherwise.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Set whether or not Wine is used, and only where the operator's environment lacks them.
  if (!env.contains(QStringLiteral("WINEDEBUG")))
    env.insert(QStringLiteral("WINEDEBUG"), QStringLiteral("-all"));
  if (!env.contains(QStringLiteral("WINEDLLOVERRIDES")))
    env.insert(QStringLiteral("WINEDLLOVERRIDES"), QStringLiteral("mscoree,mshtml="));
  launch.Command.Environment = env;
  // The host's hello must report the same Bits, or the bridge fails with OtherRevision.
  launch.Bits = machine_ == kMachineI386 ? 32 : 64;
  const int given = options_.HelloTimeoutMs;
  // Evaluated at each start, so a restarted host sees the current variable and prefix. A positive
  // given time-out wins; with no Wine prefix yet, the limit is raised to at least 180 s.
  launch.HelloLimitMs = [given] {
    if (given > 0) return given;
    const int usual = HostStartLimitMs();
    return SdkPlatform::WinePrefixMissing() ? std::max(usual, 180000) : usual;
  };
  return launch;
}

// Faults with a fixed cause return their text directly; Silent, NotProtocol and Ended also get the
// host's last standard error line, credited to Wine when the host runs through it. LimitMs is
// shown in seconds: 20000 gives 20.
QString THostLoader::TroubleText(const THostTrouble& Trouble) const {
  const QString file = options_.FirstLibrary;
  const QString hostName = HostProgram(machine_);
  const bool throughWine = SdkPlatform::HostThroughWine();
  const QString withWine = SdkPlatform::WithWine();
  QString text;
  switch (Trouble.Fault) {
    case THostFault::None:
      return {};
    case THostFault::NotStarted:
      return QStringLiteral("%1 açılamadı: %2 başlatılamadı (%3).")
          .arg(file, QDir::toNativeSeparators(throughWine ? wine_ : host_), Trouble.StartError);
    case THostFault::OtherRevision:
      return QStringLiteral("%1 %2açılamadı: %3 bu programın sürümüne ait değil.")
          .arg(file, withWine, hostName);
    case THostFault::LibraryChanged:
      return QStringLiteral("%1 program açıkken değişti; programı yeniden başlatın.").arg(file);
    case THostFault::Silent:
      text = QStringLiteral("%1 %2açılamadı: %3 %4 saniye içinde yanıt vermedi.")
                 .arg(file, withWine, hostName)
                 .arg(Trouble.LimitMs / 1000.0);
      break;
    case THostFault::NotProtocol:
      text = QStringLiteral("%1 %2açılamadı: %3 bu programın protokolüne uymayan bir yanıt verdi.")
                 .arg(file, withWine, hostName);
      break;
    case THostFault::Ended:
      text = QStringLiteral("%1 %2açılamadı: %3 başlar başlamaz kapandı.")
                 .arg(file, withWine, hostName);
      // A 32-bit library under Wine whose host ends at once gets a hint on installing wine32.
      if (machine_ == kMachineI386 && throughWine)
        text += QStringLiteral(
                    " 32 bit kitaplıklar için wine32 gerekli (ve 32 bit programları "
                    "çalıştırabilen bir sistem). Kurmak için root olarak: %1")
                    .arg(SdkPlatform::WineInstallCommand(machine_));
      break;
  }
  if (!Trouble.LastErrorLine.isEmpty())
    text += QStringLiteral(" (%1: %2)")
                .arg(throughWine ? QStringLiteral("Wine") : hostName, Trouble.LastErrorLine);
  return text;
}

}  // namespace

// Any machine type other than i386 gets the 64-bit host's name.
QString HostProgram(int Machine) {
  return Machine == kMachineI386 ? QStringLiteral("sdkhost-i686.exe")
                                 : QStringLiteral("sdkhost-x86_64.exe");
}

std::unique_ptr<SdkLoader> MakeHostLoader(const THostSdkOptions& Options) {
  return std::make_unique<THostLoader>(Options);
}

qint64 HostPid() {
  return THostBridge::LatestPid();
}

QList<qint64> HostPids() {
  return THostBridge::Pids();
}
