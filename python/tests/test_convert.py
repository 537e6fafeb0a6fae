"""borewise.convert and borewise.resample against borewise-convert: the same bytes for the same
options, the same messages for the same failures."""

import threading
from decimal import ROUND_HALF_EVEN, Decimal

import numpy as np
import pytest

import borewise
from conftest import (DEMO_LOG, ERROR_PREFIX, WARNING_PREFIX, make_demo_log, run_tool,
                      tool_messages, write_log)

# Each case: keyword arguments of borewise.convert, and the same options for the tool.
OPTION_CASES = [
    ({}, []),
    ({"tab": True}, ["--tab"]),
    ({"concise": True}, ["--concise"]),
    ({"tab": True, "concise": True, "count": -3}, ["--tab", "--concise", "--count", "-3"]),
    ({"start": 1001, "end": 1040.5, "step": 0.15}, ["--start", "1001", "--end", "1040.5",
                                                    "--step", "0.15"]),
    ({"step": " 0,3 "}, ["--step", " 0,3 "]),  # refused the same way, see the error cases
    ({"step": "1e-1", "start": "+1000.0625"}, ["--step", "1e-1", "--start", "+1000.0625"]),
    ({"mode": "metric"}, ["--metric"]),
    ({"curves": ["GR", 3, "中子"]}, ["--curves", "GR,中子", "--curve-indexes", "3"]),
    ({"curves": []}, ["--curve-indexes", ""]),
    ({"format": "las"}, ["--format", "las"]),
    ({"format": "las", "step": 0.3, "curves": ["RT"]}, ["--format", "las", "--step", "0.3",
                                                        "--curves", "RT"]),
    ({"format": "csv"}, ["--format", "csv"]),
    ({"format": "csv", "bom": False, "step": 0.2}, ["--format", "csv", "--no-bom", "--step",
                                                    "0.2"]),
    ({"format": "las", "las_encoding": "utf-8"}, ["--format", "las", "--las-encoding", "utf-8"]),
    ({"format": "las", "las_encoding": "gb18030", "curves": ["GR", "中子"]},
     ["--format", "las", "--las-encoding", "gb18030", "--curves", "GR,中子"]),
    ({"format": "csv", "csv_mnemonics": True}, ["--format", "csv", "--csv-mnemonics"]),
    ({"strict": True, "step": 0.5}, ["--strict", "--step", "0.5"]),
    ({"format": "csv", "decimals": 3}, ["--format", "csv", "--decimals", "3"]),
    ({"format": "las", "decimals": 5, "step": 0.1}, ["--format", "las", "--decimals", "5",
                                                     "--step", "0.1"]),
    ({"format": "csv", "csv_safe": True}, ["--format", "csv", "--csv-safe"]),
    ({"csv_safe": True}, ["--csv-safe"]),  # refused: it applies to CSV only
    ({"sync": False, "step": 0.5}, ["--no-sync", "--step", "0.5"]),
]


def both(tmp_path, log, kwargs, options, suffix=".out"):
    """Converts `log` with the tool and with borewise; returns the two results."""
    tool_out = tmp_path / ("tool" + suffix)
    py_out = tmp_path / ("py" + suffix)
    done = run_tool(*options, "-o", tool_out, log)
    try:
        report = borewise.convert(log, py_out, **kwargs)
    except (borewise.LogError, ValueError) as e:
        report = e
    return done, tool_out, report, py_out


@pytest.mark.parametrize("kwargs, options", OPTION_CASES)
def test_demo_log_gives_the_tools_bytes(tmp_path, kwargs, options):
    done, tool_out, report, py_out = both(tmp_path, DEMO_LOG, kwargs, options)
    if done.returncode != 0:
        assert isinstance(report, Exception)
        return
    assert isinstance(report, borewise.ConvertReport), report
    assert py_out.read_bytes() == tool_out.read_bytes()
    assert report.output == str(py_out)
    assert report.bytes == py_out.stat().st_size
    assert report.warnings == tool_messages(done.stderr, WARNING_PREFIX) == []


@pytest.mark.parametrize("kwargs, options", [
    ({}, []),
    ({"mode": "metric"}, ["--metric"]),
    ({"mode": "metric", "step": 0.5}, ["--metric", "--step", "0.5"]),
    ({"mode": "decimetre", "tab": True}, ["--decimetre", "--tab"]),
    ({"format": "las", "mode": "metric"}, ["--format", "las", "--metric"]),
])
def test_decimetre_log_gives_the_tools_bytes(tmp_path, kwargs, options):
    log = make_demo_log(tmp_path / "dm.LOG", "--interval", "1", "--start", "10000", "--end",
                        "10300", "--curves", "12")
    done, tool_out, report, py_out = both(tmp_path, log, kwargs, options)
    assert done.returncode == 0, done.stderr
    assert py_out.read_bytes() == tool_out.read_bytes()


def test_edge_cases_give_the_tools_bytes_and_warnings(tmp_path):
    # Duplicate and empty names, NaN and infinite values, a window past the data (the log ends
    # inside a frame), negative depths.
    frames = [[np.nan, 1.5, -np.inf], [2.0, np.inf, 0.0005], [-1e30, 3.25, 7]]
    log = write_log(tmp_path / "edge.ZH", [b"GR", b"GR", b""], frames, start=-1.0, end=2.0,
                    interval=0.5, tail=b"\1\2\3\4\5")
    for kwargs, options in [({}, []), ({"step": 0.2}, ["--step", "0.2"]),
                            ({"format": "csv", "step": 0.2}, ["--format", "csv", "--step", "0.2"]),
                            ({"format": "las"}, ["--format", "las"])]:
        done, tool_out, report, py_out = both(tmp_path, log, kwargs, options)
        assert done.returncode == 0, done.stderr
        assert py_out.read_bytes() == tool_out.read_bytes(), kwargs
        assert report.warnings == tool_messages(done.stderr, WARNING_PREFIX)
        assert report.warnings


@pytest.mark.parametrize("kwargs, options", [
    ({"step": "abc"}, ["--step", "abc"]),
    ({"start": "1e39"}, ["--start", "1e39"]),
    ({"format": "las", "tab": True}, ["--format", "las", "--tab"]),
    ({"bom": False}, ["--no-bom"]),
    ({"format": "xml"}, ["--format", "xml"]),
    ({"count": 40000}, ["--count", "40000"]),
    ({"curves": [-1]}, ["--curve-indexes", "-1"]),
    ({"las_encoding": "utf-8"}, ["--las-encoding", "utf-8"]),
    ({"format": "las", "las_encoding": "latin1"}, ["--format", "las", "--las-encoding", "latin1"]),
    ({"csv_mnemonics": True}, ["--csv-mnemonics"]),
    ({"mnemonics": ""}, ["--mnemonics", ""]),
])
def test_refused_options_raise_the_tools_message(tmp_path, kwargs, options):
    done = run_tool(*options, "-o", tmp_path / "t.txt", DEMO_LOG)
    assert done.returncode == 2
    expected = done.stderr.decode().splitlines()[0].removeprefix("borewise-convert: ")
    with pytest.raises(ValueError) as caught:
        borewise.convert(DEMO_LOG, tmp_path / "p.txt", **kwargs)
    assert str(caught.value) == expected
    assert not (tmp_path / "p.txt").exists()


def test_failures_raise_the_tools_message(tmp_path, demo_copy):
    short = tmp_path / "short.ZH"
    short.write_bytes(b"\0" * 100)
    cases = [
        (short, tmp_path / "s.txt", {}, []),
        (tmp_path / "missing.ZH", tmp_path / "m.txt", {}, []),
        (DEMO_LOG, tmp_path / "c.txt", {"curves": ["NOPE"]}, ["--curves", "NOPE"]),
        (DEMO_LOG, tmp_path / "i.txt", {"curves": [99]}, ["--curve-indexes", "99"]),
        (DEMO_LOG, tmp_path / "no" / "dir.txt", {}, []),
        (demo_copy, demo_copy, {}, []),  # the output would overwrite the log
    ]
    for log, output, kwargs, options in cases:
        before = log.read_bytes() if log.exists() else None
        done = run_tool(*options, "-o", output, log)
        assert done.returncode == 1, (log, kwargs)
        (expected,) = tool_messages(done.stderr, ERROR_PREFIX)
        with pytest.raises(borewise.LogError) as caught:
            borewise.convert(log, output, **kwargs)
        assert str(caught.value) == expected
        if before is not None:
            assert log.read_bytes() == before


def test_mnemonic_files_and_strict_as_the_tool_has_them(tmp_path):
    mnemonics = tmp_path / "names.txt"
    mnemonics.write_text("GR=GAMM\n中子=NEUT\n", "utf-8")
    for kwargs, options, shows in [
        ({"format": "las"}, ["--format", "las"], b"GAMM"),
        ({"format": "csv", "csv_mnemonics": True}, ["--format", "csv", "--csv-mnemonics"],
         b"DEPT,GAMM,"),
        # Curves named by their mnemonics: the table's count line says two.
        ({"curves": ["GAMM", "NEUT"]}, ["--curves", "GAMM,NEUT"], b",0.125,2\r\n"),
    ]:
        words = ["--mnemonics", mnemonics, *options]
        done, tool_out, report, py_out = both(tmp_path, DEMO_LOG, {"mnemonics": mnemonics,
                                                                   **kwargs}, words)
        assert done.returncode == 0, done.stderr
        assert py_out.read_bytes() == tool_out.read_bytes(), kwargs
        assert shows in py_out.read_bytes(), kwargs
    # A mnemonic file the tool refuses is a usage error, with its words.
    bad = tmp_path / "bad.txt"
    bad.write_text("GR\n", "utf-8")
    done = run_tool("--mnemonics", bad, "-o", tmp_path / "t.txt", DEMO_LOG)
    assert done.returncode == 2
    expected = done.stderr.decode().splitlines()[0].removeprefix("borewise-convert: ")
    with pytest.raises(ValueError) as caught:
        borewise.convert(DEMO_LOG, tmp_path / "p.txt", mnemonics=bad)
    assert str(caught.value) == expected

    # With strict, the warning of a log that ends early fails the conversion: no file.
    frames = [[1.0, 2.0], [3.0, 4.0]]
    log = write_log(tmp_path / "early.ZH", [b"A", b"B"], frames, start=0.0, end=2.0,
                    interval=0.5, tail=b"\1\2")
    done = run_tool("--strict", "-o", tmp_path / "s_tool.txt", log)
    assert done.returncode == 1
    (expected,) = tool_messages(done.stderr, ERROR_PREFIX)
    with pytest.raises(borewise.LogError) as caught:
        borewise.convert(log, tmp_path / "s_py.txt", strict=True)
    assert str(caught.value) == expected
    assert not (tmp_path / "s_tool.txt").exists() and not (tmp_path / "s_py.txt").exists()


def test_default_output_is_named_as_the_tool_names_it(tmp_path, demo_copy):
    report = borewise.convert(demo_copy, format="csv")
    assert report.output == str(tmp_path / "demo.csv")
    assert (tmp_path / "demo.csv").exists()


def test_threads_convert_at_once_with_the_same_bytes(tmp_path):
    # The engine runs without the interpreter lock; threads must not disturb each other.
    outputs = [tmp_path / f"t{i}.txt" for i in range(4)]
    threads = [threading.Thread(target=borewise.convert, args=(DEMO_LOG, o), kwargs={"step": 0.3})
               for o in outputs]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    run_tool("--step", "0.3", "-o", tmp_path / "tool.txt", DEMO_LOG)
    expected = (tmp_path / "tool.txt").read_bytes()
    assert all(o.read_bytes() == expected for o in outputs)


def three_decimals(value):
    """A float printed as the table prints it: exact binary value, ties to even."""
    if not np.isfinite(value):
        return ""
    return str(Decimal(float(value)).quantize(Decimal("0.001"), rounding=ROUND_HALF_EVEN))


@pytest.mark.parametrize("kwargs, options", [
    ({}, []),
    ({"start": 1001, "end": 1100, "step": 0.15, "curves": ["GR", "DEN"]},
     ["--start", "1001", "--end", "1100", "--step", "0.15", "--curves", "GR,DEN"]),
    ({"step": 0.2, "curves": [0, 5]}, ["--step", "0.2", "--curve-indexes", "0,5"]),
])
def test_resample_gives_the_rows_of_the_table(tmp_path, kwargs, options):
    out = tmp_path / "tool.txt"
    assert run_tool(*options, "-o", out, DEMO_LOG).returncode == 0
    # The heading ends with the column titles (DEPTH first); then one row per output depth in
    # cells of three decimals.
    lines = out.read_text("gb18030").splitlines()
    titles = next(i for i, line in enumerate(lines) if line.split()[:1] == ["DEPTH"])
    expected = [line.split() for line in lines[titles + 1:]]
    depths, values = borewise.resample(borewise.open(DEMO_LOG), **kwargs)
    assert depths.dtype == np.float64 and values.dtype == np.float32
    assert values.shape == (len(expected), len(expected[0]) - 1)
    got = [[three_decimals(d)] + [three_decimals(v) for v in row]
           for d, row in zip(depths, values)]
    assert got == expected


def test_resample_errors_and_edge_cases(tmp_path):
    log = borewise.open(DEMO_LOG)
    with pytest.raises(borewise.LogError, match="no curve is named 'NOPE'"):
        borewise.resample(log, curves=["NOPE"])
    with pytest.raises(ValueError, match="is not a valid floating point value"):
        borewise.resample(log, step="x")
    with pytest.raises(TypeError):
        borewise.resample(log, step=True)
    depths, values = borewise.resample(DEMO_LOG, curves=[])
    assert values.shape == (len(depths), 0)
    # The same Log resamples again: every call is a pass of its own.
    first = borewise.resample(log, step=0.5)
    second = borewise.resample(log, step=0.5)
    np.testing.assert_array_equal(first[1], second[1])
