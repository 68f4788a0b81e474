# Sourced by the scripts that run sanitizer-built programs (scripts/test.sh, scripts/fuzz.sh,
# tests/fuzz/run_fuzzer.sh): the one place the sanitizers' settings are kept. Every report ends
# the program with a non-zero exit status; leaks are looked for, less the framework's own
# (tests/sanitizers/lsan.supp); a report of ThreadSanitizer names both threads' stacks.
sanitizer_suppressions="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../tests/sanitizers" && pwd)"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1"
export LSAN_OPTIONS="suppressions=$sanitizer_suppressions/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$sanitizer_suppressions/tsan.supp"
unset sanitizer_suppressions
