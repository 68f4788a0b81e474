#!/usr/bin/env bash
# Runs a libFuzzer binary for a bounded time on a throw-away copy of a seed corpus.
# Usage: run_fuzzer.sh FUZZER CORPUS_DIR DICTIONARY SECONDS
# Fails on any crash, sanitizer report, leak or timeout; prints the executions and coverage.
set -uo pipefail

fuzzer="$1"; corpus="$2"; dictionary="$3"; seconds="$4"

work="$(mktemp -d "${TMPDIR:-/tmp}/tesmar-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
cp "$corpus"/* "$work/corpus/"

"$fuzzer" "$work/corpus" \
    -dict="$dictionary" \
    -max_total_time="$seconds" \
    -timeout=20 \
    -rss_limit_mb=4096 \
    -max_len=4096 \
    -detect_leaks=1 \
    -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" \
    >"$work/log" 2>&1
status=$?

grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|stat::number_of_executed_units|stat::peak_rss_mb' "$work/log"

if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:' "$work/log"; then
    echo "state fuzzer failed (exit status $status):"
    tail -n 80 "$work/log"
    for artifact in "$work"/artifacts/*; do
        [ -e "$artifact" ] || continue
        echo "input that failed ($artifact), base64:"
        base64 "$artifact"
    done
    exit 1
fi

echo "state fuzzer passed"
