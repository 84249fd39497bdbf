# Shared pieces of the benchmark scripts (sourced).

# Best wall-clock seconds of $RUNS runs of a command.
best() {
  local best_t="" t start end
  for _ in $(seq 1 "$RUNS"); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best_t" ] || [ "$(echo "$t < $best_t" | bc -l)" = 1 ]; then best_t=$t; fi
  done
  echo "$best_t"
}
