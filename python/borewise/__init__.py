"""Borewise for Python: well logs as numpy arrays and pandas frames, converted by the same
engine as ``borewise-convert``.

>>> import borewise
>>> log = borewise.open("examples/demo.ZH")
>>> log.frames.shape                    # (frames, curves), mapped from the file
>>> df = log.to_dataframe()             # indexed by depth, one column per curve
>>> borewise.convert("examples/demo.ZH", "demo.las", format="las")
>>> depths, values = borewise.resample(log, start=1000, end=1010, step=0.5, curves=["GR"])

Every option means what the command-line option of the same name means; the checks and the
messages are the tool's own.
"""

import numbers as _numbers
import os as _os

from . import _borewise
from ._borewise import ConvertReport, Log, LogError

__all__ = ["open", "convert", "resample", "Log", "LogError", "ConvertReport"]

# The option words are handed to the tool's own command-line parser; this is only its name.
_PROGRAM = "borewise-convert"


def open(path):  # noqa: A001 - the package's verb, as in borewise.open
    """Opens the log at ``path`` as the window's Open does and returns a :class:`Log`.

    The header is read and checked; the frames are mapped from the file, not read, so a log
    of any size opens in constant memory. Raises :class:`LogError` with the message the tool
    prints for a log it refuses.
    """
    # Paths go to the engine as the bytes the file system uses, whatever their encoding.
    return Log(_os.fsencode(path))


def _number_text(name, value):
    # Depths and steps go to the tool as typed text. A number becomes its shortest exact text,
    # which the tool reads back to the very same 32-bit float.
    if isinstance(value, str):
        return value
    if isinstance(value, bool) or not isinstance(value, _numbers.Real):
        raise TypeError(f"{name} must be a number or a text, not {type(value).__name__}")
    if isinstance(value, _numbers.Integral):
        return str(int(value))
    return repr(float(value))


def _option_words(start=None, end=None, step=None, mode=None, curves=None, tab=False,
                  concise=False, format="table", count=None, bom=True, mnemonics=None,
                  las_encoding=None, csv_mnemonics=False, strict=False, decimals=None,
                  csv_safe=False, sync=True):
    words = []
    for name, value in (("start", start), ("end", end), ("step", step)):
        if value is not None:
            words += ["--" + name, _number_text(name, value)]
    if mode is not None:
        if mode not in ("metric", "decimetre"):
            raise ValueError(f"mode '{mode}' is not a unit mode; need metric or decimetre")
        words.append("--" + mode)
    if curves is not None:
        if isinstance(curves, (str, bytes, int)):
            curves = [curves]
        names = []
        indexes = []
        for curve in curves:
            if isinstance(curve, bool):
                raise TypeError("a curve is a name or an index, not a bool")
            if isinstance(curve, _numbers.Integral):
                indexes.append(str(int(curve)))
            elif isinstance(curve, (str, bytes)):
                names.append(curve)
            else:
                raise TypeError(f"a curve is a name or an index, not {type(curve).__name__}")
        for name in names:
            words += ["--curves", name]
        # An empty list selects no curve, as --curve-indexes with an empty list does.
        if indexes or not names:
            words += ["--curve-indexes", ",".join(indexes)]
    if tab:
        words.append("--tab")
    if concise:
        words.append("--concise")
    if format != "table":
        words += ["--format", str(format)]
    if count is not None:
        if isinstance(count, bool) or not isinstance(count, _numbers.Integral):
            raise TypeError("count must be a whole number")
        words += ["--count", str(int(count))]
    if not bom:
        words.append("--no-bom")
    if mnemonics is not None:
        words += ["--mnemonics", _os.fsencode(mnemonics)]
    if las_encoding is not None:
        words += ["--las-encoding", str(las_encoding)]
    if csv_mnemonics:
        words.append("--csv-mnemonics")
    if strict:
        words.append("--strict")
    if decimals is not None:
        if isinstance(decimals, bool) or not isinstance(decimals, _numbers.Integral):
            raise TypeError("decimals must be a whole number")
        words += ["--decimals", str(int(decimals))]
    if csv_safe:
        words.append("--csv-safe")
    if not sync:
        words.append("--no-sync")
    return words


def convert(path, output=None, format="table", start=None, end=None, step=None, mode=None,
            curves=None, tab=False, concise=False, count=None, bom=True, mnemonics=None,
            las_encoding=None, csv_mnemonics=False, strict=False, decimals=None,
            csv_safe=False, sync=True):
    """Converts the log at ``path`` into ``output`` with the engine of ``borewise-convert``.

    The bytes written are those of ``borewise-convert`` with the same options:

    - ``format``: "table" (the default), "las" or "csv" (``--format``);
    - ``start``, ``end``, ``step``: numbers or texts as typed (``--start``, ``--end``,
      ``--step``); None keeps what Open proposes;
    - ``mode``: "metric" or "decimetre" (``--metric``, ``--decimetre``);
    - ``curves``: names or LAS mnemonics (``--curves``) and 0-based indexes
      (``--curve-indexes``); None selects every curve, an empty list none;
    - ``tab``, ``concise``, ``count``: the table's layout (``--tab``, ``--concise``,
      ``--count``); ``bom=False`` leaves the CSV byte order mark out (``--no-bom``);
    - ``mnemonics``: a mnemonic file (``--mnemonics``); ``las_encoding``: "ascii", "utf-8" or
      "gb18030" for a LAS file (``--las-encoding``); ``csv_mnemonics=True`` heads the CSV
      columns with the LAS mnemonics (``--csv-mnemonics``);
    - ``strict=True``: a warning fails the conversion and no file is written (``--strict``);
    - ``decimals``: fixed decimals for the values of LAS and CSV (``--decimals``);
    - ``csv_safe=True``: CSV text cells that a spreadsheet would run as a formula start with an
      apostrophe (``--csv-safe``);
    - ``sync=False``: the file is not synced to the disk before it appears, which is faster
      for throwaway files but may leave it empty after a power cut (``--no-sync``).

    ``output`` None writes beside the log with the format's extension. The file appears
    complete or not at all. The conversion runs without the interpreter lock, so threads
    convert in parallel. Returns a :class:`ConvertReport` (output, rows, bytes, warnings).
    Raises :class:`LogError` with the tool's message when the log or the output fails, and
    ValueError for options the tool refuses.
    """
    words = [_PROGRAM] + _option_words(
        start=start, end=end, step=step, mode=mode, curves=curves, tab=tab, concise=concise,
        format=format, count=count, bom=bom, mnemonics=mnemonics, las_encoding=las_encoding,
        csv_mnemonics=csv_mnemonics, strict=strict, decimals=decimals, csv_safe=csv_safe,
        sync=sync)
    if output is not None:
        words += ["-o", _os.fsencode(output)]
    words += ["--", _os.fsencode(path)]
    return _borewise.convert(words)


def resample(log, start=None, end=None, step=None, curves=None, mode=None, mnemonics=None):
    """The rows a table conversion of ``log`` writes, as numpy arrays, without writing a file.

    ``log`` is a :class:`Log` or a path. The options mean what they mean for :func:`convert`
    (``mnemonics`` only matters for curves named by a mnemonic).
    Returns ``(depths, values)``: the output depths (float64 holding the 32-bit depths of the
    table's grid) and a float32 array of shape (rows, selected curves), curves in ascending
    index order. The rows come from the same resampling pass as the table; LAS and CSV lay
    their rows on an exact decimal grid of their own.
    """
    if not isinstance(log, Log):
        log = open(log)
    words = [_PROGRAM] + _option_words(start=start, end=end, step=step, mode=mode,
                                       curves=curves, mnemonics=mnemonics) + ["--", log.path]
    return _borewise.resample(log, words)
