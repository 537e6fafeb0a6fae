"""The compiled core of borewise; use the borewise package instead."""

import os
from typing import Any

import numpy as np
import numpy.typing as npt
import pandas as pd

class LogError(Exception):
    """A log the reader refuses, or a conversion that failed; the message is the tool's."""

class OptionError(ValueError):
    """Options that borewise-convert would refuse; the message is the tool's."""

class Log:
    """A log opened with the tool's Open logic; see borewise.open."""

    def __init__(self, path: str | bytes) -> None: ...
    @property
    def path(self) -> str:
        """The path the log was opened from."""
    @property
    def text_a(self) -> str:
        """Header text A, decoded as the window shows it."""
    @property
    def text_b(self) -> str:
        """Header text B, decoded as the window shows it."""
    @property
    def text_a_bytes(self) -> bytes:
        """Header text A as stored, up to its first NUL byte."""
    @property
    def text_b_bytes(self) -> bytes:
        """Header text B as stored, up to its first NUL byte."""
    @property
    def curve_count(self) -> int:
        """The curve count stored in the header."""
    @property
    def start_depth(self) -> float:
        """Start depth (the stored 32-bit float)."""
    @property
    def end_depth(self) -> float:
        """End depth (the stored 32-bit float)."""
    @property
    def sample_interval(self) -> float:
        """Sampling interval (the stored 32-bit float)."""
    @property
    def curve_names(self) -> list[str]:
        """Curve names decoded as the window lists them."""
    @property
    def curve_names_bytes(self) -> list[bytes]:
        """Curve names as stored: 0 to 4 bytes each."""
    @property
    def column_names(self) -> list[str]:
        """Curve names made unique as CSV heads its columns."""
    @property
    def frame_count(self) -> int:
        """Whole frames in the file; a partial last frame is not counted."""
    @property
    def file_size(self) -> int:
        """Size of the file in bytes."""
    @property
    def frames(self) -> npt.NDArray[np.float32]:
        """Read-only float32 array (frames, curves), mapped from the file, not copied."""
    @property
    def depths(self) -> npt.NDArray[np.float64]:
        """float64 array of the depth of every frame, stepped as the converter steps them."""
    def info(
        self, mnemonics: str | bytes | os.PathLike[str] | os.PathLike[bytes] | None = None
    ) -> dict[str, Any]:
        """The object borewise-convert --info --json prints for this log, as a dict: the header
        fields, "curves" (index, name, raw bytes in hexadecimal, LAS mnemonic) and "problems".
        `mnemonics` names a mnemonic file, as --mnemonics does."""
    def to_dataframe(self) -> pd.DataFrame:
        """A pandas DataFrame of the frames indexed by depth, one column per curve."""

class ConvertReport:
    """What a conversion reports."""

    @property
    def output(self) -> str:
        """The file written."""
    @property
    def rows(self) -> int:
        """Data rows written."""
    @property
    def bytes(self) -> int:
        """Size of the file written."""
    @property
    def warnings(self) -> list[str]:
        """Warnings, worded as the tool prints them."""

def convert(args: list[str | bytes]) -> ConvertReport:
    """Converts with the tool's command-line words `args` (program name first)."""

def resample(
    log: Log, args: list[str | bytes]
) -> tuple[npt.NDArray[np.float64], npt.NDArray[np.float32]]:
    """The resampled rows of `log` for the tool's option words `args`."""

def check_options(args: list[str | bytes]) -> None:
    """Raises ValueError when the tool would refuse the words `args`."""

def plan_outputs(
    inputs: list[str], output_dir: str, format: str
) -> list[tuple[str, str, str | None]]:
    """The tool's output plan for a batch into `output_dir`."""
