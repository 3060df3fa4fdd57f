#!/bin/sh
# Times QRove's start-up on the demo to its first page beside a bare WebEngine window
# (build/bench/bare_page) loading the same page: RUNS runs of each, taken in turn, then the
# fastest runs and the medians, and the medians' ratio. Needs a display; without one run it
# under xvfb-run.
#
#   xvfb-run -a -s "-screen 0 1280x800x24" sh bench/startup-compare.sh [BUILD] [RUNS]
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-5}
page="$root/demo/registry/pages/it/home.htm"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '[QREGISTRY]\nFile=%s\nDataDir=%s\n' "$root/demo/registry/registry.json" "$build" \
    >"$work/SORBELA.INI"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
[ "$(id -u)" -eq 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
fastest() { sort -n | head -n 1; }

i=0
while [ $i -lt "$runs" ]; do
    QROVE_SCREENSHOT="$work/shot.png" "$build/client/app/QRove" "/OEM=$work/DEMO.DAT" \
        /LOG=lettore /PWD=lettore 2>&1 |
        sed -n 's/^QRove: first page .* after \([0-9]*\) ms$/\1/p' >>"$work/qrove.txt"
    "$build/bench/bare_page" "$page" 2>/dev/null |
        sed -n 's/^bare page loaded after \([0-9]*\) ms$/\1/p' >>"$work/bare.txt"
    i=$((i + 1))
done
qrove=$(median <"$work/qrove.txt")
bare=$(median <"$work/bare.txt")
echo "Start-up to the first page, median of $runs: QRove $qrove ms, bare WebEngine window $bare ms"
echo "Fastest of $runs: QRove $(fastest <"$work/qrove.txt") ms, bare WebEngine window $(fastest <"$work/bare.txt") ms"
awk -v q="$qrove" -v b="$bare" 'BEGIN { printf "Ratio %.2f (aim: at most 1.2)\n", q / b }'
