#!/usr/bin/env bash
# Runs a libFuzzer binary for a fixed number of executions from a fixed random seed, on a
# throw-away copy of a seed corpus, so that one build fuzzes the same inputs on every run.
# Usage: run_fuzzer.sh FUZZER CORPUS_DIR DICTIONARY RUNS SEED
# Fails on any crash, sanitizer report, leak, timeout or allocation of more than 64 MB; prints the
# executions and coverage.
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
# The same sanitizer settings as scripts/test.sh, for a run of ctest on its own.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:halt_on_error=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$here/../sanitizers/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
export TESMAR_FUZZ_FIXED_STACK_DEPTH=1

work="$(mktemp -d "${TMPDIR:-/tmp}/tesmar-fuzz.XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/artifacts"
cp "$corpus"/* "$work/seeds/"
cp "$dictionary" "$work/state.dict"
ln -s "$(cd "$(dirname "$fuzzer")" && pwd)/$(basename "$fuzzer")" "$work/fuzzer"
cd "$work" || exit 1

# Comma-separated, in byte order of the names, without a line end (libFuzzer would read it into
# the last name).
(cd seeds && LC_ALL=C ls) | sed 's|^|seeds/|' | paste -sd, | tr -d '\n' >seeds.list

no_randomisation=(setarch "$(uname -m)" -R)
if ! "${no_randomisation[@]}" true 2>/dev/null; then
    echo "state fuzzer: cannot turn address randomisation off here; coverage may differ from run to run"
    no_randomisation=()
fi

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
    -max_len=4096 \
    -detect_leaks=1 \
    -print_final_stats=1 \
    -artifact_prefix=artifacts/ \
    >log 2>&1
status=$?

grep -E '^INFO: Seed:|^INFO: seed corpus|^#[0-9]+[[:space:]]+(INITED|DONE)|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb' log

if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|UndefinedBehaviorSanitizer|libFuzzer)|runtime error:' log; then
    echo "state fuzzer failed (exit status $status):"
    # The report from its first line to its summary, without the shadow memory map.
    report=$(sed -n '/ERROR:\|runtime error:\|^state fuzzer:/,/^SUMMARY:/p' log | head -n 80)
    if [ -n "$report" ]; then echo "$report"; else tail -n 40 log; fi
    for artifact in artifacts/*; do
        [ -e "$artifact" ] || continue
        echo "input that failed ($(basename "$artifact")), base64:"
        base64 "$artifact"
    done
    exit 1
fi

echo "state fuzzer passed"
