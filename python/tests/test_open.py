"""borewise.open: the header, the mapped frames, the depths, the DataFrame and info(), checked
against borewise-convert --info and its CSV export of the same log."""

import csv
import io
import json
import os
import resource

import numpy as np
import pytest

import borewise
from conftest import DEMO_LOG, ERROR_PREFIX, run_tool, tool_messages, write_log


def tool_info(path, *options):
    """borewise-convert --info --json, read by json.loads: the dict Log.info() gives. The plain
    --info of the same log must say the same: every field, each curve with its mnemonic, and
    the problems."""
    done = run_tool("--info", "--json", *options, path)
    assert done.returncode == 0, done.stderr
    info = json.loads(done.stdout)
    text = run_tool("--info", *options, path)
    assert text.returncode == 0, text.stderr
    lines = text.stdout.decode("utf-8").splitlines()
    curves = [f"curve {c['index']}: {c['name']} ({c['mnemonic']})" for c in info["curves"]]
    problems = [f"problem: {p}" for p in info["problems"]]
    fields = lines[: len(lines) - len(curves) - len(problems)]
    assert lines[len(fields):] == curves + problems
    assert [line.split(": ", 1)[0] for line in fields] == list(info)[:-2]
    for line in fields:
        key, value = line.split(": ", 1)
        if isinstance(info[key], str):
            assert info[key] == value
        else:
            assert float(value) == info[key]
    return info


def tool_csv(path, tmp_path, *options):
    """The tool's CSV export of `path` with every curve: the header row and the text rows."""
    out = tmp_path / "tool.csv"
    done = run_tool("--format", "csv", "--no-bom", *options, "-o", out, path)
    assert done.returncode == 0, done.stderr
    rows = list(csv.reader(io.StringIO(out.read_text("utf-8"), newline="")))
    return rows[0], rows[1:]


def test_demo_log_header_and_info_match_the_tool():
    log = borewise.open(DEMO_LOG)
    assert log.info() == tool_info(DEMO_LOG)
    info = log.info()
    assert log.curve_names == [c["name"] for c in info["curves"]]
    assert log.curve_names_bytes == [bytes.fromhex(c["raw"]) for c in info["curves"]]
    assert [c["index"] for c in info["curves"]] == list(range(log.curve_count))
    assert all(c["mnemonic"] for c in info["curves"]) and info["problems"] == []
    assert log.frame_count == info["frames"]
    assert log.curve_count == info["curve-count"]
    assert log.file_size == os.path.getsize(DEMO_LOG)
    assert log.text_a == info["text-a"] and log.text_b == info["text-b"]
    assert log.start_depth == float(info["start-depth"])
    assert log.sample_interval == float(info["sample-interval"])


def test_frames_are_the_file_mapped_read_only():
    log = borewise.open(DEMO_LOG)
    raw = np.fromfile(DEMO_LOG, dtype="<f4", offset=512)
    frames = log.frames
    assert frames.dtype == np.float32
    assert frames.shape == (log.frame_count, log.curve_count)
    np.testing.assert_array_equal(frames, raw[: frames.size].reshape(frames.shape))
    # A view of the mapping: no data of its own, and nothing can be written through it.
    assert not frames.flags.owndata and not frames.flags.writeable
    with pytest.raises(ValueError):
        frames[0, 0] = 1.0
    # The view keeps the mapping alive after the Log is gone.
    del log
    np.testing.assert_array_equal(frames, raw[: frames.size].reshape(frames.shape))


def test_dataframe_and_depths_match_the_csv_export(tmp_path):
    log = borewise.open(DEMO_LOG)
    header, rows = tool_csv(DEMO_LOG, tmp_path)
    df = log.to_dataframe()
    assert [df.index.name, *df.columns] == header
    assert log.depths.dtype == np.float64
    np.testing.assert_array_equal(df.index.to_numpy(), log.depths)
    # The log's interval is the output interval, so every frame is one CSV row, its values
    # printed to three decimals.
    assert len(rows) == len(df)
    table = np.array([[float(cell) for cell in row] for row in rows])
    np.testing.assert_allclose(table[:, 0], log.depths, rtol=0, atol=0.0005 + 1e-9)
    np.testing.assert_allclose(table[:, 1:], df.to_numpy(dtype=np.float64), rtol=1e-7,
                               atol=0.0005 + 1e-9)
    assert np.shares_memory(df.to_numpy(), log.frames)


def test_names_raw_decoded_and_unique_as_in_csv(tmp_path):
    path = write_log(tmp_path / "names.ZH", [b"GR", b"gr", b"  ", b"\xc9\xee\xb6\xc8", b"C02"],
                     np.arange(15, dtype=np.float32).reshape(3, 5), text_a=b"\xb2\xe2\xbe\xae A",
                     text_b=b"WELL\x01")
    log = borewise.open(path)
    assert log.curve_names_bytes == [b"GR", b"gr", b"  ", b"\xc9\xee\xb6\xc8", b"C02"]
    assert log.curve_names == ["GR", "gr", "  ", "深度", "C02"]
    assert log.text_a_bytes == b"\xb2\xe2\xbe\xae A" and log.text_a == "测井 A"
    assert log.text_b == "WELL\\x01"
    header, _ = tool_csv(path, tmp_path)
    assert log.column_names == header[1:] == list(log.to_dataframe().columns)
    assert log.info() == tool_info(path)


def test_partial_last_frame_is_not_a_frame(tmp_path):
    path = write_log(tmp_path / "partial.ZH", [b"A", b"B"], [[1, 2], [3, 4]], tail=b"\0\0\x80")
    log = borewise.open(path)
    assert log.frames.shape == (2, 2)
    info = log.info()
    assert info == tool_info(path)
    assert info["frames"] == 2
    assert info["problems"] and info["problems"][0].startswith("frames: the file ends inside a frame")


def test_info_takes_a_mnemonic_file_as_the_tool_does(tmp_path):
    path = write_log(tmp_path / "mn.ZH", [b"GR", b"\xc9\xee\xb6\xc8", b"XY"], np.zeros((2, 3)))
    mnemonics = tmp_path / "names.txt"
    mnemonics.write_text("XY=CALI\n# a comment\n深度=DEPX\n", "utf-8")
    info = borewise.open(path).info(mnemonics)
    assert info == tool_info(path, "--mnemonics", mnemonics)
    assert [c["mnemonic"] for c in info["curves"]][1:] == ["DEPX", "CALI"]
    # A file the tool refuses is refused with its words, as the usage error they are.
    bad = tmp_path / "bad.txt"
    bad.write_text("no equals sign\n", "utf-8")
    for file in (bad, tmp_path / "missing.txt"):
        done = run_tool("--info", "--mnemonics", file, path)
        assert done.returncode == 2
        expected = done.stderr.decode().splitlines()[0].removeprefix("borewise-convert: ")
        with pytest.raises(ValueError) as caught:
            borewise.open(path).info(mnemonics=file)
        assert str(caught.value) == expected


def test_depths_step_as_the_converter_steps(tmp_path):
    # 0.1 is not exact in binary: the depths are summed one interval at a time in extended
    # precision and rounded to float, never multiplied out.
    path = write_log(tmp_path / "step.ZH", [b"A"], np.zeros((50, 1)), start=1000.0,
                     interval=0.1)
    depths = borewise.open(path).depths
    expected = [np.float32(1000.0)]
    for _ in range(49):
        expected.append(np.float32(np.longdouble(np.float32(0.1)) + np.longdouble(expected[-1])))
    np.testing.assert_array_equal(depths, np.array(expected, dtype=np.float64))


@pytest.mark.parametrize(
    "name, content",
    [
        ("short.ZH", b"\0" * 300),
        ("empty.ZH", b""),
        ("missing.ZH", None),
        ("many-curves.ZH", bytes(164) + (65).to_bytes(2, "little") + bytes(346)),
    ],
)
def test_refused_logs_raise_the_tools_message(tmp_path, name, content):
    path = tmp_path / name
    if content is not None:
        path.write_bytes(content)
    done = run_tool("--info", path)
    assert done.returncode == 1
    (expected,) = tool_messages(done.stderr, ERROR_PREFIX)
    with pytest.raises(borewise.LogError) as caught:
        borewise.open(path)
    assert str(caught.value) == expected


def test_a_large_log_opens_in_constant_memory(tmp_path):
    # A sparse file of more than 4 GiB: opening it and reading frames at both ends must not
    # bring the file into memory.
    path = write_log(tmp_path / "huge.ZH", [b"C%d" % i for i in range(64)], np.ones((1, 64)))
    frames = (4 * 2**30 + 2**20) // 256 + 1
    with open(path, "r+b") as f:
        f.truncate(512 + frames * 256)
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    log = borewise.open(path)
    assert log.frames.shape == (frames, 64)
    assert log.frames[0, 0] == 1.0 and log.frames[-1, -1] == 0.0
    after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    assert (after - before) * 1024 < 64 * 2**20


def stub_names(stub, cls=None):
    """The public names a .pyi file declares at top level, or in class `cls`."""
    import ast
    from pathlib import Path

    tree = ast.parse((Path(borewise.__file__).parent / stub).read_text())
    body = tree.body
    if cls is not None:
        body = next(n for n in body if isinstance(n, ast.ClassDef) and n.name == cls).body
    names = set()
    for node in body:
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.ImportFrom):
            names.update(a.asname for a in node.names if a.asname)
    return {n for n in names if not n.startswith("_")}


def test_stubs_declare_what_the_package_has():
    from borewise import _borewise

    assert stub_names("__init__.pyi") == set(borewise.__all__)
    module = {n for n in dir(_borewise) if not n.startswith("_")}
    assert stub_names("_borewise.pyi") == module
    for cls in ("Log", "ConvertReport"):
        members = {n for n in dir(getattr(_borewise, cls)) if not n.startswith("_")}
        assert stub_names("_borewise.pyi", cls) == members
