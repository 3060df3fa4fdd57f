#!/bin/sh
# Times the query bench's queries on the Zebra peer (../shared/peers/zebra), on the same records.
# Needs Debian's idzebra-2.0 and yaz, installed by hand for the measurement only.
#
#   query_bench --yaz=queries.yaz                       # the queries in Zebra's PQF
#   query_bench --copies=326 --write-mrc=copies.mrc     # the repeated records (or periouni.mrc)
#   sh bench/zebra-compare.sh RECORDS.mrc queries.yaz [rounds] [port]
#
# Prints, for each query, Zebra's hit count and its mean and median time over the rounds, as
# yaz-client reports them (request sent to answer received, on 127.0.0.1). The indexed register
# is kept in $ZEBRA_WORK (else a new temporary folder) and reused when the script runs again.
set -e
HERE=$(cd "$(dirname "$0")" && pwd)
PEER=$(cd "$HERE/../../shared/peers/zebra" && pwd)
INPUT=$(readlink -f "$1")
QUERIES=$(readlink -f "$2")
ROUNDS=${3:-50}
PORT=${4:-21211}
WORK=${ZEBRA_WORK:-$(mktemp -d)}
mkdir -p "$WORK"
cd "$WORK"
if [ ! -f indexed ]; then
    cp "$PEER"/zebra.cfg "$PEER"/dom-unimarc.xml "$PEER"/unimarc2index.xsl "$PEER"/identity.xsl .
    # The peer's register holds some thousands of records; a million need more room.
    sed -i 's/:500M/:40G/' zebra.cfg
    mkdir -p reg shadow lock tmp
    zebraidx -c zebra.cfg init
    zebraidx -c zebra.cfg -t dom.dom-unimarc.xml update "$INPUT" 2> index.log
    zebraidx -c zebra.cfg commit 2>> index.log
    touch indexed
fi
zebrasrv -c zebra.cfg -l zebrasrv.log "tcp:127.0.0.1:$PORT" &
PID=$!
trap 'kill $PID 2>/dev/null || true' EXIT
sleep 2
{
    echo "open tcp:127.0.0.1:$PORT/Default"
    i=0
    while [ "$i" -lt "$ROUNDS" ]; do
        cat "$QUERIES"
        i=$((i + 1))
    done
} > rounds.yaz
yaz-client -f rounds.yaz > rounds.out 2>&1 || true
# The first "Elapsed" line is the connection's; then one per query, in the file's order.
awk -v q="$(grep -c . "$QUERIES")" -v file="$QUERIES" '
    BEGIN { n = 0; while ((getline line < file) > 0) if (line != "") text[n++] = line }
    /^Number of hits:/ { hits[s % q] = $4 + 0 }
    /^Elapsed:/ {
        if (started) { t[s % q, int(s / q)] = $2 * 1e6; s++ } else started = 1
    }
    END {
        rounds = int(s / q)
        for (i = 0; i < q; i++) {
            sum = 0; m = 0
            for (r = 0; r < rounds; r++) { v[r] = t[i, r]; sum += v[r] }
            for (a = 0; a < rounds; a++) for (b = a + 1; b < rounds; b++)
                if (v[b] < v[a]) { x = v[a]; v[a] = v[b]; v[b] = x }
            printf "%-75s hits=%-8d mean=%9.1f us  median=%9.1f us\n", text[i], hits[i],
                   sum / rounds, v[int(rounds / 2)]
        }
    }' rounds.out
