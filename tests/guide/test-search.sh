#!/usr/bin/env bash
# test-search.sh
#
# The guide as an operator meets it in a browser: opened from disk
# (file://, no web server) in Chromium, headless.
# - Search: a word typed into the search box (search.html?q=...) must list
#   the page that answers it first, or among the first few.
# - Paper: the printable page printed to PDF; every sheet names the
#   program's version (read with pdftotext).
# The guide is rendered as build-guide.sh does, with blank stand-ins for the
# pictures, which neither reads (the test "guide" renders it with the real
# ones).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
browser=$(command -v chromium || true)
[ -n "$browser" ] || skip "chromium is missing (scripts/install-deps.sh installs it)"
command -v pdftotext >/dev/null || fail "pdftotext is missing (poppler-utils; scripts/install-deps.sh installs it)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pictures"
while IFS='|' read -r picture _; do
  picture=$(echo "$picture" | xargs)
  [ -z "$picture" ] || [ "${picture:0:1}" = "#" ] ||
    base64 -d >"$work/pictures/$picture" <<<"iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="
done <"$root/docs/kilavuz/resimler.txt"
"$root/scripts/render-guide.sh" "$root/docs/kilavuz" "$work/pictures" "$work/kilavuz" ||
  fail "render-guide.sh ended with $?"

# The pages a search lists, in its order. The search runs in the page's
# script; the virtual time lets it finish before the page is printed.
results() {
  local query=$1
  "$browser" --headless --no-sandbox --disable-gpu --no-first-run \
    --user-data-dir="$work/profile" --virtual-time-budget=20000 \
    --dump-dom "file://$work/kilavuz/search.html?q=$query" 2>"$work/chromium.log" |
    tr '\n' ' ' | grep -o '<ul class="search">.*</ul>' | grep -o 'href="[^"#]*' | sed 's/href="//' |
    awk '!seen[$0]++' || true
}

# query (as typed, URL-encoded) | the page that answers it | at the latest
# in this place: an operator's own words and a message text put the answer
# first.
faults=0
while IFS='|' read -r query page place; do
  found=$(results "$query" | head -n "$place")
  shown=$(tr '\n' ' ' <<<"$found")
  echo "${query//+/ }: ${shown:-nothing}"
  if ! grep -qxF "$page" <<<"$found"; then
    echo "FAIL: searching '${query//+/ }' from file:// did not list $page among the first $place" >&2
    faults=1
  fi
done <<'CASES'
No+Open+Comm|belirtiler.html|1
otomatik|komut-satiri.html|1
elektrik|belirtiler.html|1
parmak+izi|yedek-yukle.html|1
veri.txt|veri-aktarma.html|1
Bilgiler+Dosyaya+Aktar%C4%B1ld%C4%B1|veri-aktarma.html|1
mistake+password|sorun-giderme.html|1
zil+saatleri|zil-saatleri.html|3
CASES
[ "$faults" = 0 ] || { cat "$work/chromium.log" >&2; exit 1; }

# On paper: every sheet of the printable page names the version.
version=$(sed -n 's/^project(Meridox VERSION \([^ )]*\).*/\1/p' "$root/CMakeLists.txt")
"$browser" --headless --no-sandbox --disable-gpu --no-first-run --user-data-dir="$work/profile" \
  --no-pdf-header-footer --print-to-pdf="$work/kilavuz.pdf" \
  "file://$work/kilavuz/kilavuz-tek-sayfa.html" 2>>"$work/chromium.log" ||
  fail "chromium could not print kilavuz-tek-sayfa.html"
sheets=$(pdfinfo "$work/kilavuz.pdf" | sed -n 's/^Pages: *//p')
[ "${sheets:-0}" -gt 20 ] || fail "the printed guide has ${sheets:-no} sheets"
for ((sheet = 1; sheet <= sheets; sheet++)); do
  pdftotext -f "$sheet" -l "$sheet" "$work/kilavuz.pdf" - | grep -qF "Meridox $version" ||
    fail "sheet $sheet of $sheets of the printed guide does not name Meridox $version"
done
echo "printed: $sheets sheets, each naming Meridox $version"
echo PASS
