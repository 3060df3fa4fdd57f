#!/usr/bin/env python3
"""Writes UNIMARC records (ISO 2709, UTF-8) whose titles end in a long word of a script that the
catalogue builder romanises, to time the builder on them and to compare the catalogues that two
builds of it make from the same records:
    python3 bench/make-long-runs.py KIND OUT.mrc [RECORDS [LETTERS]]
KIND: greek-vowels (a run of Greek alpha), greek-rough (a run of alpha with a rough breathing,
whose romanisation moves every breathing to the run's front), arabic-points (Arabic letters with their vowel
points), thai or hebrew-points (Hebrew letters with their points); 300 records of 1,000 letters
unless given.
"""
import importlib.util
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# The demo's record writer.
_spec = importlib.util.spec_from_file_location(
    "demo_records", os.path.join(HERE, "..", "demo", "records", "make-demo-records.py"))
demo = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(demo)

RUNS = {
    "greek-vowels": "\u03b1",
    "greek-rough": "\u1f01",
    "arabic-points": "\u0643\u064e\u062a\u064e\u0628\u064e\u0651\u064f",
    "thai": "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22",
    "hebrew-points": "\u05e2\u05b4\u05d1\u05b0\u05e8\u05b4\u05d9\u05ea\u05e9\u05c1\u05bc",
}


def word(run, letters):
    return (run * (letters // len(run) + 1))[:letters]


def main():
    if len(sys.argv) < 3 or sys.argv[1] not in RUNS:
        sys.exit(__doc__)
    run = RUNS[sys.argv[1]]
    records = int(sys.argv[3]) if len(sys.argv) > 3 else 300
    letters = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    with open(sys.argv[2], "wb") as f:
        for n in range(1, records + 1):
            fields = [
                ("001", f"RUN{n:06d}"),
                ("100", "  ", [("a", demo.ENTERED + "d2024    u  u0itay50      ba")]),
                ("200", "1 ", [("a", f"Titolo {n} " + word(run, letters))]),
            ]
            f.write(demo.iso2709("nam0 22" + " i 450 ", fields))
    print(f"{records} records written to {sys.argv[2]}")


if __name__ == "__main__":
    main()
