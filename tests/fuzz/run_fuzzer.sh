#!/usr/bin/env bash
# Runs a libFuzzer binary on every seed of a corpus once, whole, then for a fixed number of
# executions from a fixed random seed on a throw-away copy of the seeds up to 4 KiB, so that one
# build fuzzes the same inputs on every run.
# Usage: run_fuzzer.sh FUZZER CORPUS_DIR DICTIONARY RUNS SEED
# Fails on any crash, sanitizer report, leak, timeout, allocation of more than 64 MB or finding of
# the target's own checks; prints the seeds replayed, the executions and coverage.
#
# What would make two runs of one build differ, and how this script rules it out:
# - Address randomisation. UndefinedBehaviorSanitizer's dynamic-type checks look vtable addresses
#   up in a small hash cache, so which branches of those checks run (and so the coverage that
#   libFuzzer sees) depends on where the program is loaded. The fuzzer runs with randomisation
#   off (setarch -R).
# - Where the stack starts, which moves with the size of the environment. libFuzzer records the
#   operands of the program's comparisons and splices them into new inputs, and some of them come
#   from stack addresses: -use_cmp=0 leaves those out (the dictionary still brings the state's
#   tokens). It also takes the stack depth an input reached as a feature, and that depth moves
#   with the stack's alignment: TESMAR_FUZZ_FIXED_STACK_DEPTH=1 makes the target report the
#   same depth for every input (StateFuzzer.cpp).
# - The order of the seed inputs. libFuzzer sorts them by size only; inputs of the same size keep
#   the order it got them in, which for a folder is the file system's listing order. The seeds
#   are handed over as a list (-seed_inputs) in name order instead.
# - Time. libFuzzer re-reads its output folder every second by default; -reload=0 turns that off
#   and no output folder is given, so found inputs stay in memory.
# The fuzzer also starts from the work folder with relative paths, so its command line (which it
# keeps on the heap) is the same wherever the build and the temporary folder are.
set -uo pipefail

fuzzer="$1"; corpus="$2"; dictionary="$3"; runs="$4"; seed="$5"

here="$(cd "$(dirname "$0")" && pwd)"
# The sanitizer settings of every test script, also for a run of ctest on its own.
. "$here/../../scripts/lib/sanitizers.sh"
export TESMAR_FUZZ_FIXED_STACK_DEPTH=1

work="$(mktemp -d "${TMPDIR:-/tmp}/tesmar-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/artifacts"
cp "$corpus"/* "$work/seeds/"
cp "$dictionary" "$work/state.dict"
ln -s "$(cd "$(dirname "$fuzzer")" && pwd)/$(basename "$fuzzer")" "$work/fuzzer"
cd "$work" || exit 1

no_randomisation=(setarch "$(uname -m)" -R)
if ! "${no_randomisation[@]}" true 2>/dev/null; then
    echo "state fuzzer: cannot turn address randomisation off here; coverage may differ from run to run"
    no_randomisation=()
fi

# Fails the test with the report of the log given, from its first line to its summary (without
# the shadow memory map), and each input that failed, when the run ended with a non-zero status
# or wrote a report.
fail_on_report() {
    local log="$1" status="$2"
    if [ "$status" -eq 0 ] && ! grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:|^state fuzzer:' "$log"; then
        return
    fi
    echo "state fuzzer failed (exit status $status):"
    local report
    report=$(sed -n '/ERROR:\|runtime error:\|^state fuzzer:/,/^SUMMARY:/p' "$log" | head -n 80)
    if [ -n "$report" ]; then echo "$report"; else tail -n 40 "$log"; fi
    for artifact in artifacts/*; do
        [ -e "$artifact" ] || continue
        echo "input that failed ($(basename "$artifact")), base64:"
        base64 "$artifact"
    done
    exit 1
}

# First every seed once, whole, whatever its length: the seeds at the limits (limit-*) check the
# cost bound and every other check where the limits act, on every run. A crash stops the replay
# at that seed.
seeds=()
while IFS= read -r name; do seeds+=("seeds/$name"); done < <(cd seeds && LC_ALL=C ls)
"${no_randomisation[@]}" ./fuzzer \
    -timeout=20 \
    -rss_limit_mb=4096 \
    -malloc_limit_mb=64 \
    -detect_leaks=1 \
    -artifact_prefix=artifacts/ \
    "${seeds[@]}" \
    >replay.log 2>&1
status=$?
replayed=$(grep -cE '^Executed seeds/' replay.log)
longest=$(cd seeds && wc -c -- * | grep -v ' total$' | sort -n | tail -n 1 | awk '{print $1}')
echo "state fuzzer: replayed $replayed of ${#seeds[@]} seeds whole, the longest $longest bytes"
fail_on_report replay.log "$status"
[ "$replayed" -eq "${#seeds[@]}" ] || { echo "state fuzzer failed: not every seed was replayed"; tail -n 20 replay.log; exit 1; }

# Then a fixed number of runs of the fuzzer itself, from the seeds that fit in its inputs (the
# longer ones would be cut short into states merely truncated), comma-separated, in byte order of
# the names, without a line end (libFuzzer would read it into the last name).
max_len=4096
for seed_file in "${seeds[@]}"; do
    [ "$(stat -c %s "$seed_file")" -le "$max_len" ] && echo "$seed_file"
done | paste -sd, | tr -d '\n' >seeds.list

"${no_randomisation[@]}" ./fuzzer \
    -seed_inputs=@seeds.list \
    -seed="$seed" \
    -runs="$runs" \
    -reload=0 \
    -use_cmp=0 \
    -dict=state.dict \
    -timeout=20 \
    -rss_limit_mb=4096 \
    -malloc_limit_mb=64 \
    -max_len="$max_len" \
    -detect_leaks=1 \
    -print_final_stats=1 \
    -artifact_prefix=artifacts/ \
    >log 2>&1
status=$?

grep -E '^INFO: Seed:|^INFO: seed corpus|^#[0-9]+[[:space:]]+(INITED|DONE)|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb' log
fail_on_report log "$status"

echo "state fuzzer passed"
