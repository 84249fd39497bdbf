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
# Two targets at a time (CI has two cores): the whole phase stays within a
# few minutes at the default length. Each target logs to build-fuzz/logs/.
run_target() {
  local t=$1 work="build-fuzz/corpus/$1"
  local seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds+=("fuzz/corpus/$t")
  if "build-fuzz/$t" -max_total_time="$seconds" -timeout=30 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/artifacts/$t-" "$work" "${seeds[@]}" \
      </dev/null >"build-fuzz/logs/$t.log" 2>&1; then
    echo "run-fuzz: $t ok for ${seconds}s"
  else
    echo "run-fuzz: $t FAILED (build-fuzz/logs/$t.log):" >&2
    tail -n 60 "build-fuzz/logs/$t.log" >&2
    return 1
  fi
}
mkdir -p build-fuzz/artifacts build-fuzz/logs
# The targets' private install and work folders (see fuzz/fuzz_support.h).
rm -rf build-fuzz/tmp && mkdir -p build-fuzz/tmp
export TMPDIR="$PWD/build-fuzz/tmp"
for t in "${targets[@]}"; do mkdir -p "build-fuzz/corpus/$t"; done
status=0
pids=()
for t in "${targets[@]}"; do
  if [ ${#pids[@]} -ge "$jobs" ]; then
    wait "${pids[0]}" || status=1
    pids=("${pids[@]:1}")
  fi
  run_target "$t" &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
exit $status
