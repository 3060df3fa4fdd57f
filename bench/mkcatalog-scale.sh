#!/bin/sh
# Build time and peak memory of mkcatalog over periouni.mrc (3,064 records) repeated, each build
# in a process of its own under GNU time. With a second mkcatalog (another build of the tool),
# each size is built by both, one after the other, so that the two meet the same machine load.
#
#   sh bench/mkcatalog-scale.sh MKCATALOG [OTHER-MKCATALOG]
#
# COPIES: the repetitions (default "33 326": 101,112 and 998,864 records; "3264" makes
# 10,000,896 records); MEMORY: mkcatalog's --memory in MB (default its own, 256);
# MKCATALOG_WORK: where the inputs and catalogues go (default a new temporary folder, removed at
# the end). Each line: tool, records, seconds (wall), user seconds, peak resident MB.
# A record table's addresses are 32-bit: at about 850 bytes a record, a catalogue of these records
# stops near 2.5 million records with "Overflow: the file passes 2 GB".
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
DATA=${QR_DATA_DIR:-$HERE/../../shared/data}
ONE=$DATA/unimarc/periouni.mrc
TOOLS="$1 ${2:-}"
COPIES=${COPIES:-33 326}
WORK=${MKCATALOG_WORK:-}
[ -z "$WORK" ] || mkdir -p "$WORK"
if [ -z "$WORK" ]; then
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
fi
[ -f "$ONE" ] || { echo "no test data at $ONE" >&2; exit 1; }
[ -n "$1" ] || { echo "usage: $0 MKCATALOG [OTHER-MKCATALOG]" >&2; exit 2; }
for copies in $COPIES; do
    input=$WORK/copies-$copies.mrc
    if [ ! -f "$input" ]; then
        i=0
        while [ $i -lt "$copies" ]; do cat "$ONE"; i=$((i + 1)); done > "$input.part"
        mv "$input.part" "$input"
    fi
    for tool in $TOOLS; do
        out=$WORK/catalog
        rm -rf "$out"
        /usr/bin/time -f "%e %U %M" -o "$WORK/time" \
            "$tool" --quiet ${MEMORY:+--memory "$MEMORY"} "$out" "$input" > "$WORK/log" 2>&1 ||
            { echo "$tool failed on $copies copies:" >&2; tail -3 "$WORK/log" >&2; continue; }
        records=$(($(od -An -tu4 -N4 "$out/DEMO_I.LST")))
        read -r wall user peak < "$WORK/time"
        echo "$tool $records records: ${wall} s, user ${user} s, peak $((peak / 1024)) MB"
        rm -rf "$out"
    done
done
