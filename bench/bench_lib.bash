# Shared pieces of the benchmark scripts (sourced).

# Best wall-clock seconds of $RUNS runs of a command. With --fresh FILE
# first, FILE (the command's output) is removed before each run, untimed, so
# that no run pays for truncating what the run before it wrote.
best() {
  local best_t="" t start end fresh=""
  if [ "$1" = --fresh ]; then
    fresh=$2
    shift 2
  fi
  for _ in $(seq 1 "$RUNS"); do
    [ -z "$fresh" ] || rm -f "$fresh"
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best_t" ] || [ "$(echo "$t < $best_t" | bc -l)" = 1 ]; then best_t=$t; fi
  done
  echo "$best_t"
}

# Wall-clock seconds of one run of a command.
once() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
