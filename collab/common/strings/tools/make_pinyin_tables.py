#!/usr/bin/env python3
"""Writes PinyinTables.cpp, the pinyin tables of the GB 2312 characters.

Run once by hand (the output is committed; the build does not run this):
    python3 make_pinyin_tables.py /usr/share/unicode > ../PinyinTables.cpp

Input: the Unihan files of Debian's "unicode-data" package
  - Unihan_OtherMappings.txt.bz2: kGB0, the GB 2312 row and cell of a character;
  - Unihan_Readings.txt.bz2: kMandarin (and, for level 1, the other reading
    fields as candidate readings).

Level 1 (codes 1601-5589) is arranged by pinyin in GB 2312 itself, so each
syllable owns one unbroken run of codes. Each character may have several
readings; the run table is the assignment of one candidate reading per
character that keeps the syllables in alphabetical order along the codes and
departs least from the characters' first Mandarin readings (dynamic
programming over the candidates).

Level 2 (codes 5601-8794) is arranged by radical; each character gets its first
Mandarin reading, except the component forms listed in NO_READING (strokes and
side forms that do not stand as words) and the readings in OVERRIDES.

Syllables are upper-case ASCII without tone; u-umlaut is written U.
"""

import bz2
import os
import re
import sys
import unicodedata

# Level-2 characters that get no reading: single strokes and the side forms
# of radicals, which occur only inside other characters, and 丌.
NO_READING = set("丨丿丶亅乛丌刂亻讠阝艹扌犭饣忄丬氵辶纟攵灬礻肀钅衤")

# Readings that differ from Unihan's first Mandarin reading.
OVERRIDES = {"呒": "M"}

LEVEL1 = (1601, 5589)
LEVEL2 = (5601, 8794)


def plain(reading):
    """Upper-case ASCII form of a pinyin reading with tone marks."""
    decomposed = unicodedata.normalize("NFD", reading)
    stripped = "".join(c for c in decomposed if not unicodedata.combining(c))
    return stripped.upper()


def load(folder):
    gb = {}
    with bz2.open(os.path.join(folder, "Unihan_OtherMappings.txt.bz2"), "rt", encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 3 and parts[1] == "kGB0":
                gb[int(parts[2])] = int(parts[0][2:], 16)
    fields = ("kMandarin", "kHanyuPinyin", "kXHC1983", "kTGHZ2013", "kHanyuPinlu")
    readings = {}
    with bz2.open(os.path.join(folder, "Unihan_Readings.txt.bz2"), "rt", encoding="utf-8") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if len(parts) == 3 and parts[1] in fields:
                readings.setdefault(int(parts[0][2:], 16), {})[parts[1]] = parts[2]
    return gb, readings


def candidates(fields):
    """Candidate syllables of one character with their cost: 0 for the first
    Mandarin reading, 1 for a further Mandarin reading, 2 for any other."""
    out = {}

    def add(reading, cost):
        syllable = plain(reading)
        if re.fullmatch("[A-Z]+", syllable) and out.get(syllable, 99) > cost:
            out[syllable] = cost

    for i, reading in enumerate(fields.get("kMandarin", "").split()):
        add(reading, 0 if i == 0 else 1)
    for key in ("kTGHZ2013", "kXHC1983", "kHanyuPinyin"):
        for token in fields.get(key, "").split():
            for reading in token.split(":")[-1].split(","):
                add(reading, 2)
    for token in fields.get("kHanyuPinlu", "").split():
        add(token.split("(")[0], 2)
    return out


def level1_runs(gb, readings):
    codes = [c for c in range(LEVEL1[0], LEVEL1[1] + 1) if c in gb]
    layers = []
    previous = {}
    for i, code in enumerate(codes):
        options = candidates(readings.get(gb[code], {}))
        if not options:
            sys.exit(f"no reading for level-1 code {code}")
        current = {}
        for syllable, cost in options.items():
            if i == 0:
                current[syllable] = (cost, None)
                continue
            best = None
            for before, (total, _) in previous.items():
                if before <= syllable and (best is None or total < best[0]):
                    best = (total, before)
            if best is not None:
                current[syllable] = (best[0] + cost, best[1])
        if not current:
            sys.exit(f"no alphabetical assignment reaches code {code}")
        layers.append(current)
        previous = current
    syllable = min(previous, key=lambda s: previous[s][0])
    chosen = [None] * len(codes)
    for i in range(len(codes) - 1, -1, -1):
        chosen[i] = syllable
        syllable = layers[i][syllable][1]
    runs = []
    for code, syllable in zip(codes, chosen):
        if runs and runs[-1][0] == syllable:
            runs[-1][2] = code
        else:
            runs.append([syllable, code, code])
    return runs


def level2_slots(gb, readings):
    slots = []
    for code in range(LEVEL2[0], LEVEL2[1] + 1):
        cp = gb.get(code)
        if cp is None or chr(cp) in NO_READING:
            slots.append(None)
            continue
        if chr(cp) in OVERRIDES:
            slots.append(OVERRIDES[chr(cp)])
            continue
        mandarin = readings.get(cp, {}).get("kMandarin", "").split()
        syllable = plain(mandarin[0]) if mandarin else ""
        slots.append(syllable if re.fullmatch("[A-Z]+", syllable) else None)
    return slots


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    gb, readings = load(folder)
    runs = level1_runs(gb, readings)
    slots = level2_slots(gb, readings)
    out = sys.stdout
    out.write("// Generated by tools/make_pinyin_tables.py from the Unihan data of Debian's\n")
    out.write("// unicode-data package. Do not edit by hand; run the script again instead.\n\n")
    out.write('#include "collab/common/strings/PinyinTables.h"\n\n')
    out.write("namespace pinyin_tables {\n\n")
    out.write(f"static_assert({len(runs)} == kLevel1RunCount);\n")
    out.write(f"static_assert({len(slots)} == kLevel2SlotCount);\n\n")
    out.write("const PinyinRun kLevel1Runs[kLevel1RunCount] = {\n")
    for syllable, first, last in runs:
        out.write(f'    {{{first}, {last}, "{syllable}"}},\n')
    out.write("};\n\n")
    out.write("const char* const kLevel2Slots[kLevel2SlotCount] = {\n")
    for i in range(0, len(slots), 8):
        row = ", ".join(f'"{s}"' if s else "nullptr" for s in slots[i:i + 8])
        out.write(f"    {row},  // {LEVEL2[0] + i}\n")
    out.write("};\n\n")
    out.write("}  // namespace pinyin_tables\n")
    filled = sum(1 for s in slots if s)
    print(f"{len(runs)} level-1 runs, {filled} level-2 readings", file=sys.stderr)


if __name__ == "__main__":
    main()
