"""Batch conversion on a Dask cluster: the CLI batch (``borewise-convert -d DIR``) spread over
the workers of a ``dask.distributed`` cluster that share a file system.

>>> from borewise.dask import convert_many
>>> table = convert_many(paths, "tables", format="las")          # a LocalCluster on this machine
>>> table = convert_many(paths, "tables", client=Client("tcp://scheduler:8786"))
"""

import os as _os

import borewise as _borewise

__all__ = ["convert_many"]

# The columns of the results table, in order.
COLUMNS = ["file", "output", "rows", "warnings", "error"]


def _convert_one(path, output, options):
    # Runs on a worker. A failure is a result like any other, so the batch goes on; the engine
    # writes each file under a temporary name and renames it only when it is complete, so a task
    # that is retried or lost never leaves a half-written file under the output's name.
    try:
        report = _borewise.convert(path, output, **options)
    except _borewise.LogError as e:
        return {"file": path, "output": output, "rows": 0, "warnings": [], "error": str(e)}
    return {"file": path, "output": output, "rows": report.rows,
            "warnings": list(report.warnings), "error": None}


def convert_many(paths, output_dir, client=None, n_workers=None, **options):
    """Converts every log in ``paths`` into ``output_dir`` on a Dask cluster.

    Each output is named as ``borewise-convert -d output_dir`` names it, and a log whose output
    would overwrite one of the logs or another log's output is refused, as the tool refuses it,
    before anything is written. ``options`` are those of :func:`borewise.convert`. The batch
    goes on past failures.

    ``client`` is a ``dask.distributed.Client``; with None, a ``LocalCluster`` of ``n_workers``
    single-threaded worker processes (default: one per core) is started for the batch and shut
    down after it. Every worker must be able to import borewise and to reach the logs and
    ``output_dir`` under the same paths.

    Returns a pandas DataFrame with one row per log, in the order of ``paths``: ``file``,
    ``output``, ``rows`` (data rows written), ``warnings`` (a list of messages) and ``error``
    (the tool's message, or None). Raises ValueError for options the tool refuses or an
    ``output_dir`` that is not a folder.
    """
    import pandas

    paths = [_os.fsdecode(p) for p in paths]
    output_dir = _os.fsdecode(output_dir)
    fmt = options.get("format", "table")
    unknown = set(options) - {"format", "start", "end", "step", "mode", "curves", "tab",
                              "concise", "count", "bom", "mnemonics", "las_encoding",
                              "csv_mnemonics", "strict", "decimals"}
    if unknown:
        raise TypeError("convert_many got unknown options: " + ", ".join(sorted(unknown)))
    # The options are checked once, here, so that a bad one fails at once rather than on
    # every worker.
    _borewise._borewise.check_options(
        [_borewise._PROGRAM] + _borewise._option_words(**options) + ["--", "input.LOG"])
    plan = _borewise._borewise.plan_outputs(paths, output_dir, fmt) if paths else []

    results = [None] * len(plan)
    work = []
    for i, (path, output, refusal) in enumerate(plan):
        if refusal is not None:
            results[i] = {"file": path, "output": output, "rows": 0, "warnings": [],
                          "error": refusal}
        else:
            work.append(i)

    if work:
        own = None
        if client is None:
            from dask.distributed import Client, LocalCluster

            # Processes rather than threads, one thread each: a conversion releases the
            # interpreter lock, but separate processes keep one log's failure from the others.
            # The dashboard takes any free port, so that batches side by side do not clash.
            own = LocalCluster(n_workers=n_workers, threads_per_worker=1, processes=True,
                               dashboard_address=":0")
            client = Client(own)
        try:
            futures = client.map(_convert_one, [plan[i][0] for i in work],
                                 [plan[i][1] for i in work], options=options, pure=False)
            for i, result in zip(work, client.gather(futures)):
                results[i] = result
        finally:
            if own is not None:
                client.close()
                own.close()
    return pandas.DataFrame(results, columns=COLUMNS)
