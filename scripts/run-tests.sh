#!/usr/bin/env bash
# Installs, builds with AddressSanitizer and UndefinedBehaviorSanitizer, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DZQ_SANITIZE=ON -DZQ_TESTS=ON >/dev/null
cmake --build build-test -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The automation tests need a session bus of their own.
if command -v dbus-run-session >/dev/null; then
  dbus-run-session -- ctest --test-dir build-test --output-on-failure -j"$jobs"
else
  ctest --test-dir build-test --output-on-failure -j"$jobs"
fi
if [ -x scripts/run-fuzz.sh ] || [ -f scripts/run-fuzz.sh ]; then
  bash scripts/run-fuzz.sh "${ZQ_FUZZ_SECONDS:-20}"
fi
