"""Batch conversion on a Dask cluster, as borewise-convert -d DIR does on one machine."""

import os
from collections.abc import Iterable
from typing import Any

import pandas as pd

COLUMNS: list[str]

def convert_many(
    paths: Iterable[str | bytes | os.PathLike[str]],
    output_dir: str | bytes | os.PathLike[str],
    client: Any | None = None,
    n_workers: int | None = None,
    **options: Any,
) -> pd.DataFrame:
    """Converts every log into `output_dir` on a Dask cluster (a LocalCluster when `client` is
    None) and returns a table with the columns file, output, rows, warnings and error."""
