#!/usr/bin/env bash
# The whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer
# (leak checks included), in build-sanitize/.
#   scripts/sanitize.sh [ctest options]     e.g. scripts/sanitize.sh -R unit
# Leaks inside Qt's own libraries are listed in tests/sanitizer/lsan.supp
# (Qt functions only, never a whole library: see the comment there).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
if [ ! -f build-sanitize/CMakeCache.txt ]; then
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTELMORA_WERROR=ON -DTELMORA_SANITIZE=ON "${launcher[@]}"
fi
cmake --build build-sanitize -j"${JOBS:-2}"

# fast_unwind_on_malloc=0: whole allocation stacks through Qt's libraries
# (built without frame pointers), which the suppressions need.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0:malloc_context_size=40
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0
ctest --test-dir build-sanitize -j"${JOBS:-2}" --output-on-failure "$@"
