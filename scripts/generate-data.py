#!/usr/bin/env python3
"""Makes the delivered code table files and the system file "zq.sys".

    python3 scripts/generate-data.py [OUTDIR]       write the files (default: data/)
    python3 scripts/generate-data.py --check [DIR]  rebuild in memory and compare

The ANK tables come from the glibc `iconv` program (see data/README.md for the
rules); kanji methods, comments and header values are the data below.

Files:
  host.cct     host type 1 (mainframe / office computer), EBCDIC katakana, IBM method first
  unix.cct     host type 2 (Unix), JIS8/ASCII, EUC method first
  windows.cct  host type 3 (Windows interconversion), JIS8/ASCII, Shift-JIS method first
  zq.sys       version, host type "h1", the three code table file names
"""
import os
import subprocess
import sys
import unicodedata

IMAGE_SIZE = 4928
METHOD_SIZE = 128
ANK_SIZE = 320


# ---------------------------------------------------------------- iconv

def decode_bytes(charset):
    """Each single byte decoded alone by `iconv -f charset`: {byte: code point}.
    A byte iconv refuses, or that gives no character or more than one
    (shift codes of the stateful IBM sets), is left out."""
    result = {}
    for b in range(256):
        run = subprocess.run(["iconv", "-f", charset, "-t", "UTF-32BE"],
                             input=bytes([b]), capture_output=True)
        if run.returncode == 0 and len(run.stdout) == 4:
            result[b] = int.from_bytes(run.stdout, "big")
    if not result:
        sys.exit(f"generate-data: iconv does not know {charset}")
    return result


# Half-width katakana and punctuation by their full-width forms: glibc's IBM290
# gives the full-width forms, JIS8 holds the half-width ones.
def half_width_folds():
    folds = {0x309B: 0xFF9E, 0x309C: 0xFF9F}  # spacing (semi-)voiced marks
    for half in range(0xFF61, 0xFFA0):
        decomposition = unicodedata.decomposition(chr(half)).split()
        if len(decomposition) == 2 and decomposition[0] == "<narrow>":
            full = int(decomposition[1], 16)
            folds.setdefault(full, half)
    return folds


def c1_controls():
    """JIS8/ASCII bytes 0x80-0x9F stand for the C1 controls U+0080-U+009F, the
    counterparts of the EBCDIC control bytes that iconv decodes to C1."""
    return {b: b for b in range(0x80, 0xA0)}


def pair_tables(host_chars, pc_chars, extra_host_chars=None):
    """Builds the host -> PC byte map (a bijection) from {host byte: character}
    and {PC byte: character}. Bytes whose characters meet are paired; then
    bytes of `extra_host_chars` still free; the bytes left on both sides are
    paired byte to itself where both sides left it, then in ascending order."""
    pc_by_char = {}
    for b, ch in sorted(pc_chars.items()):
        pc_by_char.setdefault(ch, b)
    host_to_pc = {}
    used_pc = set()
    for source in (host_chars, extra_host_chars or {}):
        for b, ch in sorted(source.items()):
            if b in host_to_pc:
                continue
            p = pc_by_char.get(ch)
            if p is not None and p not in used_pc:
                host_to_pc[b] = p
                used_pc.add(p)
    free_host = [b for b in range(256) if b not in host_to_pc]
    free_pc = [b for b in range(256) if b not in used_pc]
    for b in list(free_host):
        if b in free_pc:
            host_to_pc[b] = b
            free_host.remove(b)
            free_pc.remove(b)
    for h, p in zip(free_host, free_pc):
        host_to_pc[h] = p
    table = bytes(host_to_pc[b] for b in range(256))
    assert sorted(table) == list(range(256)), "not a bijection"
    return table


def inverse(table):
    out = bytearray(256)
    for i, o in enumerate(table):
        out[o] = i
    return bytes(out)


def ank_tables():
    """(Jis8-Ek, Ek-Jis8, Ascii-Es, Es-Ascii) byte maps."""
    folds = half_width_folds()
    c1 = c1_controls()
    # EBCDIC katakana: IBM code page 290; the positions it leaves empty take
    # IBM930's single-byte extension (lower-case letters, brackets).
    ebcdic_kana = {b: folds.get(u, u) for b, u in decode_bytes("IBM290").items()}
    ebcdic_kana_extra = decode_bytes("IBM930")
    # JIS8: JIS X 0201 as glibc's SJIS decodes it (0x5C yen, 0x7E overline).
    jis8 = {b: u for b, u in decode_bytes("SJIS").items() if b < 0x80 or 0xA1 <= b <= 0xDF}
    jis8.update(c1)
    ek_to_jis8 = pair_tables(ebcdic_kana, jis8, ebcdic_kana_extra)

    # EBCDIC lower case: IBM code page 1027, the single-byte part of IBM939.
    ebcdic_small = decode_bytes("IBM939")
    # ASCII: the single bytes of CP932 (0x5C backslash, 0x7E tilde).
    ascii_side = {b: u for b, u in decode_bytes("CP932").items() if b < 0x80 or 0xA1 <= b <= 0xDF}
    ascii_side.update(c1)
    es_to_ascii = pair_tables(ebcdic_small, ascii_side)
    return inverse(ek_to_jis8), ek_to_jis8, inverse(es_to_ascii), es_to_ascii


# ---------------------------------------------------------------- records

def sj(text):
    return text.encode("cp932")


def padded(data, size, fill=b" "):
    if len(data) > size:
        sys.exit(f"generate-data: {data!r} longer than {size} bytes")
    return data + fill * (size - len(data))


def ank_record(table, in_tag, out_tag, comment):
    record = table + b"ANK\0" + in_tag + out_tag + padded(sj(comment), 40) + bytes(16)
    assert len(record) == ANK_SIZE
    return record


IDENTITY = bytes(range(256))

# Host kanji code kinds and method flags.
JIS, TOSHIBA, NEC_JIPS, IBM, SJIS, EUC = 0x20, 0x21, 0x22, 0x25, 0x26, 0x27
F_EBCDIC, F_8080, F_UNISYS = 0x80, 0x40, 0x01


def method(name, comment, kind, flags, ki=b"", ko=b"", pc_options=0,
           euc_kana=0, euc_undefined=0):
    record = (padded(name.upper().encode("ascii"), 8) + padded(sj(comment), 40) +
              bytes([ord("D"), kind, flags, 1]) +   # state, kind, flags, extended: "〓"
              bytes(4) +                            # substitutes: "〓" both sides
              bytes([len(ki)]) + padded(ki, 3, b"\0") +
              bytes([len(ko)]) + padded(ko, 3, b"\0") +
              bytes([pc_options, euc_kana, euc_undefined]) + bytes(61))
    assert len(record) == METHOD_SIZE
    return record


MAINFRAME_METHODS = [
    method("IBM", "IBM漢字  KI=0E KO=0F", IBM, F_EBCDIC, b"\x0e", b"\x0f"),
    method("JIS8080A", "JIS+8080  KI=28 KO=29 (EBCDIC)", JIS, F_EBCDIC | F_8080,
           b"\x28", b"\x29"),
    method("JIS8080B", "JIS+8080  KI=0A42 KO=0A41 (EBCDIC)", JIS, F_EBCDIC | F_8080,
           b"\x0a\x42", b"\x0a\x41"),
    method("JIPS-J", "NEC - JIPS(J)  KI=1A70 KO=1A71", NEC_JIPS, 0, b"\x1a\x70", b"\x1a\x71"),
    method("JIPS-E", "NEC - JIPS(E)  KI=3F75 KO=3F76", NEC_JIPS, F_EBCDIC | F_8080,
           b"\x3f\x75", b"\x3f\x76"),
    method("UNISYS", "JIS+8080(ﾕﾆｼｽ)  KI=9370 KO=93F1", JIS, F_8080 | F_UNISYS,
           b"\x93\x70", b"\x93\xf1"),
    method("TOSHIBA", "東芝  KI=0E+ｶｳﾝﾄ KO=0F", TOSHIBA, 0, b"\x0e", b"\x0f"),
    method("JIS", "JIS  KI=ESC $ B KO=ESC ( J", JIS, 0, b"\x1b\x24\x42", b"\x1b\x28\x4a"),
]
SJIS_METHOD = method("SJIS", "ｼﾌﾄJIS", SJIS, 0)
# EUC: half-width katakana written as SS2 + byte; an undefined byte read as '?'.
EUC_METHOD = method("EUC", "EUCｺｰﾄﾞ", EUC, 0, euc_kana=0x3F, euc_undefined=0x3F)

FILES = [
    # name, comment, AnkCode, HostPlatform, host byte order, methods
    ("host.cct", "汎用機･ｵﾌｺﾝ用", b"E", 0, 0, MAINFRAME_METHODS),
    ("unix.cct", "Unix用", b"J", 1, 1, [EUC_METHOD, SJIS_METHOD]),
    ("windows.cct", "Windows相互変換用", b"J", 2, 1, [SJIS_METHOD, EUC_METHOD]),
]


def image(comment, ank_code, platform, byte_order, methods, tables):
    jis8_ek, ek_jis8, ascii_es, es_ascii = tables
    header = (b"CCT4" + ank_code + b"K" + b"G" + b"\0" + padded(sj(comment), 40) +
              bytes([0, 0, 0, platform, 0, byte_order]) + bytes(74))
    unused = method("", "", 0, 0)[:48] + b"U" + bytes(METHOD_SIZE - 49)
    method_list = b"".join(methods) + unused * (15 - len(methods))
    anks = b"".join([
        ank_record(jis8_ek, b"BI", b"EK", "JIS8 → EBCDIC(ｶﾀｶﾅ)  IBM 290"),
        ank_record(ek_jis8, b"EK", b"BI", "EBCDIC(ｶﾀｶﾅ) → JIS8  IBM 290"),
        ank_record(ascii_es, b"BI", b"ES", "ASCII → EBCDIC(英小文字)  IBM 1027"),
        ank_record(es_ascii, b"ES", b"BI", "EBCDIC(英小文字) → ASCII  IBM 1027"),
        ank_record(IDENTITY, b"BI", b"BI", "ﾕｰｻﾞｰ定義 A"),
        ank_record(IDENTITY, b"BI", b"BI", "ﾕｰｻﾞｰ定義 B"),
        ank_record(IDENTITY, b"BI", b"BI", ""),
        ank_record(IDENTITY, b"BI", b"BI", ""),
    ])
    data = header + method_list + anks + b" " * 256 + bytes(64)
    assert len(data) == IMAGE_SIZE
    return data


def system_file():
    lines = ["HALVEX+ 1.00", "h1"] + [name for name, *_ in FILES]
    return sj("\n".join(lines) + "\n")


def build():
    tables = ank_tables()
    files = {name: image(comment, ank, platform, order, methods, tables)
             for name, comment, ank, platform, order, methods in FILES}
    files["zq.sys"] = system_file()
    return files


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    here = os.path.dirname(os.path.abspath(__file__))
    outdir = args[0] if args else os.path.join(here, "..", "data")
    files = build()
    if check:
        bad = []
        for name, data in files.items():
            path = os.path.join(outdir, name)
            if not os.path.exists(path) or open(path, "rb").read() != data:
                bad.append(name)
        if bad:
            sys.exit("generate-data: differs from the generator: " + ", ".join(bad))
        print("generate-data: all files match")
        return
    os.makedirs(outdir, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(outdir, name), "wb") as out:
            out.write(data)
    print("generate-data: wrote " + ", ".join(files))


if __name__ == "__main__":
    main(sys.argv[1:])
