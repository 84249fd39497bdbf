#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and the sanitizers, and runs each
# fuzz/fuzz_*.cpp target for $1 seconds (default 20) from its seed corpus in
# fuzz/corpus/<target>/. New inputs go to build-fuzz/corpus/<target>/, so the
# seeds in the repository stay small. Exits non-zero when a target fails.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
targets=()
for src in fuzz/fuzz_*.cpp; do
  [ -e "$src" ] || continue
  targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "run-fuzz: no fuzz targets" >&2
  exit 0
fi
jobs=$(nproc)
[ "$jobs" -gt 2 ] && jobs=2
cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZQ_FUZZ=ON -DZQ_SANITIZE=ON -DZQ_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target zqdata "${targets[@]}"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for t in "${targets[@]}"; do
  work="build-fuzz/corpus/$t"
  mkdir -p "$work" "build-fuzz/artifacts"
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds+=("fuzz/corpus/$t")
  echo "run-fuzz: $t for ${seconds}s"
  if ! "build-fuzz/$t" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/artifacts/$t-" "$work" "${seeds[@]}"; then
    echo "run-fuzz: $t FAILED" >&2
    status=1
  fi
done
exit $status
