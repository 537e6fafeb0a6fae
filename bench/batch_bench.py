"""Measures borewise.dask.convert_many on LocalClusters of 1 to N workers beside one process
converting the same logs one after another, and checks that every run writes the same files.
Prints logs per second and MB/s (10^6 bytes of table written per second). A program to run by
hand, not a test:

    PYTHONPATH=build/python /usr/bin/python3 bench/batch_bench.py [logs] [frames] [workers]

Defaults: 40 generated logs of 24 curves and 40000 frames (3.8 MB each), clusters of 1 and 2
workers, in a temporary folder that is deleted at the end. make_demo_log is taken from
build/tools unless MAKE_DEMO_LOG names it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import borewise
from borewise.dask import convert_many

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_DEMO_LOG = os.environ.get("MAKE_DEMO_LOG",
                               os.path.join(HERE, "..", "build", "tools", "make_demo_log"))


def read_folder(folder):
    return {name: open(os.path.join(folder, name), "rb").read()
            for name in sorted(os.listdir(folder))}


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 40
    frames = int(sys.argv[2]) if len(sys.argv) > 2 else 40000
    most = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    from dask.distributed import Client, LocalCluster

    root = tempfile.mkdtemp(prefix="batch_bench.")
    try:
        paths = []
        for i in range(count):
            path = os.path.join(root, f"well{i:04}.ZH")
            subprocess.run([MAKE_DEMO_LOG, "-o", path, "--curves", "24", "--frames",
                            str(frames), "--seed", str(i + 1), "--interval", "0.1"],
                           check=True, capture_output=True)
            paths.append(path)

        one = os.path.join(root, "one")
        os.mkdir(one)
        begin = time.perf_counter()
        for path in paths:
            borewise.convert(path, os.path.join(one, os.path.basename(path)[:-3] + ".txt"),
                             step=0.125)
        base = time.perf_counter() - begin
        expected = read_folder(one)
        size = sum(len(b) for b in expected.values())
        print(f"{count} logs, {size / 1e6:.1f} MB of tables")
        print(f"one process:  {count / base:6.2f} logs/s {size / 1e6 / base:7.1f} MB/s")

        for workers in range(1, most + 1):
            out = os.path.join(root, f"dask{workers}")
            os.mkdir(out)
            with LocalCluster(n_workers=workers, threads_per_worker=1,
                              dashboard_address=":0") as cluster, Client(cluster) as client:
                client.run(lambda: __import__("borewise"))  # workers started and ready
                begin = time.perf_counter()
                table = convert_many(paths, out, client=client, step=0.125)
                took = time.perf_counter() - begin
            if table["error"].notna().any() or read_folder(out) != expected:
                raise SystemExit(f"batch_bench: {workers} workers wrote different files")
            print(f"{workers} worker(s): {count / took:6.2f} logs/s {size / 1e6 / took:7.1f} MB/s"
                  f"  ({base / took:.2f} x one process)")
    finally:
        shutil.rmtree(root)


if __name__ == "__main__":
    main()
