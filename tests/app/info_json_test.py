#!/usr/bin/python3
"""--info --json must parse as JSON and say exactly what the plain --info says, for every log.

Usage: info_json_test.py BOREWISE_CONVERT MAKE_DEMO_LOG EXAMPLES_DIR SCRATCH_DIR
"""
import glob
import json
import os
import shutil
import subprocess
import sys

tool, demo, examples, scratch = sys.argv[1:5]
shutil.rmtree(scratch, ignore_errors=True)
os.makedirs(scratch)


def make(name, *args):
    path = os.path.join(scratch, name)
    subprocess.run([demo, "-o", path, *args], check=True, stdout=subprocess.DEVNULL)
    return path


logs = sorted(glob.glob(os.path.join(examples, "*")))
logs.append(make("many.ZH", "-c", "64", "-n", "30"))
logs.append(make("dm.LOG", "--interval", "1", "--start", "10000", "--end", "12000"))
logs.append(make("odd.CG", "-n", "5", "--text-a", 'quote " back \\ tab \t bell \a',
                 "--text-b", "\u6df1\u5ea6 \x7f end"))
cut = make("cut.BZ", "-c", "3", "-n", "40")
with open(cut, "r+b") as f:  # ends early, inside a frame
    f.truncate(os.path.getsize(cut) - 200)
logs.append(cut)
weird = os.path.join(scratch, "name \"with\" \\ and \u4e95.CCL")
shutil.copy(logs[0], weird)
logs.append(weird)


def run(*args):
    r = subprocess.run([tool, *args], capture_output=True)
    if r.returncode != 0:
        sys.exit(f"info_json_test: {args} exited {r.returncode}: {r.stderr!r}")
    return r.stdout.decode("utf-8")


def plain_records(text):
    records = []
    for block in text.split("\n\n"):
        fields, curves, problems = {}, [], []
        for line in block.strip("\n").split("\n"):
            key, _, value = line.partition(": ")
            if key.startswith("curve "):
                curves.append((int(key[6:]), value))
            elif key == "problem":
                problems.append(value)
            else:
                fields[key] = value
        records.append((fields, curves, problems))
    return records


failures = 0


def fail(log, what):
    global failures
    failures += 1
    print(f"info_json_test: {os.path.basename(log)}: {what}", file=sys.stderr)


plain = plain_records(run("--info", *logs))
lines = run("--info", "--json", *logs).splitlines()
if len(lines) != len(plain):
    sys.exit(f"info_json_test: {len(lines)} JSON lines for {len(plain)} logs")
for log, line, (fields, curves, problems) in zip(logs, lines, plain):
    obj = json.loads(line)

    keys = set(obj) - {"curves", "problems"}
    if keys != set(fields):
        fail(log, f"keys differ: JSON {sorted(keys)}, plain {sorted(fields)}")
    for key, text in fields.items():
        value = obj.get(key)
        if isinstance(value, str):
            same = value == text
        elif isinstance(value, (int, float)) and not isinstance(value, bool):
            same = float(text) == value
        else:
            same = False
        if not same:
            fail(log, f"{key}: JSON {value!r}, plain {text!r}")
    got = [(c["index"], f'{c["name"]} ({c["mnemonic"]})') for c in obj["curves"]]
    if got != curves:
        fail(log, f"curves: JSON {got}, plain {curves}")
    for c in obj["curves"]:
        raw = bytes.fromhex(c["raw"])
        if len(raw) > 4 or (c["name"] and not raw):
            fail(log, f"curve {c['index']}: raw {c['raw']!r} for name {c['name']!r}")
    if obj["problems"] != problems:
        fail(log, f"problems: JSON {obj['problems']}, plain {problems}")
if not any(p for _, _, p in plain):
    fail(cut, "no log showed a problem; the cut-short log should")
sys.exit(1 if failures else 0)
