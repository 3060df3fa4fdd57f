#!/bin/sh
# Runs each benchmark of the query bench in a process of its own, so that no other benchmark has
# shaped the allocator before it; build/bench/query_bench alone runs them all in one process (the
# suite). Arguments after the bench's path go to every run (--benchmark_repetitions=N,
# --copies=N …); FILTER picks the benchmarks (a regular expression, default all).
#
#   sh bench/query-alone.sh build/bench/query_bench [BENCHMARK OPTIONS]
set -e
BENCH=$1
shift
for name in $("$BENCH" --benchmark_list_tests --benchmark_filter="${FILTER:-.}" "$@"); do
    "$BENCH" --benchmark_filter="^$name\$" "$@"
done
