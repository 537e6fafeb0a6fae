"""borewise.dask.convert_many on a LocalCluster against the CLI batch over the same logs."""

import os

import pytest

from borewise.dask import COLUMNS, convert_many
from conftest import ERROR_PREFIX, make_demo_log, run_tool, tool_messages

distributed = pytest.importorskip("distributed")


@pytest.fixture(scope="module")
def cluster_client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster:
        with distributed.Client(cluster) as client:
            yield client


@pytest.fixture
def logs(tmp_path):
    """Generated logs of a few shapes, one broken log, and two logs whose outputs would collide."""
    folder = tmp_path / "logs"
    (folder / "other").mkdir(parents=True)
    paths = []
    for i in range(10):
        args = ["--seed", i + 1, "--frames", 300 + 97 * i, "--curves", 1 + 6 * i]
        if i % 3 == 2:
            args += ["--interval", "1", "--start", "10000"]
        paths.append(make_demo_log(folder / f"well{i:02}.ZH", *args))
    broken = folder / "broken.ZH"
    broken.write_bytes(b"\0" * 300)
    paths.insert(4, broken)
    paths.append(make_demo_log(folder / "other" / "well03.LOG", "--seed", "9"))
    return paths


def listing(folder):
    """Every entry of `folder`, hidden ones included, with its bytes."""
    return {name: (folder / name).read_bytes() for name in sorted(os.listdir(folder))}


@pytest.mark.parametrize("options, words", [({}, []),
                                            ({"format": "las", "step": 0.5},
                                             ["--format", "las", "--step", "0.5"]),
                                            ({"format": "csv", "csv_mnemonics": True,
                                              "strict": True},
                                             ["--format", "csv", "--csv-mnemonics",
                                              "--strict"])])
def test_cluster_batch_equals_the_cli_batch(tmp_path, logs, cluster_client, options, words):
    cli_dir = tmp_path / "cli"
    dask_dir = tmp_path / "dask"
    cli_dir.mkdir()
    dask_dir.mkdir()
    done = run_tool("-q", "-j", "2", *words, "-d", cli_dir, *logs)
    assert done.returncode == 1
    # The messages name the output folder, which differs.
    errors = [m.replace(str(cli_dir), str(dask_dir))
              for m in tool_messages(done.stderr, ERROR_PREFIX)]

    table = convert_many(logs, dask_dir, client=cluster_client, **options)

    # The same files with the same bytes, and nothing else: no temporary file is left behind.
    assert listing(dask_dir) == listing(cli_dir)
    assert list(table.columns) == COLUMNS
    assert list(table["file"]) == [str(p) for p in logs]
    failed = table[table["error"].notna()]
    assert list(failed["error"]) == errors
    # At least the broken log and the two logs with the same output name; LAS refuses the
    # decimetre logs too.
    assert len(failed) >= 3
    converted = table[table["error"].isna()]
    assert all(converted["rows"] > 0)
    for output in converted["output"]:
        assert os.path.dirname(output) == str(dask_dir)


def test_default_is_a_local_cluster(tmp_path, logs):
    out = tmp_path / "out"
    out.mkdir()
    table = convert_many(logs[:3], out, n_workers=1, format="csv")
    assert list(table["error"]) == [None] * 3
    assert sorted(os.listdir(out)) == ["well00.csv", "well01.csv", "well02.csv"]


def test_bad_options_and_folders_fail_before_any_work(tmp_path, logs):
    with pytest.raises(ValueError, match="--tab applies to --format table only, not las"):
        convert_many(logs, tmp_path, format="las", tab=True)
    with pytest.raises(ValueError):
        convert_many(logs, tmp_path / "missing")
    with pytest.raises(TypeError, match="unknown options: colour"):
        convert_many(logs, tmp_path, colour="red")
    assert convert_many([], tmp_path).empty
