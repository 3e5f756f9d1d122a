#!/usr/bin/env bash
# Tests the Windows installer in a fresh 64-bit Wine prefix of its own:
#   test-installer.sh [SETUP_EXE]
# (default: the newest meridox-*-x64-setup.exe in dist/ of
# $MERIDOX_WINDOWS_BUILD_DIR or build-windows/, made by scripts/build-windows.sh).
# Under Program Files: a silent install (/S); the installed meridox.com
# prints the version that the setup's name carries, and --check with no
# terminals ends as on Linux (status 0, the totals line), its program folder
# being %LOCALAPPDATA%\Meridox with the empty databases copied in; a
# download run with a fresh %LOCALAPPDATA% (a scheduled task under another
# account) fails with status 2 and says why, and with --folder naming the
# operator's folder works on its terminal list; the operator's guide is in
# kilavuz\ beside the program; the Start-menu shortcuts (the guide's
# "Kullanım Kılavuzu" opening its index page) and the uninstall key with its
# values are there; the demo launcher runs the command line against its
# three terminals (when their ports are free); a silent uninstall removes
# the program's files, the shortcuts and the key, leaves Data.mdb and
# Log.mdb beside it and keeps %LOCALAPPDATA%\Meridox.
# Into a folder with Turkish letters and spaces (/D=C:\Şube Çıkış\Meridox),
# holding an earlier version's data (a terminal row in its Data.mdb,
# Settings.ini, veri.txt): the program keeps its data in %LOCALAPPDATA%
# and takes that data along, saying so; installing again, installing over an
# earlier uninstaller that deletes the databases, and uninstalling leave
# every Data.mdb and Log.mdb byte for byte as they were.
# Exit status 0 when all holds, 77 (skipped, with the reason) without
# wine64 or without a setup and makensis to make one, 1 otherwise.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="$(realpath -m -- "${MERIDOX_WINDOWS_BUILD_DIR:-$root/build-windows}")"
started=$SECONDS

skip() {
  echo "SKIP: $*"
  exit 77
}
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || skip "wine64 is not installed ($wine)"
# shellcheck disable=SC2012 # names made by build-windows.sh, no odd letters
setup="${1:-$(ls -t "$build"/dist/meridox-*-x64-setup.exe 2>/dev/null | head -n 1 || true)}"
if [ -z "$setup" ] || [ ! -f "$setup" ]; then
  command -v makensis >/dev/null || skip "no installer and no makensis (nsis) to make one"
  fail "no installer found: run scripts/build-windows.sh first (or give its path)"
fi
setup="$(realpath -- "$setup")"
version="$(basename "$setup" | sed -n 's/^meridox-\(.*\)-x64-setup\.exe$/\1/p')"
[ -n "$version" ] || fail "$setup: not named meridox-VERSION-x64-setup.exe"

tmp="$(mktemp -d)"
export WINEPREFIX="$tmp/prefix" WINEARCH=win64 WINELOADER="$wine" WINEDEBUG=-all
# No menu entries, file types or desktop links of the prefix into $HOME;
# no Mono or Gecko download prompt in a prefix that needs neither.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
# Nothing here needs a display: no window may wait for a click.
unset MERIDOX_HOME DISPLAY WAYLAND_DISPLAY
# Wine reads the Turkish letters of the command lines in the locale's
# encoding.
export LC_ALL=C.UTF-8
server=/usr/lib/wine/wineserver64
[ -x "$server" ] || server=/usr/lib/wine/wineserver
cleanup() {
  "$server" -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

step() { echo "== $* ($((SECONDS - started)) s)"; }
run() { "$wine" "$@" 2>"$tmp/stderr" | tr -d '\r'; }
# Runs a command line in cmd, where %LOCALAPPDATA% can be set: Wine sets it
# itself for every program it starts. A folder with spaces is reached with
# "cd /d", which takes the rest of its command as the folder.
in_cmd() { run cmd /c "$*"; }
# sqlite3 on the host: Windows has none.
terminal_row() { # DATABASE NAME: a row that fails at once (its number is no number)
  sqlite3 -bail "$1" "insert into Terminal (Terminal,TerminalNo,Tip,ComPort,ComBaud,Ip,NetPort,Sifre) values ('$2','x','usb','1','9600','','','0')"
}
terminal_count() { sqlite3 "$1" "select count(*) from Terminal"; }
sums() { (cd "$1" && sha256sum "${@:2}"); }
# The prefix's registry, from its own reg.exe: 64-bit view.
reg_value() {
  "$wine" reg query "$1" /v "$2" /reg:64 2>/dev/null | tr -d '\r' |
    sed -n "s/^ *$2 *REG_[A-Z_]* *//p"
}

step "new Wine prefix"
"$wine" wineboot --init >/dev/null 2>&1
"$server" -w
drive="$WINEPREFIX/drive_c"
user_dir="$(find "$drive/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)"
program="$drive/Program Files/Meridox"
data="$user_dir/AppData/Local/Meridox"
menu="$drive/ProgramData/Microsoft/Windows/Start Menu/Programs/Meridox"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Meridox'

step "silent install of $(basename "$setup")"
"$wine" "$setup" /S || fail "the installer ended with status $?"
"$server" -w
for f in meridox.exe meridox.com meridox-demo.exe vterminal.exe sdkhost-x86_64.exe \
  stand-in/FK623Attend.dll Data.mdb Log.mdb demo/Data.mdb kilavuz/index.html \
  kilavuz/_static/kilavuz.css kilavuz/search.html kilavuz/kilavuz-tek-sayfa.html uninstall.exe; do
  [ -f "$program/$f" ] || fail "not installed: $f"
done

step "meridox.com --version"
out="$(run 'C:\Program Files\Meridox\meridox.com' --version)" || fail "--version: status $?"
[ "$out" = "meridox $version" ] || fail "--version printed '$out', not 'meridox $version'"

step "meridox.com --check with no terminals"
status=0
out="$(run 'C:\Program Files\Meridox\meridox.com' --check)" || status=$?
[ "$status" = 0 ] || fail "--check: status $status: $out $(cat "$tmp/stderr")"
# The library in use first: the installed stand-ins, since no vendor DLL is there.
expected="Terminal kitaplığı: deneme kitaplığı (yalnızca deneme terminalleriyle konuşur)
İşlem tamamlandı. Terminal: 0, Hatalı: 0"
[ "$out" = "$expected" ] || fail "--check printed '$out'"
for f in Data.mdb Log.mdb; do
  [ -f "$data/$f" ] || fail "--check: no $f in %LOCALAPPDATA%\\Meridox"
  cmp -s "$data/$f" "$program/$f" || fail "--check: $f is not the installed empty one"
done
if [ -e "$program/veri.txt" ] || [ -e "$program/Settings.ini" ]; then
  fail "the installed program wrote into Program Files"
fi

step "a task under another account: --download-all with a fresh %LOCALAPPDATA%"
status=0
out="$(in_cmd 'set LOCALAPPDATA=C:\taze&& cd /d C:\Program Files\Meridox&& meridox.com --download-all')" ||
  status=$?
said="$(tr -d '\r' <"$tmp/stderr")"
[ "$status" = 2 ] || fail "--download-all over no terminal: status $status, not 2: $out $said"
grep -qF 'meridox: terminal listesi boş, hiçbir terminalden veri alınmadı: C:\taze\Meridox\Data.mdb. Zamanlanmış görev başka bir kullanıcı hesabıyla çalışıyorsa' <<<"$said" ||
  fail "--download-all over no terminal did not say why: $said"
[ ! -e "$drive/taze/Meridox/veri.txt" ] || fail "--download-all over no terminal wrote veri.txt"
# The operator's folder, named: its terminal is tried.
terminal_row "$data/Data.mdb" "Ana Kapı"
# shellcheck disable=SC1003 # Windows' backslashes, not an escaped quote
data_win='C:\users\'"$(basename "$user_dir")"'\AppData\Local\Meridox'
status=0
out="$(in_cmd "set LOCALAPPDATA=C:\taze&& cd /d C:\Program Files\Meridox&& meridox.com --download-all --folder $data_win")" ||
  status=$?
[ "$status" = 1 ] && grep -qx "Ana Kapı: HATA - .*" <<<"$out" &&
  grep -qx "İşlem tamamlandı. Terminal: 1, Hatalı: 1, Toplam Kayıt: 0" <<<"$out" ||
  fail "--download-all --folder did not work on the operator's list: status $status: $out $(cat "$tmp/stderr")"
user_sums="$(sums "$data" Data.mdb Log.mdb)"

step "Start-menu shortcuts"
for lnk in "Meridox.lnk" "Meridox (deneme terminalleri).lnk" "Kullanım Kılavuzu.lnk" \
  "Kullanım Kılavuzu (yazdırmak için).lnk"; do
  [ -f "$menu/$lnk" ] || fail "no shortcut $lnk in $menu"
done
grep -qa 'meridox-demo.exe' "$menu/Meridox (deneme terminalleri).lnk" ||
  fail "the demo shortcut does not start meridox-demo.exe"
grep -qa 'kilavuz\\index.html' "$menu/Kullanım Kılavuzu.lnk" ||
  fail "the guide's shortcut does not open kilavuz\\index.html"
grep -qa 'kilavuz\\kilavuz-tek-sayfa.html' "$menu/Kullanım Kılavuzu (yazdırmak için).lnk" ||
  fail "the printable guide's shortcut does not open kilavuz\\kilavuz-tek-sayfa.html"
ls "$program"/kilavuz/_images/*.png >/dev/null 2>&1 || fail "the guide has no pictures"

step "uninstall key"
[ "$(reg_value "$key" DisplayVersion)" = "$version" ] || fail "DisplayVersion is not $version"
[ "$(reg_value "$key" DisplayName)" = Meridox ] || fail "DisplayName is not Meridox"
for v in Publisher UninstallString QuietUninstallString InstallLocation EstimatedSize; do
  [ -n "$(reg_value "$key" "$v")" ] || fail "no $v under $key"
done
reg_value "$key" QuietUninstallString | grep -q '/S$' || fail "QuietUninstallString lacks /S"

step "demo launcher: --check against the three demo terminals"
if ss -ltn 2>/dev/null | grep -qE ':(5005|47010|47101)\b'; then
  echo "skipped: a demo port (5005, 47010, 47101) is taken on this machine"
else
  status=0
  out="$(run 'C:\Program Files\Meridox\meridox-demo.exe' --check)" || status=$?
  [ "$status" = 0 ] || fail "meridox-demo --check: status $status: $out $(cat "$tmp/stderr")"
  for t in "Demo Ethernet" "Demo USB" "Demo COM1"; do
    grep -qx "$t: bağlantı başarılı" <<<"$out" || fail "meridox-demo --check: no success for $t: $out"
  done
  [ -f "$data/demo/terminaller/demo-lan.json" ] || fail "the demo terminals keep no state"
  if ss -ltn 2>/dev/null | grep -qE ':(5005|47010|47101)\b'; then
    fail "the demo terminals still listen after the program ended"
  fi
fi

step "silent uninstall"
installed_sums="$(sums "$program" Data.mdb Log.mdb)"
"$wine" 'C:\Program Files\Meridox\uninstall.exe' /S || fail "the uninstaller ended with status $?"
# It runs on as a copy of itself in the temporary folder: wait for it.
"$server" -w
# The databases beside the program may be an operator's: they stay.
# shellcheck disable=SC2012 # names made by this script and the installer
[ "$(ls -A "$program" | tr '\n' ' ')" = "Data.mdb Log.mdb " ] ||
  fail "the uninstaller left other than Data.mdb and Log.mdb: $(ls -A "$program")"
[ "$(sums "$program" Data.mdb Log.mdb)" = "$installed_sums" ] ||
  fail "the uninstaller changed Data.mdb or Log.mdb beside the program"
[ ! -e "$menu" ] || fail "the Start-menu folder is still there"
[ -z "$(reg_value "$key" DisplayVersion)" ] || fail "the uninstall key is still there"
[ "$(sums "$data" Data.mdb Log.mdb)" = "$user_sums" ] ||
  fail "the uninstaller changed the user's databases"
rm -r "$program"

# An earlier version counted a program installed outside Program Files as a
# copied folder and kept the operator's data beside it.
branch_win='C:\Şube Çıkış\Meridox'
branch="$drive/Şube Çıkış/Meridox"
install_branch() {
  # /D= must be the last argument and carries no quotes, whatever its
  # spaces: cmd hands the line over as it is.
  in_cmd "$(printf 'Z:%s' "${setup//\//\\}") /S /D=$branch_win" >/dev/null ||
    fail "the installer ended with status $? for $branch_win: $(cat "$tmp/stderr")"
  "$server" -w
  for f in meridox.exe meridox.com Data.mdb Log.mdb uninstall.exe; do
    [ -f "$branch/$f" ] || fail "not installed into $branch_win: $f"
  done
  [ -z "$(find "$branch" -maxdepth 1 -name '*.kurulum-sirasinda')" ] ||
    fail "a database set aside during the installation was not put back"
}

step "silent install into $branch_win"
install_branch
terminal_row "$branch/Data.mdb" "Şube Kapı"
printf '[Options]\r\nveriDosya2=1\r\n' >"$branch/Settings.ini"
printf '00042 05/03/2024 08:07:09 01\r\n' >"$branch/veri.txt"
branch_sums="$(sums "$branch" Data.mdb Log.mdb Settings.ini veri.txt)"

step "the installed program takes the earlier version's data along"
status=0
out="$(in_cmd "set LOCALAPPDATA=C:\ikinci&& cd /d $branch_win&& meridox.com --check")" || status=$?
said="$(tr -d '\r' <"$tmp/stderr")"
second="$drive/ikinci/Meridox"
grep -qF "meridox: Program kurulu olduğundan verilerini kendi klasöründe ($branch_win) tutmaz. Veriler bundan sonra C:\ikinci\Meridox klasöründe tutulur; Data.mdb, Log.mdb, Settings.ini programın klasöründen oraya kopyalandı." <<<"$said" ||
  fail "the first start did not say it took the data along: $said"
[ "$status" = 1 ] && grep -qx "İşlem tamamlandı. Terminal: 1, Hatalı: 1" <<<"$out" ||
  fail "the terminal list did not come along: status $status: $out $said"
[ "$(terminal_count "$second/Data.mdb")" = 1 ] || fail "the user's Data.mdb holds no terminal row"
cmp -s "$branch/Log.mdb" "$second/Log.mdb" && cmp -s "$branch/Settings.ini" "$second/Settings.ini" ||
  fail "Log.mdb or Settings.ini was not taken along byte for byte"
[ ! -e "$second/veri.txt" ] || fail "veri.txt was moved"
in_cmd "set LOCALAPPDATA=C:\ikinci&& cd /d $branch_win&& meridox.com --check" >/dev/null || true
[ -z "$(tr -d '\r' <"$tmp/stderr")" ] || fail "the second start said more: $(cat "$tmp/stderr")"
second_sums="$(sums "$second" Data.mdb Log.mdb Settings.ini)"
user_sums="$(sums "$data" Data.mdb Log.mdb)"
every_database_kept() { # STEP
  [ "$(sums "$branch" Data.mdb Log.mdb Settings.ini veri.txt)" = "$branch_sums" ] ||
    fail "$1 changed the databases, Settings.ini or veri.txt in $branch_win"
  [ "$(sums "$second" Data.mdb Log.mdb Settings.ini)" = "$second_sums" ] ||
    fail "$1 changed the user's databases in C:\ikinci\Meridox"
  [ "$(sums "$data" Data.mdb Log.mdb)" = "$user_sums" ] ||
    fail "$1 changed the user's databases in $data_win"
}

step "installing again into $branch_win"
install_branch
every_database_kept "installing again"

step "installing over an earlier uninstaller that deletes the databases"
# What the earlier version's uninstaller did to the databases beside it.
cat >"$tmp/earlier.nsi" <<'NSI'
Unicode true
Target amd64-unicode
SilentInstall silent
RequestExecutionLevel user
OutFile "earlier-uninstall.exe"
Section
  Delete "$EXEDIR\Data.mdb"
  Delete "$EXEDIR\Log.mdb"
  FileOpen $0 "$EXEDIR\..\earlier-uninstaller-ran.txt" w
  FileClose $0
SectionEnd
NSI
command -v makensis >/dev/null || skip "no makensis (nsis) for the earlier uninstaller"
(cd "$tmp" && makensis -V1 earlier.nsi) || fail "makensis could not make the earlier uninstaller"
cp "$tmp/earlier-uninstall.exe" "$branch/uninstall.exe"
install_branch
[ -f "$branch/../earlier-uninstaller-ran.txt" ] || fail "the installer did not run the earlier uninstaller"
rm "$branch/../earlier-uninstaller-ran.txt"
every_database_kept "installing over an earlier uninstaller"

step "silent uninstall from $branch_win"
in_cmd "cd /d $branch_win&& uninstall.exe /S" >/dev/null || fail "the uninstaller ended with status $?"
"$server" -w
# shellcheck disable=SC2012 # names made by this script and the installer
[ "$(ls -A "$branch" | tr '\n' ' ')" = "Data.mdb Log.mdb Settings.ini veri.txt " ] ||
  fail "the uninstaller left other than the operator's files: $(ls -A "$branch")"
[ -z "$(reg_value "$key" DisplayVersion)" ] || fail "the uninstall key is still there"
every_database_kept "uninstalling"

echo "PASS: installer $(basename "$setup") in $((SECONDS - started)) s"
