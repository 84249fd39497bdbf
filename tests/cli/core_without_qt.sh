#!/usr/bin/env bash
# The core stays free of Qt: no file directly in a core folder includes a Qt
# header, and zq needs no Qt library.
root=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
hits=$(grep -lE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Qt|Q[A-Z])' \
  "$root"/{platform,command,drives,codes,convert,map,app,tools}/*.{h,cpp} 2>/dev/null)
if [ -n "$hits" ]; then
  echo "FAIL: Qt headers in the core: $hits"
  failures=1
fi
if readelf -d "$1" | grep -q 'NEEDED.*Qt'; then
  echo "FAIL: $1 needs a Qt library"
  failures=1
fi
[ "$failures" -eq 0 ] && echo "all checks passed"
exit "$failures"
