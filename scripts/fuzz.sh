#!/usr/bin/env bash
# A longer fuzzing campaign on the saved state: installs what is missing, builds the fuzzer in the
# asan tree (AddressSanitizer and UndefinedBehaviorSanitizer) and runs it on every core, from a
# throw-away copy of the seed corpus, for a fixed total of executions.
# Usage: scripts/fuzz.sh [EXECUTIONS [WORKERS]]   (default 1000000 executions, one worker per core;
#                                                  TESMAR_BUILD_ROOT moves build/ elsewhere)
# Prints the executions the workers made and whether they found anything; exits non-zero, with the
# report and each failing input in base64, when a worker found a crash, a sanitizer report, a leak,
# a broken round trip or a costly input. The work folder is kept then, and removed otherwise.
#
# It looks for cost as well as for crashes. Inputs may grow to 128 KiB, twice the longest text a
# state may hold (processor/StateLimits.h), with no slow start (-len_control=0); libFuzzer still
# lengthens an input only a little at a time, so the inputs near the limits come from the seeds at
# the limits (tests/fuzz/corpus/limit-*). One input taking more than 2 s is a finding (the
# costliest state accepted takes a few milliseconds in the release build, tens in this one), and
# so is one allocation of more than 64 MB (a state's text is at most 64 KiB).
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
executions="${1:-1000000}"
workers="${2:-$(nproc)}"

if ! [[ "$executions" =~ ^[1-9][0-9]*$ && "$workers" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/fuzz.sh [EXECUTIONS [WORKERS]]" >&2
    exit 2
fi

"$root/scripts/setup.sh" test || exit 1
"$root/scripts/build.sh" asan tesmar_state_fuzzer || { echo "fuzz: building the fuzzer failed"; exit 1; }
fuzzer="$(cd "${TESMAR_BUILD_ROOT:-$root/build}/asan/tests/fuzz" && pwd)/tesmar_state_fuzzer"

. "$root/scripts/lib/sanitizers.sh"

work="$(mktemp -d "${TMPDIR:-/tmp}/tesmar-fuzz-campaign.XXXXXX")"
found=1
trap '[ "$found" -eq 0 ] && rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
cp "$root/tests/fuzz/corpus"/* "$work/corpus/"
cd "$work" || exit 1

# One job per worker, each running its share; libFuzzer writes job N's output to fuzz-N.log, and
# the jobs share the corpus folder, so each picks up what the others find.
per_job=$(((executions + workers - 1) / workers))
echo "fuzz: $workers workers, $per_job executions each, in $work"

# Executions so far: the last "#N" status line of every worker.
progress() {
    local sum=0 log last
    for log in fuzz-*.log; do
        [ -e "$log" ] || continue
        last=$(grep -aoE '^#[0-9]+' "$log" | tail -n 1 | tr -d '#')
        sum=$((sum + ${last:-0}))
    done
    echo "fuzz: about $sum executions after $((SECONDS - started)) s"
}

started=$SECONDS
"$fuzzer" corpus \
    -jobs="$workers" \
    -workers="$workers" \
    -runs="$per_job" \
    -dict="$root/tests/fuzz/state.dict" \
    -timeout=2 \
    -rss_limit_mb=4096 \
    -malloc_limit_mb=64 \
    -max_len=131072 \
    -len_control=0 \
    -detect_leaks=1 \
    -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" \
    >jobs.log 2>&1 &
pid=$!
while kill -0 "$pid" 2>/dev/null; do
    for _ in $(seq 60); do
        sleep 1
        kill -0 "$pid" 2>/dev/null || break
    done
    kill -0 "$pid" 2>/dev/null && progress
done
wait "$pid"
status=$?
elapsed=$((SECONDS - started))

# The executions each worker reports at its end, crash or not.
total=0
missing=0
for ((job = 0; job < workers; job++)); do
    log="fuzz-$job.log"
    units=$(grep -aE '^stat::number_of_executed_units:' "$log" 2>/dev/null | tail -n 1 | awk '{print $2}')
    if [ -z "$units" ]; then
        echo "fuzz: worker $job reported no total (log: $work/$log)"
        missing=$((missing + 1))
        continue
    fi
    total=$((total + units))
    last=$(grep -aE '^#[0-9]+[[:space:]]+DONE' "$log" | tail -n 1 | sed -E 's/[[:space:]]+/ /g')
    echo "worker $job: $units executions; ${last:-stopped before the end}"
done
echo "fuzz: $total executions in $elapsed s by $workers workers ($((total / (elapsed > 0 ? elapsed : 1))) per second)"
# What the inputs grew to: libFuzzer lengthens an input a little at a time, so the longest inputs
# are the seeds at the limits (tests/fuzz/corpus/limit-*) and what it made from them.
sizes=$(find corpus -type f -printf '%s\n' | sort -n)
long_seeds=$(find "$root/tests/fuzz/corpus" -type f -size +16384c | wc -l)
echo "fuzz: the corpus holds $(echo "$sizes" | wc -l) inputs, the longest $(echo "$sizes" | tail -n 1) bytes;" \
     "$(echo "$sizes" | awk '$1 > 16384' | wc -l) are longer than 16 KiB, $long_seeds of them seeds"

failing_logs=$(grep -alE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|^state fuzzer:' fuzz-*.log 2>/dev/null)
artifacts=$(find artifacts -type f | sort)

if [ "$status" -eq 0 ] && [ -z "$failing_logs" ] && [ -z "$artifacts" ] && [ "$missing" -eq 0 ]; then
    found=0
    echo "fuzz: nothing found"
    exit 0
fi

if [ -z "$failing_logs" ] && [ -z "$artifacts" ]; then
    echo "fuzz: libFuzzer ended with exit status $status and no finding; logs kept in $work"
    exit 1
fi

echo "fuzz: FOUND SOMETHING (libFuzzer exit status $status)"
for log in $failing_logs; do
    echo "$log: $(grep -aE 'ERROR:|runtime error:|^state fuzzer:' "$log" | head -n 1)"
done
# The first report in full, from its first line to its summary (without the shadow memory map).
for log in $failing_logs; do
    echo "---- $log"
    sed -n '/ERROR:\|runtime error:\|^state fuzzer:/,/^SUMMARY:/p' "$log" | head -n 60
    break
done
for artifact in $artifacts; do
    echo "---- input that failed: $(basename "$artifact"), base64:"
    base64 "$artifact"
done
echo "fuzz: to run one again: base64 -d > input, then $fuzzer input"
echo "fuzz: logs and inputs kept in $work"
exit 1
