"""Measures reading all frames of a log into numpy through borewise, beside numpy's own reading
of the same bytes, and checks that both give the same array. Prints MB/s (10^6 bytes of frames
per second). A program to run by hand, not a test:

    PYTHONPATH=build/python /usr/bin/python3 bench/frames_bench.py [megabytes] [folder]

Defaults: a 64-curve log of 1000 MB in the system's temporary folder, deleted at the end.
"""

import os
import struct
import sys
import tempfile
import time

import numpy as np

import borewise

CURVES = 64


def write_log(path, megabytes):
    frames = megabytes * 10**6 // (4 * CURVES)
    header = bytearray(512)
    header[4:13] = b"BENCH RUN"
    header[164:166] = struct.pack("<h", CURVES)
    for i in range(CURVES):
        name = b"C%d" % i
        header[168 + 4 * i:168 + 4 * i + len(name)] = name
    header[424:436] = struct.pack("<fff", 1000.0, 1000.0 + 0.125 * (frames - 1), 0.125)
    rng = np.random.default_rng(12345)
    block = 65536
    with open(path, "wb") as f:
        f.write(header)
        for first in range(0, frames, block):
            n = min(block, frames - first)
            f.write(rng.standard_normal((n, CURVES), dtype=np.float32).tobytes())
    return frames


def best_of(runs, work):
    best = float("inf")
    result = None
    for _ in range(runs):
        begin = time.perf_counter()
        result = work()
        best = min(best, time.perf_counter() - begin)
    return best, result


def main():
    megabytes = int(sys.argv[1]) if len(sys.argv) > 1 else 1000
    folder = sys.argv[2] if len(sys.argv) > 2 else tempfile.gettempdir()
    path = os.path.join(folder, "frames_bench.ZH")
    try:
        frames = write_log(path, megabytes)
        size = frames * CURVES * 4
        # The first pass brings the file into the page cache; the timed ones read from memory.
        np.fromfile(path, dtype="<f4", offset=512).sum()

        def with_borewise():
            return np.array(borewise.open(path).frames)  # open, map and copy every frame

        def with_numpy():
            return np.fromfile(path, dtype="<f4", offset=512).reshape(-1, CURVES)

        def summed():
            return borewise.open(path).frames.sum(axis=0, dtype=np.float64)

        t_bw, a = best_of(3, with_borewise)
        t_np, b = best_of(3, with_numpy)
        t_sum, _ = best_of(3, summed)
        if not np.array_equal(a, b):
            raise SystemExit("frames_bench: borewise and numpy read different frames")
        print(f"log: {frames} frames of {CURVES} curves, {size / 1e6:.1f} MB of frames")
        print(f"borewise.open(...).frames copied into numpy: {size / 1e6 / t_bw:8.0f} MB/s")
        print(f"numpy.fromfile of the same bytes:            {size / 1e6 / t_np:8.0f} MB/s")
        print(f"borewise frames summed in place (no copy):    {size / 1e6 / t_sum:8.0f} MB/s")
    finally:
        if os.path.exists(path):
            os.remove(path)


if __name__ == "__main__":
    main()
