"""Borewise for Python: well logs as numpy arrays and pandas frames, converted by the same
engine as borewise-convert."""

import os
from collections.abc import Iterable
from typing import Literal

import numpy as np
import numpy.typing as npt

from ._borewise import ConvertReport as ConvertReport
from ._borewise import Log as Log
from ._borewise import LogError as LogError

_Path = str | bytes | os.PathLike[str] | os.PathLike[bytes]
_Number = float | int | str
_Curves = Iterable[str | bytes | int] | str | bytes | int

def open(path: _Path) -> Log:
    """Opens the log at `path` as the window's Open does; the frames are mapped, not read.

    Raises LogError with the tool's message for a log it refuses."""

def convert(
    path: _Path,
    output: _Path | None = None,
    format: Literal["table", "las", "csv"] = "table",
    start: _Number | None = None,
    end: _Number | None = None,
    step: _Number | None = None,
    mode: Literal["metric", "decimetre"] | None = None,
    curves: _Curves | None = None,
    tab: bool = False,
    concise: bool = False,
    count: int | None = None,
    bom: bool = True,
    mnemonics: _Path | None = None,
    las_encoding: Literal["ascii", "utf-8", "gb18030"] | None = None,
    csv_mnemonics: bool = False,
    strict: bool = False,
    decimals: int | None = None,
    csv_safe: bool = False,
    sync: bool = True,
) -> ConvertReport:
    """Converts the log at `path` into `output`, byte for byte as borewise-convert does with the
    same options; runs without the interpreter lock.

    Raises LogError with the tool's message, ValueError for options the tool refuses."""

def resample(
    log: Log | _Path,
    start: _Number | None = None,
    end: _Number | None = None,
    step: _Number | None = None,
    curves: _Curves | None = None,
    mode: Literal["metric", "decimetre"] | None = None,
    mnemonics: _Path | None = None,
) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.float32]]:
    """The rows a table conversion writes, as (depths, values[rows, selected curves])."""
