#!/usr/bin/env python3
"""Reads a CSV file with Python's csv module and prints what it understood, for the format
tests to compare with the table of the same conversion: whether the file starts with a UTF-8
byte order mark, whether every line ends in CR LF, then each record as its fields joined by
TAB (the names and numbers of these files hold no TAB)."""

import csv
import io
import sys


def main() -> int:
    if len(sys.argv) != 2:
        print("usage: read_csv.py FILE.csv", file=sys.stderr)
        return 2
    with open(sys.argv[1], "rb") as f:
        data = f.read()
    bom = data.startswith(b"\xef\xbb\xbf")
    crlf = data.endswith(b"\r\n") and data.count(b"\n") == data.count(b"\r\n")
    # strict: a stray quote is an error, not a guess.
    reader = csv.reader(io.StringIO(data.decode("utf-8-sig"), newline=""), strict=True)
    out = [f"bom {'yes' if bom else 'no'}", f"crlf {'yes' if crlf else 'no'}"]
    for record in reader:
        out.append("record " + "\t".join(record))
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
