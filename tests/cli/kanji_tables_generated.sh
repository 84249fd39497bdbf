#!/usr/bin/env bash
# The delivered kanji tables ("IBMtoWIN.KCT", "WINtoIBM.KCT", "Hx.knj") are
# exactly what scripts/generate-kct.py makes from glibc iconv now, both in
# data/ and beside the built program; the generator itself checks that every
# JIS X 0208 character of CP932 goes Windows -> IBM -> Windows unchanged.
set -u
src="$(cd "$(dirname "$0")/../.." && pwd)"
source "$(dirname "$0")/zq_env.bash" "$1"

python3 "$src/scripts/generate-kct.py" --check "$src/data" || fail "data/ tables differ from the generator's"
python3 "$src/scripts/generate-kct.py" --check "$bin" || fail "tables beside zq differ from the generator's"
finish
