#!/usr/bin/env python3
"""Makes the IBM kanji correspondence tables "IBMtoWIN.KCT" and "WINtoIBM.KCT"
from glibc iconv's IBM930 and IBM939 double-byte part, mapped through CP932.

    python3 scripts/generate-kct.py [OUTDIR]     write the files (default: data/)
    python3 scripts/generate-kct.py --check [DIR] rebuild in memory and compare

It also writes the kanji system table "Hx.knj" (version '1') holding the
built-in code ranges of every kanji class, so that a fresh install finds the
file the conversions read at every change of the code tables.

Layout (no header, big-endian 16-bit entries, 0xFFFF = no correspondence):
  IBMtoWIN.KCT  11,970 entries indexed by IBM host index
                (lead 0x41-0x7F x trail 0x41-0xFE: (lead-0x41)*190 + trail-0x41),
                value = Windows index ((row-0x21)*94 + cell-0x21 of the JIS code
                of the CP932 character).
  WINtoIBM.KCT  11,280 entries indexed by Windows index, value = IBM host index.

Many-to-one rule (see data/README.md):
  IBM -> Windows: the IBM code is decoded to Unicode (IBM930; IBM939 must agree)
  and encoded with CP932; glibc then picks one CP932 code among its duplicates:
  the JIS X 0208 code when there is one, the NEC row-13 code for the symbols
  only NEC has, and the IBM extension rows (0xFA40-0xFC4B) ahead of the
  NEC-selected copies (0xED40-0xEEFC).
  Windows -> IBM: every CP932 code is decoded to Unicode and encoded with
  IBM930 (IBM939 where IBM930 has no code), so all CP932 duplicates of one
  character go to the same IBM code.
  A result that is not one double-byte IBM code inside the area is "none".
The script checks that every JIS X 0208 character of CP932 goes
Windows -> IBM -> Windows unchanged, and fails otherwise.
"""
import ctypes
import ctypes.util
import os
import sys

IBM_LEADS = range(0x41, 0x80)
IBM_TRAILS = range(0x41, 0xFF)
IBM_WIDTH = len(IBM_TRAILS)
IBM_COUNT = len(IBM_LEADS) * IBM_WIDTH  # 11,970
WIN_COUNT = 120 * 94                    # rows 0x21-0x98: 11,280
NONE = 0xFFFF

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                        ctypes.POINTER(ctypes.c_size_t),
                        ctypes.POINTER(ctypes.c_char_p),
                        ctypes.POINTER(ctypes.c_size_t)]
_libc.iconv_close.argtypes = [ctypes.c_void_p]
_FAIL = ctypes.c_size_t(-1).value


class Converter:
    """One iconv descriptor, reset before every conversion."""

    def __init__(self, to, fr):
        self.cd = _libc.iconv_open(to.encode(), fr.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value):
            sys.exit(f"generate-kct: iconv cannot convert {fr} to {to}")

    def __call__(self, data):
        _libc.iconv(self.cd, None, None, None, None)
        inb = ctypes.create_string_buffer(data, len(data))
        outb = ctypes.create_string_buffer(64)
        ip = ctypes.c_char_p(ctypes.addressof(inb))
        il = ctypes.c_size_t(len(data))
        op = ctypes.c_char_p(ctypes.addressof(outb))
        ol = ctypes.c_size_t(64)
        r = _libc.iconv(self.cd, ctypes.byref(ip), ctypes.byref(il),
                        ctypes.byref(op), ctypes.byref(ol))
        if r == _FAIL or il.value:
            return None
        if _libc.iconv(self.cd, None, None, ctypes.byref(op), ctypes.byref(ol)) == _FAIL:
            return None
        return outb.raw[:64 - ol.value]


def sjis_to_win_index(lead, trail):
    """CP932 double-byte code -> Windows index (JIS row/cell arithmetic,
    user-defined rows included), or None."""
    if 0x81 <= lead <= 0x9F:
        row = (lead - 0x81) * 2 + 0x21
    elif 0xE0 <= lead <= 0xFC:
        row = (lead - 0xE0) * 2 + 0x5F
    else:
        return None
    if 0x40 <= trail <= 0x7E:
        cell = trail - 0x1F
    elif 0x80 <= trail <= 0x9E:
        cell = trail - 0x20
    elif 0x9F <= trail <= 0xFC:
        row += 1
        cell = trail - 0x7E
    else:
        return None
    return (row - 0x21) * 94 + (cell - 0x21)


def win_index_to_sjis(w):
    row, cell = 0x21 + w // 94, 0x21 + w % 94
    if row <= 0x5E:
        lead = 0x81 + (row - 0x21) // 2
    else:
        lead = 0xE0 + (row - 0x5F) // 2
    if row % 2:  # odd row
        trail = cell + 0x1F
        if trail >= 0x7F:
            trail += 1
    else:
        trail = cell + 0x7E
    return bytes([lead, trail])


def build():
    ibm930_in = Converter("UTF-32BE", "IBM930")
    ibm939_in = Converter("UTF-32BE", "IBM939")
    cp932_out = Converter("CP932", "UTF-32BE")
    cp932_in = Converter("UTF-32BE", "CP932")
    ibm930_out = Converter("IBM930", "UTF-32BE")
    ibm939_out = Converter("IBM939", "UTF-32BE")

    ibm_to_win = [NONE] * IBM_COUNT
    for h in range(IBM_COUNT):
        code = bytes([0x0E, 0x41 + h // IBM_WIDTH, 0x41 + h % IBM_WIDTH, 0x0F])
        u = ibm930_in(code)
        if u != ibm939_in(code):
            sys.exit(f"generate-kct: IBM930 and IBM939 differ at {code[1:3].hex()}")
        if not u or len(u) != 4:
            continue
        s = cp932_out(u)
        if s is None or len(s) != 2:
            continue
        w = sjis_to_win_index(s[0], s[1])
        if w is not None and w < WIN_COUNT:
            ibm_to_win[h] = w

    win_to_ibm = [NONE] * WIN_COUNT
    for w in range(WIN_COUNT):
        u = cp932_in(win_index_to_sjis(w))
        if not u or len(u) != 4:
            continue
        # The two share one double-byte set; glibc's IBM930 encoder lacks a
        # few characters its IBM939 encoder has (U+FFE4), so IBM939 fills in.
        e = ibm930_out(u)
        if e is None:
            e = ibm939_out(u)
        if e is None or len(e) != 4 or e[0] != 0x0E or e[3] != 0x0F:
            continue
        lead, trail = e[1], e[2]
        if lead in IBM_LEADS and trail in IBM_TRAILS:
            win_to_ibm[w] = (lead - 0x41) * IBM_WIDTH + (trail - 0x41)

    # Every JIS X 0208 character of CP932 (rows 0x21-0x74 that CP932 defines,
    # NEC row 13 aside) must come back unchanged. The full-width blank is IBM
    # 0x4040, outside the area: the field conversion writes it as a blank.
    for w in range(1, WIN_COUNT):
        row = 0x21 + w // 94
        if row > 0x74 or row == 0x2D:
            continue
        if cp932_in(win_index_to_sjis(w)) is None:
            continue
        h = win_to_ibm[w]
        if h == NONE or ibm_to_win[h] != w:
            sys.exit(f"generate-kct: {win_index_to_sjis(w).hex()} does not round-trip")
    return ibm_to_win, win_to_ibm


# Kanji class, then area 1, 2, 3 as lowest lead, lowest trail, highest lead,
# highest trail (all zero: no such area).
KANJI_RANGES = [
    (0x10, (0x21, 0x21, 0x7E, 0x7E), (0, 0, 0, 0), (0, 0, 0, 0)),
    (0x20, (0xA1, 0xA1, 0xFE, 0xFE), (0x41, 0xA1, 0xA0, 0xFE), (0, 0, 0, 0)),
    (0x28, (0xA1, 0xA1, 0xFE, 0xFE), (0x30, 0xA1, 0x7E, 0xFE), (0xA1, 0x21, 0xFE, 0x7E)),
    (0x30, (0x21, 0x21, 0x7E, 0x7E), (0xA1, 0xA1, 0xFE, 0xFE), (0, 0, 0, 0)),
    (0x40, (0x41, 0x41, 0x7F, 0xFE), (0, 0, 0, 0), (0, 0, 0, 0)),
    (0x50, (0x21, 0x21, 0x98, 0x7E), (0, 0, 0, 0), (0, 0, 0, 0)),
    (0x80, (0xA1, 0xA1, 0xFE, 0xFE), (0, 0, 0, 0), (0, 0, 0, 0)),
]


def kanji_system_table():
    data = bytearray(b"KNJ1")
    for cls, a1, a2, a3 in KANJI_RANGES:
        data += bytes([cls, *a1, *a2, *a3])
    return bytes(data)


def pack(entries):
    return b"".join(e.to_bytes(2, "big") for e in entries)


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = args[0] if args else os.path.join(here, "..", "data")
    ibm_to_win, win_to_ibm = build()
    files = {"IBMtoWIN.KCT": pack(ibm_to_win), "WINtoIBM.KCT": pack(win_to_ibm),
             "Hx.knj": kanji_system_table()}
    for name, data in files.items():
        path = os.path.join(outdir, name)
        if check:
            with open(path, "rb") as f:
                if f.read() != data:
                    sys.exit(f"generate-kct: {path} differs from a fresh build")
        else:
            with open(path, "wb") as f:
                f.write(data)
    mapped = sum(1 for e in ibm_to_win if e != NONE)
    back = sum(1 for e in win_to_ibm if e != NONE)
    print(f"generate-kct: {mapped} IBM codes -> Windows, {back} Windows codes -> IBM"
          + (" (files match)" if check else ""))


if __name__ == "__main__":
    main(sys.argv[1:])
