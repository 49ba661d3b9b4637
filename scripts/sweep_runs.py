"""Reads the runs of sweep folders (scripts/sweep.sh) and writes their summaries.

    python3 scripts/sweep_runs.py --summarize DIR      (scripts/sweep.sh --summarize DIR)

A run is seed S of a configuration folder: seed-S.json (its checked
settings), seed-S.time (exit status, start and end; written last, so a seed
without it has no result), seed-S.record.json (the run record, from programs
that write one), else its standard output (.out), log (.log) and statistics
file (.csv). The record is read where there is one; the older files are the
fallback, so that sweep folders made before records still summarize. The
kept leader's fitness (kept_fitness) is the program's own, from the record:
without one it is left out ("-"), as no other file holds it.

Needs nothing but Python 3's standard library; scripts/compare imports it.
"""

import csv
import io
import json
import math
import os
import re
import signal
import statistics
import sys

# The columns of summary.csv, before the assessment's and after them.
LEADING = ["seed", "status", "ended_by", "generations", "restarts_run", "kept_restart", "kept_fitness",
           "kept_choice", "best_so_far", "last_best", "last_mean"]
TRAILING = ["seconds", "choice_measure", "commit"]
# The assessment's columns by what the runs printed (or recorded).
ASSESSMENT = {
    "pull": ["caught_pct", "avoided_pct", "partly_pct", "pulled_pct", "pulls_per_run", "score_per_run"],
    "tracker": ["caught_pct", "avoided_pct", "partly_pct", "score_per_run"],
    "agent": ["food_per_run", "poison_per_run", "fitness_per_run", "reference_food", "reference_poison"],
    "plain": [],
}
# Columns that hold words, not figures.
TEXT_COLUMNS = {"ended_by", "choice_measure", "commit"}
# A figure a run did not make.
MISSING = "-"
# The columns a statistics file needs; the restart columns are optional.
STATS_NEEDED = ["generation", "min", "max", "mean", "best_so_far"]
RECORD_FORMAT = 1
# The largest figure a run writes: the programs' fitness and statistics are
# single-precision floats, their shares and counts far smaller. A finite
# figure beyond it comes from no run; it would overflow a summary's sums and
# a chart's axis.
LARGEST_FIGURE = 3.4028234663852886e38


class Malformed(Exception):
    """An input file that cannot be read as what it should be; the message
    names the file and the fault on one line."""

    def __init__(self, path, fault):
        super().__init__(f"{one_line(path)}: {one_line(fault)}")


def one_line(text):
    """A name or message fit for one line: line ends written as \\n."""
    return str(text).replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r")


def signal_name(status):
    """The signal behind an exit status of 128 + N ("SIGTERM"), or None."""
    if status is None or not 128 < status < 128 + 65:
        return None
    try:
        return signal.Signals(status - 128).name
    except ValueError:
        return f"signal {status - 128}"


def number_or_none(text):
    try:
        return float(text)
    except (TypeError, ValueError):
        return None


def beyond_range(text):
    """For a figure as written that is finite but beyond ±LARGEST_FIGURE,
    the words that say so; else None."""
    value = number_or_none(text)
    if value is None or not math.isfinite(value) or abs(value) <= LARGEST_FIGURE:
        return None
    return f"'{text}', beyond ±{LARGEST_FIGURE:.6g}, more than any figure a run writes"


def figure_fault(text):
    """What is wrong with a figure as written, in the words a message says
    after "is": not a number, or beyond any figure a run writes; None for a
    figure that is sound."""
    if number_or_none(text) is None:
        return f"'{text}', not a number"
    return beyond_range(text)


# ------------------------------------------------------------- the folders


def expected_seeds(folder):
    """The seeds a sweep folder should hold: the ranges of seeds.txt and
    every seed with a settings copy."""
    seeds = set()
    path = os.path.join(folder, "seeds.txt")
    if os.path.isfile(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                a, _, b = line.strip().partition("-")
                if a.isdigit() and b.isdigit():
                    seeds.update(range(int(a), int(b) + 1))
    for name in os.listdir(folder):
        m = re.fullmatch(r"seed-([0-9]+)\.json", name)
        if m:
            seeds.add(int(m.group(1)))
    return sorted(seeds)


def configurations(folder):
    """The configurations of a sweep folder as (folder, label): each
    subfolder of a grid that holds a sweep (label: its name), or the folder
    itself (label ""). Empty when it holds no sweep."""
    if os.path.isfile(os.path.join(folder, "grid.txt")):
        subs = sorted(s for s in os.listdir(folder) if os.path.isfile(os.path.join(folder, s, "sweep.txt")))
        return [(os.path.join(folder, s), s) for s in subs]
    if os.path.isfile(os.path.join(folder, "sweep.txt")) or any(
            re.fullmatch(r"seed-[0-9]+\.json", n) for n in os.listdir(folder)):
        return [(folder, "")]
    return []


def read_words(path):
    """The lines "word rest" of a sweep's description files (sweep.txt,
    about.txt)."""
    words = {}
    if os.path.isfile(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            for line in f:
                key, _, rest = line.rstrip("\n").partition(" ")
                words.setdefault(key, rest)
    return words


def read_json(path, what):
    """A JSON object from PATH, or Malformed naming it as WHAT."""
    try:
        with open(path, encoding="utf-8") as f:
            value = json.load(f)
    except (OSError, UnicodeDecodeError) as e:
        raise Malformed(path, f"cannot be read ({getattr(e, 'strerror', None) or e})")
    except json.JSONDecodeError as e:
        raise Malformed(path, f"not {what} (not JSON: {e.msg} at line {e.lineno})")
    except ValueError as e:
        # A whole number of more digits than Python converts.
        raise Malformed(path, f"not {what} ({e})")
    if not isinstance(value, dict):
        raise Malformed(path, f"not {what} (not a JSON object)")
    return value


def setting(settings, dotted, default=None):
    """A settings value by its dotted key ("evolution.stop.generations")."""
    node = settings
    for part in dotted.split("."):
        if not isinstance(node, dict) or part not in node:
            return default
        node = node[part]
    return node


def flatten(settings, prefix=""):
    """The settings as {dotted key: value}."""
    flat = {}
    for key, value in settings.items():
        if isinstance(value, dict):
            flat.update(flatten(value, f"{prefix}{key}."))
        else:
            flat[f"{prefix}{key}"] = value
    return flat


# ------------------------------------------------------------- one run's files


def read_time(path):
    """(exit status, wall seconds) from a .time file: "STATUS START END"."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            words = f.read().split()
    except OSError as e:
        raise Malformed(path, f"cannot be read ({e.strerror})")
    times = [number_or_none(w) for w in words[1:]]
    if len(words) != 3 or not words[0].isdigit() or not all(
            t is not None and math.isfinite(t) and abs(t) <= LARGEST_FIGURE for t in times):
        raise Malformed(path, "not a run's end (expected: exit status, start and end seconds)")
    return int(words[0]), float(words[2]) - float(words[1])


class Stats:
    """A run's statistics file: a list of floats per column (and the text
    of each as written), the note of a stopped run ("Stopped by SIGTERM after generation 37") and, per row, the
    restart it belongs to."""

    def __init__(self, path, settings=None):
        self.path = path
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except (OSError, UnicodeDecodeError) as e:
            raise Malformed(path, f"cannot be read ({getattr(e, 'strerror', None) or e})")
        self.note = ""
        lines = []
        for number, line in enumerate(text.splitlines(), start=1):
            if line.startswith("#"):
                self.note = line.lstrip("# ").strip()
            elif line.strip():
                lines.append((number, line))
        if not lines:
            raise Malformed(path, "empty (no header and no generation)")
        header = next(csv.reader([lines[0][1]]))
        missing = [c for c in STATS_NEEDED if c not in header]
        if missing:
            raise Malformed(path, f"not a statistics file (no {', '.join(missing)} column)")
        self.columns = {name: [] for name in header}
        self.text = {name: [] for name in header}
        for number, line in lines[1:]:
            fields = next(csv.reader([line]))
            if len(fields) != len(header):
                raise Malformed(path, f"line {number} has {len(fields)} fields, the header {len(header)}")
            for name, field in zip(header, fields):
                fault = figure_fault(field)
                if fault:
                    raise Malformed(path, f"line {number}: {name} is {fault}")
                self.columns[name].append(float(field))
                self.text[name].append(field)
        if not self.columns["generation"]:
            raise Malformed(path, "no generation (a header only)")
        generations = self.columns["generation"]
        if any(b <= a for a, b in zip(generations, generations[1:])):
            raise Malformed(path, "generations do not increase line by line")
        for name in ("generation", "restart", "restart_generation"):
            if any(not (math.isfinite(v) and v.is_integer() and v >= 1) for v in self.columns.get(name, [])):
                raise Malformed(path, f"a {name} that is not a whole number from 1")
        self.restart = self._restarts(settings or {})

    def __len__(self):
        return len(self.columns["generation"])

    def _restarts(self, settings):
        """The restart of each generation: the file's own column where it
        has one; else as the settings run them. With a stop by generations
        every restart runs that many; with a stop by fitness a restart ends
        with the first generation whose best reaches it."""
        if "restart" in self.columns:
            return [int(r) for r in self.columns["restart"]]
        restarts = setting(settings, "evolution.restarts", 1)
        if not isinstance(restarts, int) or restarts <= 1:
            return [1] * len(self)
        if setting(settings, "evolution.stop_by_gen", True):
            per = setting(settings, "evolution.stop.generations", 0)
            per = per if isinstance(per, int) and per > 0 else len(self)
            return [min(i // per + 1, restarts) for i in range(len(self))]
        target = setting(settings, "evolution.stop.fitness", math.inf)
        out, current = [], 1
        for best in self.columns["max"]:
            out.append(current)
            if isinstance(target, (int, float)) and best >= target and current < restarts:
                current += 1
        return out

    def restart_generation(self):
        """Each generation's number within its restart, from 1."""
        if "restart_generation" in self.columns:
            return [int(g) for g in self.columns["restart_generation"]]
        out, previous, count = [], None, 0
        for r in self.restart:
            count = count + 1 if r == previous else 1
            previous = r
            out.append(count)
        return out

    def restart_best_so_far(self):
        """The best max within each generation's restart so far."""
        if "restart_best_so_far" in self.columns:
            return list(self.columns["restart_best_so_far"])
        out, previous, best = [], None, -math.inf
        for r, value in zip(self.restart, self.columns["max"]):
            best = value if r != previous else max(best, value)
            previous = r
            out.append(best)
        return out


def _number(value):
    return isinstance(value, (int, float)) and not isinstance(value, bool)


def read_record(path):
    """A run record (the programs' --record), checked for the fields read
    here: a dict of them."""
    record = read_json(path, "a run record")
    if record.get("format") != RECORD_FORMAT:
        raise Malformed(path, f"a run record of format {record.get('format')!r}; this script reads format "
                              f"{RECORD_FORMAT}")

    def need(condition, what):
        if not condition:
            raise Malformed(path, f"not a run record ({what})")

    for key in ("exit_status", "generations"):
        need(_number(record.get(key)), f'"{key}" is not a number')
    need(isinstance(record.get("ended_by"), str), '"ended_by" is not a word')
    restarts = record.get("restarts", [])
    need(isinstance(restarts, list) and all(isinstance(r, dict) for r in restarts), '"restarts" is not a list')
    for key in ("kept", "final_generation", "assessment"):
        need(isinstance(record.get(key, {}), dict), f'"{key}" is not an object')
    for key, value in list(record.get("kept", {}).items()) + list(record.get("final_generation", {}).items()) + \
            list(record.get("assessment", {}).items()):
        need(_number(value), f'"{key}" is not a number')
    for key in ("best_so_far", "evaluations", "wall_seconds"):
        need(key not in record or _number(record[key]), f'"{key}" is not a number')
    return record


# Lines of a run's standard output (and log) the fallback reads.
RESTART_LINE = re.compile(r"^Restart ([0-9]+) leader's (.*) on common worlds:(.*)$")
KEPT_LINE = re.compile(r"^Kept the leader of restart:([0-9]+)\s*$")
STOPPED_LINE = re.compile(r"Stopped by (SIG[A-Z]+|signal [0-9]+) after generation ([0-9]+)")


def figure_of(line):
    """The figure after the label: "Small objects caught: 91.0% (...)" -> "91.0"."""
    value = line.split(":", 1)[1].strip()
    return re.split(r"[ %(]", value, maxsplit=1)[0]



# The assessment's lines as the programs print them: the line's start, the
# figure it gives, and a second figure later in the line with its name.
ASSESSMENT_LINES = (
    ("Small objects caught:", "caught_pct", None, None),
    ("Big objects avoided:", "avoided_pct", None, None),
    ("Landed partly on the pad:", "partly_pct", None, None),
    ("Pulled down before landing:", "pulled_pct", r", (\S+) per run", "pulls_per_run"),
    ("Mean score per run:", "score_per_run", None, None),
    ("Food eaten per run:", "food_per_run", r"reference rule: ([^)]*)", "reference_food"),
    ("Poison eaten per run:", "poison_per_run", r"reference rule: ([^)]*)", "reference_poison"),
    ("Mean fitness per run:", "fitness_per_run", None, None),
)

def read_report(out_text, log_text):
    """What a run's standard output (or log) says: the last generation's
    and the whole run's best, each restart's choice value, the kept
    restart, the assessment and whether a signal stopped it."""
    report = {"choices": {}}
    text = out_text if "Final results:" in out_text else log_text
    block = None
    for line in text.splitlines():
        # In the log the report follows the last record on its line.
        if "Final results:" in line:
            block = "last"
            continue
        if line.startswith("Global fitness max:"):
            block = "global_max"
            continue
        if line.startswith("Global fitness"):
            block = None
            continue
        if block and line.startswith("Fitness max:"):
            report["last_best" if block == "last" else "best_so_far"] = figure_of(line)
        elif block == "last" and line.startswith("Fitness avg:"):
            report["last_mean"] = figure_of(line)
        m = RESTART_LINE.match(line)
        if m:
            report["choices"][int(m.group(1))] = m.group(3).strip()
            report["choice_measure"] = m.group(2)
        m = KEPT_LINE.match(line)
        if m:
            report["kept_restart"] = int(m.group(1))
    for line in out_text.splitlines():
        for prefix, name, rest, rest_name in ASSESSMENT_LINES:
            if line.startswith(prefix):
                report[name] = figure_of(line)
                m = re.search(rest, line) if rest else None
                if m:
                    report[rest_name] = m.group(1)
    for text in (log_text, out_text):
        m = STOPPED_LINE.search(text)
        if m:
            report["stopped_by"] = m.group(1)
    return report


def kind_of_figures(figures):
    """The assessment's columns a run's figures call for."""
    if "pulled_pct" in figures:
        return "pull"
    if "caught_pct" in figures:
        return "tracker"
    if "food_per_run" in figures:
        return "agent"
    return "plain"


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""
    except OSError as e:
        raise Malformed(path, f"cannot be read ({e.strerror})")


def shortest(value):
    """A figure as the summary writes it: as read, or Python's shortest
    round trip for a number from a record."""
    if value is None or value == "":
        return MISSING
    if isinstance(value, bool):
        return str(value).lower()
    if isinstance(value, int):
        return str(value)
    if isinstance(value, float):
        if math.isfinite(value) and value.is_integer() and abs(value) < 1e15:
            return str(int(value))
        return repr(value) if math.isfinite(value) else str(value)
    return str(value)


def shown_figure(text):
    """A summary figure as the printed table shows it: a fraction to six
    significant digits ("49.2063492063492" -> "49.2063"), anything else as
    written."""
    value = number_or_none(text)
    if value is None or not math.isfinite(value) or re.fullmatch(r"-?[0-9]+", text):
        return text
    return f"{value:.6g}"


class Run:
    """One seed's run of a configuration folder."""

    def __init__(self, folder, seed):
        self.folder, self.seed = folder, seed
        base = os.path.join(folder, f"seed-{seed}")
        self.paths = {e: base + e for e in (".json", ".time", ".record.json", ".out", ".log", ".csv", ".err")}
        self.has_result = os.path.isfile(self.paths[".time"])
        self.status, self.seconds = read_time(self.paths[".time"]) if self.has_result else (None, None)
        self.record = read_record(self.paths[".record.json"]) if (
            self.has_result and os.path.isfile(self.paths[".record.json"])) else None
        self._settings = None
        self._stats = None

    @property
    def finished(self):
        return self.status == 0

    def settings(self):
        if self._settings is None:
            path = self.paths[".json"]
            self._settings = read_json(path, "a settings file") if os.path.isfile(path) else {}
        return self._settings

    def stats(self):
        """The run's statistics file, or None when it has none."""
        if self._stats is None and os.path.isfile(self.paths[".csv"]):
            self._stats = Stats(self.paths[".csv"], self.settings())
        return self._stats

    def first_error_line(self):
        text = read_text(self.paths[".err"]).strip("\n")
        return one_line(text.splitlines()[0]) if text else "(no message)"

    def figures(self):
        """The summary's figures of the run, by column (strings); Malformed,
        naming the file it came from, for a figure no run writes."""
        row = {"seed": str(self.seed), "status": shortest(self.status), "seconds": (
            f"{self.seconds:.2f}" if self.seconds is not None else MISSING)}
        if self.record is not None:
            row.update(self._from_record())
        elif self.has_result:
            row.update(self._from_outputs())
        for column, text in row.items():
            fault = beyond_range(text) if column not in TEXT_COLUMNS else None
            if fault:
                source = ".time" if column == "seconds" else ".record.json" if self.record is not None else ".out"
                raise Malformed(self.paths[source], f"{column} is {fault}")
        return row

    def _from_record(self):
        r = self.record
        kept = r.get("kept", {})
        last = r.get("final_generation", {})
        row = {"ended_by": r["ended_by"], "generations": shortest(r["generations"]),
               "restarts_run": shortest(len(r.get("restarts", [])) or None),
               "kept_restart": shortest(kept.get("restart")), "kept_fitness": shortest(kept.get("fitness")),
               "kept_choice": shortest(kept.get("choice_value")), "best_so_far": shortest(r.get("best_so_far")),
               "last_best": shortest(last.get("max")), "last_mean": shortest(last.get("mean")),
               "choice_measure": r.get("choice_measure", MISSING), "commit": r.get("commit", MISSING)}
        for key, value in r.get("assessment", {}).items():
            row[key] = shortest(value)
        return row

    def _from_outputs(self):
        out, log = read_text(self.paths[".out"]), read_text(self.paths[".log"])
        report = read_report(out, log)
        row = {k: v for k, v in report.items() if k != "choices" and k != "stopped_by"}
        row["ended_by"] = "finished" if self.status == 0 else ("signal" if report.get("stopped_by") else MISSING)
        stats = self.stats() if self.status == 0 or report.get("stopped_by") else None
        if stats is not None:
            row["generations"] = shortest(len(stats))
            restarts_run = max(stats.restart)
        else:
            restarts_run = None
        if report["choices"]:
            restarts_run = max(report["choices"])
        kept = report.get("kept_restart", 1 if restarts_run == 1 else None)
        row["restarts_run"] = shortest(restarts_run)
        row["kept_restart"] = shortest(kept)
        row["kept_choice"] = report["choices"].get(kept, MISSING) if kept else MISSING
        # kept_fitness stays MISSING: the kept leader's fitness is the one
        # its run holds for it after its restart's last selection (the
        # record's kept.fitness), which neither the log nor the statistics
        # file writes; their figures are of the adults that entered each
        # generation.
        return row


# ------------------------------------------------------------- the summary


class Summary:
    """One configuration's runs, read and checked: the rows of its
    summary.csv and every seed that failed, was stopped or has no result."""

    def __init__(self, folder, label):
        self.folder, self.label = folder, label
        self.seeds = expected_seeds(folder)
        self.runs = [Run(folder, s) for s in self.seeds]
        ran = [run for run in self.runs if run.has_result]
        rows = [run.figures() for run in ran]
        # The columns follow the first run that succeeded, else the first
        # that ran.
        first = next((row for row, run in zip(rows, ran) if run.finished), rows[0] if rows else {})
        kind = kind_of_figures(first)
        self.columns = LEADING + ASSESSMENT[kind] + TRAILING
        self.rows = [[row.get(c, MISSING) for c in self.columns] for row in rows]

    def csv_text(self):
        buffer = io.StringIO()
        writer = csv.writer(buffer, lineterminator="\n")
        writer.writerow(self.columns)
        writer.writerows(self.rows)
        return buffer.getvalue()

    def write(self):
        """Replaces summary.csv whole."""
        path = os.path.join(self.folder, "summary.csv")
        temporary = f"{path}.tmp-{os.getpid()}"
        with open(temporary, "w", encoding="utf-8") as f:
            f.write(self.csv_text())
        os.replace(temporary, path)
        return path

    def table(self):
        """The summary as printed: the columns that hold a figure, then the
        mean and standard deviation of each numeric one. Figures are shown
        to six significant digits, as the programs print them (summary.csv
        keeps every digit); each column is as wide as its widest entry."""
        shown = [i for i, c in enumerate(self.columns) if c not in ("choice_measure", "commit") and (
            c in ("seed", "status") or any(row[i] != MISSING for row in self.rows))]
        body = [[self.columns[i] for i in shown]]
        body += [[shown_figure(row[i]) if i in shown[2:] else row[i] for i in shown] for row in self.rows]
        mean, sd = ["mean", ""], ["sd", ""]
        for i in shown[2:]:
            values = [number_or_none(row[i]) for row in self.rows]
            values = [v for v in values if v is not None and math.isfinite(v)]
            if self.columns[i] in TEXT_COLUMNS or not values:
                mean.append(MISSING), sd.append(MISSING)
            else:
                mean.append(f"{statistics.fmean(values):.4g}")
                sd.append(f"{statistics.stdev(values):.4g}" if len(values) > 1 else "0")
        body += [mean, sd]
        widths = [max(12, max(len(line[k]) for line in body) + 2) for k in range(len(shown))]
        return "\n".join("".join(f"{w:<{widths[k]}}" for k, w in enumerate(line)).rstrip() for line in body)

    def problems(self):
        """One line per seed that failed or was stopped, and one for the
        seeds without a result."""
        prefix = f"{one_line(self.label)} " if self.label else ""
        lines = []
        for run in self.runs:
            if run.has_result and not run.finished:
                name = signal_name(run.status)
                if name:
                    lines.append(f"sweep: {prefix}seed {run.seed} stopped by {name} (exit {run.status})")
                else:
                    lines.append(f"sweep: {prefix}seed {run.seed} failed (exit {run.status}): "
                                 f"{run.first_error_line()}")
        missing = [str(r.seed) for r in self.runs if not r.has_result]
        if missing:
            lines.append(f"sweep: {prefix}no result for seed{'s' if len(missing) > 1 else ''} {' '.join(missing)} "
                         "(not run, or stopped before its end)")
        return lines


def summarize(folder):
    """Writes the summary of every configuration in FOLDER and prints them;
    0 when every run finished, 1 when one failed or has no result, 2 when
    the folder holds no sweep or a file is malformed (then nothing is
    written)."""
    folder = folder.rstrip("/") or "/"
    if not os.path.isdir(folder):
        print(f"sweep: {one_line(folder)}: no such folder", file=sys.stderr)
        return 2
    found = configurations(folder)
    if not found:
        print(f"sweep: {one_line(folder)} holds no sweep (no sweep.txt, grid.txt or seed-*.json)", file=sys.stderr)
        return 2
    try:
        summaries = [Summary(f, label) for f, label in found]
    except Malformed as e:
        print(f"sweep: {e}", file=sys.stderr)
        return 2
    status = 0
    for s in summaries:
        if not s.seeds:
            print(f"sweep: {one_line(s.folder)} holds no seeds", file=sys.stderr)
            status = 1
            continue
        path = s.write()
        if s.label:
            print(f"== {one_line(s.label)}")
        print(s.table())
        print(f"summary: {one_line(path)}")
        sys.stdout.flush()
        for line in s.problems():
            print(line, file=sys.stderr)
            status = 1
    return status


def main(argv):
    if len(argv) != 2 or argv[0] != "--summarize":
        print("usage: sweep_runs.py --summarize DIR", file=sys.stderr)
        return 2
    try:
        return summarize(argv[1])
    except OSError as e:
        print(f"sweep: {one_line(e.filename or '')}: {e.strerror}", file=sys.stderr)
        return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
