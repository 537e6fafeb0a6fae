"""Shared helpers of the borewise pytest suites: the built tool, generated logs, and logs made
byte by byte for the edge cases."""

import os
import struct
import subprocess
from pathlib import Path

import numpy as np
import pytest

TOOL = os.environ.get("BOREWISE_CONVERT", "borewise-convert")
MAKE_DEMO_LOG = os.environ.get("MAKE_DEMO_LOG", "make_demo_log")
SOURCE_DIR = Path(os.environ.get("BOREWISE_SOURCE_DIR", Path(__file__).resolve().parents[2]))
DEMO_LOG = SOURCE_DIR / "examples" / "demo.ZH"
ERROR_PREFIX = "borewise-convert: error: "
WARNING_PREFIX = "borewise-convert: warning: "


def run_tool(*args):
    """Runs borewise-convert; returns the finished process with text output."""
    return subprocess.run([TOOL, *map(os.fsdecode, args)], capture_output=True, check=False)


def tool_messages(stderr, prefix):
    """The messages after `prefix` in the tool's standard error, decoded."""
    return [line[len(prefix):] for line in stderr.decode("utf-8", "surrogateescape").splitlines()
            if line.startswith(prefix)]


def make_demo_log(path, *args):
    """Writes a generated log with make_demo_log and returns its path."""
    subprocess.run([MAKE_DEMO_LOG, "-o", os.fsdecode(path), *map(str, args)], check=True,
                   capture_output=True)
    return Path(path)


def write_log(path, names, frames, start=1000.0, end=None, interval=0.125, text_a=b"RUN 1",
              text_b=b"TEST WELL", curve_count=None, tail=b""):
    """Writes a log byte by byte: the 512-byte header, `frames` as float32 rows, then `tail`."""
    frames = np.asarray(frames, dtype="<f4").reshape(len(frames), len(names))
    if end is None:
        end = np.float32(start + interval * max(len(frames) - 1, 0))
    header = bytearray(512)
    header[4:4 + len(text_a)] = text_a
    header[84:84 + len(text_b)] = text_b
    header[164:166] = struct.pack("<h", len(names) if curve_count is None else curve_count)
    for i, name in enumerate(names):
        header[168 + 4 * i:168 + 4 * i + len(name)] = name
    header[424:436] = struct.pack("<fff", start, end, interval)
    Path(path).write_bytes(bytes(header) + frames.tobytes() + tail)
    return Path(path)


@pytest.fixture
def demo_copy(tmp_path):
    """The demo log, copied into the test's own folder so outputs land there."""
    target = tmp_path / "demo.ZH"
    target.write_bytes(DEMO_LOG.read_bytes())
    return target
