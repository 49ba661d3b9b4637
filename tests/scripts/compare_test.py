"""scripts/compare and scripts/sweep_runs.py: the statistics against values
worked out by hand; summaries from hand-written run records and from the
older outputs (log, standard output, statistics); the report on sweeps with
failed, stopped and missing seeds, values left out and ties; malformed
inputs refused before any output is replaced; mixed sweeps; names with
blanks, quotes and line ends; the charts on runs of different lengths."""

import contextlib
import csv
import io
import importlib.machinery
import importlib.util
import json
import math
import os
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "..", "..", "scripts")
SCRIPT = os.path.join(SCRIPTS, "compare")
loader = importlib.machinery.SourceFileLoader("compare", SCRIPT)
spec = importlib.util.spec_from_loader("compare", loader)
compare = importlib.util.module_from_spec(spec)
loader.exec_module(compare)
sweep_runs = compare.sweep_runs


def normal_two_sided(z):
    return math.erfc(abs(z) / math.sqrt(2.0))


class Statistics(unittest.TestCase):
    def test_mann_whitney_without_ties_is_exact(self):
        # Every value of a below every value of b: U = 0, A12 = 0. Of the
        # C(n, k) equally likely rank sets of a, one gives U = 0 and one
        # U = n_a * n_b, so the two-sided p is 2 / C(n, k).
        for a, b, p in (([1, 2, 3, 4, 5], [6, 7, 8, 9, 10], 2 / 252),
                        ([1, 2, 3], [4, 5, 6], 2 / 20),
                        ([10, 20, 30, 40, 50], [60, 70, 80, 90, 100, 110], 2 / 462)):
            u, got_p, a12 = compare.mann_whitney(a, b)
            self.assertEqual(u, 0.0)
            self.assertAlmostEqual(got_p, p, places=12)
            self.assertEqual(a12, 0.0)
            # Swapped, a wins every pair.
            u, got_p, a12 = compare.mann_whitney(b, a)
            self.assertEqual((u, a12), (len(a) * len(b), 1.0))
            self.assertAlmostEqual(got_p, p, places=12)

    def test_mann_whitney_with_ties_counts_them_half(self):
        a, b = [1, 2, 2, 3, 4], [2, 3, 4, 4, 5]
        # Pairs a wins, ties half: 1 -> 0; each 2 -> 0.5; 3 -> 1 + 0.5;
        # 4 -> 2 + 2 * 0.5. U = 5.5 of 25 pairs.
        # Normal approximation: mean 12.5; tie groups of 3 (2), 2 (3), 3 (4)
        # give sum(t^3 - t) = 54 over N = 10, so the variance is
        # 25 / 12 * (11 - 54 / 90) = 21.6667; with the continuity correction
        # z = (7 - 0.5) / sqrt(21.6667).
        u, p, a12 = compare.mann_whitney(a, b)
        self.assertEqual(u, 5.5)
        self.assertAlmostEqual(a12, 0.22, places=12)
        self.assertAlmostEqual(p, normal_two_sided(6.5 / math.sqrt(25 / 12 * (11 - 54 / 90))), places=9)
        self.assertAlmostEqual(p, 0.16258, places=4)
        # A12 of a sample against itself is one half, ties or not.
        self.assertEqual(compare.mann_whitney(a, a)[2], 0.5)

    def test_kruskal_wallis(self):
        # Ranks 1-3, 4-6, 7-9: H = 12 / (9 * 10) * (6^2 + 15^2 + 24^2) / 3
        # - 3 * 10 = 7.2; with two degrees of freedom p = exp(-H / 2).
        h, p = compare.kruskal([[1, 2, 3], [4, 5, 6], [7, 8, 9]])
        self.assertAlmostEqual(h, 7.2, places=12)
        self.assertAlmostEqual(p, math.exp(-3.6), places=12)
        # Every value the same: nothing to rank, no test.
        self.assertIsNone(compare.kruskal([[3, 3], [3, 3, 3]]))
        self.assertIsNone(compare.kruskal([[1, 2, 3]]))

    def test_holm(self):
        # Sorted 0.01, 0.03, 0.04 times 3, 2, 1: 0.03, 0.06, 0.04, then
        # never below an earlier one: 0.03, 0.06, 0.06.
        for got, want in zip(compare.holm([0.01, 0.04, 0.03]), [0.03, 0.06, 0.06]):
            self.assertAlmostEqual(got, want, places=12)
        self.assertEqual(compare.holm([0.5, 0.9]), [1.0, 1.0])
        self.assertEqual(compare.holm([]), [])

    def test_describe(self):
        d = compare.describe([4, 1, 3, 2])
        self.assertEqual((d["n"], d["median"], d["q1"], d["q3"], d["mean"]), (4, 2.5, 1.75, 3.25, 2.5))
        self.assertAlmostEqual(d["sd"], math.sqrt(5 / 3), places=12)
        self.assertTrue(math.isnan(compare.describe([7])["sd"]))
        self.assertEqual(compare.describe([])["n"], 0)

    def test_effect_sizes(self):
        for a12, size in ((0.5, "negligible"), (0.44, "small"), (0.64, "medium"), (0.29, "large"), (1.0, "large")):
            self.assertEqual(compare.a12_size(a12), size, a12)

    def test_strategies_are_named(self):
        names = {"evolution.adult_sel_strat": "over-production", "evolution.parent_sel_strat": "Boltzmann"}
        for label, named in (
                ("evolution.parent_sel_strat=4", "evolution.parent_sel_strat=4 (Boltzmann)"),
                ("evolution.adult_sel_strat=2,evolution.parent_sel_strat=4",
                 "evolution.adult_sel_strat=2 (over-production),evolution.parent_sel_strat=4 (Boltzmann)"),
                ("rep_per_gen=3", "rep_per_gen=3")):
            self.assertEqual(compare.strategy_named(label, names), named)
        # Runs whose records name no strategies (made before they did).
        self.assertEqual(compare.strategy_named("evolution.parent_sel_strat=4", {}), "evolution.parent_sel_strat=4")
        self.assertEqual(compare.short_label("evolution.parent_sel_strat=4", names), "parent_sel_strat=4 Boltzmann")


# ----------------------------------------------------------------- fixtures


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def read_text(path):
    with open(path) as f:
        return f.read()


def read_csv(path):
    with open(path) as f:
        return list(csv.DictReader(f))


STATS_HEADER = "generation,min,max,mean,spread_after_selection,best_so_far,evaluations,elapsed_seconds"


def record(seed, kept_fitness, last_best=None, status=0, generations=5, restarts=1, kept=1, choice=None,
           caught=50.0, avoided=60.0, commit="dc567a0"):
    """A run record as the programs write it (only the fields that matter
    to a test vary)."""
    per = generations // restarts
    entries = [{"restart": i, "first_generation": (i - 1) * per + 1, "last_generation": i * per,
                "leader_fitness": kept_fitness if i == kept else kept_fitness - 1.0} for i in range(1, restarts + 1)]
    value = {"format": 1, "program": "tarvok", "version": "1.1.0", "commit": commit, "build_type": "Release",
             "command_line": ["tarvok", f"seed-{seed}.json", "--headless"], "settings_file": f"seed-{seed}.json",
             "overrides": [], "settings": {"seed": seed}, "settings_sha256": "00", "seed": seed, "jobs": 1,
             "started": "2026-12-16T13:00:00Z", "ended": "2026-12-16T13:00:01Z", "wall_seconds": 0.5,
             "cpu_seconds": 0.5, "exit_status": status, "ended_by": "finished" if status == 0 else "signal",
             "generations": generations, "evaluations": 10 * generations, "islands": 1, "restarts": entries,
             "kept": {"restart": kept, "fitness": kept_fitness},
             "final_generation": {"generation": generations, "min": 0.0, "max": kept_fitness if last_best is None
                                  else last_best, "mean": kept_fitness / 2},
             "best_so_far": max(kept_fitness, last_best or kept_fitness),
             "assessment": {"worlds": 200, "caught_pct": caught, "avoided_pct": avoided, "partly_pct": 1.1,
                            "score_per_run": 55.2}}
    if status != 0:
        value["signal"] = "SIGTERM"
    if choice is not None:
        value["choice_measure"] = "smaller of caught and avoided (%)"
        value["kept"]["choice_value"] = choice
        for e in entries:
            e["choice_value"] = choice if e["restart"] == kept else choice / 2
    return value


def write_run(folder, seed, status=0, rec=None, generations=5, top=10.0):
    """One seed's files: settings, statistics, the record, .time last."""
    write(os.path.join(folder, f"seed-{seed}.json"), json.dumps({"seed": seed, "evolution": {"restarts": 1}}))
    stats = [STATS_HEADER] + [f"{g},0,{top * g / generations},{top * g / generations / 2},1,"
                              f"{top * g / generations},{g * 10},0.1" for g in range(1, generations + 1)]
    if status != 0:
        stats.append(f"# Stopped by SIGTERM after generation {generations}")
    write(os.path.join(folder, f"seed-{seed}.csv"), "\n".join(stats) + "\n")
    if rec is not None:
        write(os.path.join(folder, f"seed-{seed}.record.json"), json.dumps(rec, indent=2))
    write(os.path.join(folder, f"seed-{seed}.err"), "" if status in (0, 143) else "disk on fire\nsecond\n")
    write(os.path.join(folder, f"seed-{seed}.time"), f"{status} 100.0 100.5\n")


def write_configuration(folder, name, runs, seeds="1-6", overrides="", program="/opt/tarvok", sha="ab" * 32):
    """A configuration's sweep as sweep.sh leaves it, from hand-written run
    records; runs are (seed, status, kept fitness or None for no record,
    record keywords). Its summary is written by sweep_runs."""
    write(os.path.join(folder, "sweep.txt"),
          f"program {program}\nsettings 0\nrun_options --headless\nconfiguration {name}\n")
    write(os.path.join(folder, "about.txt"), f"settings_file /home/x/tracker.json\noverrides {overrides}\n")
    pairs = [o.split("=", 1) for o in overrides.split()]
    write(os.path.join(folder, "sweep.json"), json.dumps({
        "format": 1, "program": program, "program_sha256": sha, "program_version": "tarvok 1.1.0", "records": True,
        "settings_file": "/home/x/tracker.json", "settings_file_sha256": "cd" * 32, "checked_settings_sha256": "0",
        "overrides": pairs, "configuration": [p.split("=", 1) for p in name.split(",")], "grid_keys": ["k"],
        "run_options": ["--headless"]}, indent=2))
    write(os.path.join(folder, "seeds.txt"), seeds + "\n")
    for seed, status, kept, extra in runs:
        rec = record(seed, kept, status=status, **extra) if kept is not None else None
        write_run(folder, seed, status, rec, top=kept if kept is not None else 10.0)
    summarize(folder)


def summarize(folder):
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = sweep_runs.summarize(folder)
    return subprocess.CompletedProcess([], status, out.getvalue(), err.getvalue())


def run_compare(*args):
    """The script's main in this process (the libraries load once)."""
    out, err = io.StringIO(), io.StringIO()
    with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
        status = compare.main(list(args))
    return subprocess.CompletedProcess(args, status, out.getvalue(), err.getvalue())


def run_script(script, *args):
    """The real script in a process of its own, as a user runs it."""
    return subprocess.run(["/usr/bin/python3", script, *args], capture_output=True, text=True, timeout=240,
                          env={**os.environ, "MPLBACKEND": "Agg"})


def snapshot(folder):
    """Every file below FOLDER with its bytes."""
    files = {}
    for root, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def plain(seed, kept):
    return (seed, 0, kept, {})


# ----------------------------------------------------------------- summaries


class Summaries(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.folder = os.path.join(self.tmp.name, "sweep")

    def test_a_record_gives_the_kept_leader_not_the_last_generation(self):
        write_configuration(self.folder, "k=a", [
            (1, 0, 711.43, dict(last_best=650.5, restarts=3, kept=1, choice=86.8006, generations=15)),
            (2, 0, 700.0, dict(restarts=2, kept=2, choice=80.5, generations=10, commit="dc567a0-dirty")),
            (3, 143, 300.0, dict(generations=4))], seeds="1-4")
        rows = {r["seed"]: r for r in read_csv(os.path.join(self.folder, "summary.csv"))}
        one = rows["1"]
        self.assertEqual((one["kept_fitness"], one["kept_choice"], one["kept_restart"], one["restarts_run"]),
                         ("711.43", "86.8006", "1", "3"))
        self.assertEqual((one["last_best"], one["best_so_far"], one["generations"]), ("650.5", "711.43", "15"))
        self.assertEqual((one["ended_by"], one["caught_pct"], one["avoided_pct"], one["commit"]),
                         ("finished", "50", "60", "dc567a0"))
        self.assertEqual(one["choice_measure"], "smaller of caught and avoided (%)")
        self.assertEqual((rows["2"]["kept_restart"], rows["2"]["commit"]), ("2", "dc567a0-dirty"))
        self.assertEqual((rows["3"]["status"], rows["3"]["ended_by"]), ("143", "signal"))
        self.assertNotIn("4", rows)
        done = summarize(self.folder)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(done.stderr, "sweep: seed 3 stopped by SIGTERM (exit 143)\n"
                                      "sweep: no result for seed 4 (not run, or stopped before its end)\n")

    def test_the_printed_table_keeps_its_columns_apart(self):
        # Records keep every digit of the assessment; a kept fitness of
        # sixteen characters is wider than its header.
        write_configuration(self.folder, "k=a", [
            (1, 0, -123456789012345.0, dict(caught=49.2063492063492, avoided=72.16117216117216)),
            (2, 0, 454.29, dict(caught=100.0, avoided=5.4712345678901))], seeds="1-2")
        done = summarize(self.folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        header = lines[0].split()
        rows = {line.split()[0]: dict(zip(header, line.split())) for line in lines[1:3]}
        for line in lines[1:3]:
            self.assertEqual(len(line.split()), len(header), line)
        # The mean and sd lines leave the status empty.
        for line in lines[3:5]:
            self.assertEqual(len(line.split()), len(header) - 1, line)
        self.assertEqual((rows["1"]["caught_pct"], rows["1"]["avoided_pct"], rows["1"]["kept_fitness"]),
                         ("49.2063", "72.1612", "-123456789012345"))
        self.assertEqual((rows["2"]["caught_pct"], rows["2"]["avoided_pct"], rows["2"]["kept_fitness"]),
                         ("100", "5.47123", "454.29"))
        # Every entry of a column starts where its header does.
        for name in ("kept_fitness", "caught_pct", "avoided_pct", "seconds"):
            at = lines[0].index(name)
            for line in lines[1:3]:
                self.assertNotEqual(line[at], " ", (name, line))
                self.assertEqual(line[at - 1], " ", (name, line))
        # The summary keeps every digit.
        kept = {r["seed"]: r for r in read_csv(os.path.join(self.folder, "summary.csv"))}
        self.assertEqual((kept["1"]["caught_pct"], kept["2"]["avoided_pct"]), ("49.2063492063492", "5.4712345678901"))

    def older_run(self, restarts_columns=False, kept=2, stop_by_gen=True):
        """A run of three restarts of three generations as a program
        without records leaves it: log, standard output, statistics."""
        write(os.path.join(self.folder, "sweep.txt"), "program /opt/tarvok\nconfiguration \n")
        write(os.path.join(self.folder, "seeds.txt"), "1-1\n")
        write(os.path.join(self.folder, "seed-1.json"), json.dumps({"seed": 1, "evolution": {
            "restarts": 3, "stop_by_gen": stop_by_gen, "stop": {"generations": 3, "fitness": -100}}}))
        maxes = [-98, -83, -116, -405, -124, -90, -116, -160, -144]
        if not stop_by_gen:
            # Restarts end where the best reaches -100: after 2, 6.
            maxes = [-120, -99, -300, -200, -150, -100, -116, -160, -144]
        header = STATS_HEADER + (",restart,restart_generation,islands,restart_best_so_far" if restarts_columns else "")
        lines = [header]
        best = -math.inf
        for g, top in enumerate(maxes, start=1):
            best = max(best, top)
            # With the restart columns, the file's own boundaries (4 and 5
            # generations) win over the settings.
            extra = f",{1 if g <= 4 else 2},{g if g <= 4 else g - 4},1,{top}" if restarts_columns else ""
            lines.append(f"{g},-500,{top},-200,1,{best},{g * 6},0.1{extra}")
        write(os.path.join(self.folder, "seed-1.csv"), "\n".join(lines) + "\n")
        report = ("Final results:\nFitness min:-185\nFitness max:-144\nFitness avg:-162.833\n"
                  "Global fitness max:\nFitness min:-185\nFitness max:-83\nFitness avg:-162.833\n"
                  "Global fitness min:\nFitness min:-579\nFitness max:-160\nFitness avg:-319.333\n"
                  "Restart 1 leader's smaller of caught and avoided (%) on common worlds:0.763359\n"
                  "Restart 2 leader's smaller of caught and avoided (%) on common worlds:12.9771\n"
                  "Restart 3 leader's smaller of caught and avoided (%) on common worlds:8.39695\n"
                  f"Kept the leader of restart:{kept}\n")
        write(os.path.join(self.folder, "seed-1.log"), "\n" + "\n".join(
            f"{g};-500;{top};-200;1" for g, top in enumerate(maxes, start=1)) + report)
        write(os.path.join(self.folder, "seed-1.out"), report + "Individual:\n\nAssessment on 3 unseen worlds "
              "(seeds 1000000 to 1000002):\nObjects resolved: 131\nSmall objects caught: 12.5% (11 of 88)\n"
              "Big objects avoided: 71.7% (31 of 43)\nLanded partly on the pad: 15.1% (20 of 131)\n"
              "Mean score per run: -151\n")
        write(os.path.join(self.folder, "seed-1.time"), "0 10.0 10.25\n")
        self.assertEqual(summarize(self.folder).returncode, 0)
        return read_csv(os.path.join(self.folder, "summary.csv"))[0]

    def test_without_a_record_the_outputs_give_the_kept_restart_not_its_fitness(self):
        row = self.older_run()
        self.assertEqual((row["kept_restart"], row["restarts_run"], row["kept_choice"]), ("2", "3", "12.9771"))
        # The kept leader's fitness is the one its run holds (the record's);
        # the log's figures are measured at each generation's start, so no
        # figure of theirs is given under its name (restart 2's last
        # generation best, -90, is not it).
        self.assertEqual(row["kept_fitness"], "-")
        self.assertEqual((row["last_best"], row["last_mean"], row["best_so_far"], row["generations"]),
                         ("-144", "-162.833", "-83", "9"))
        self.assertEqual((row["caught_pct"], row["avoided_pct"], row["partly_pct"], row["score_per_run"]),
                         ("12.5", "71.7", "15.1", "-151"))
        self.assertEqual((row["ended_by"], row["seconds"], row["commit"]), ("finished", "0.25", "-"))
        # The comparison leaves the figure out rather than compare another.
        done = run_compare(self.folder)
        self.assertEqual(done.returncode, 0, done.stderr)
        md = read_text(os.path.join(self.folder, "comparison.md"))
        self.assertNotIn("## kept leader's fitness", md)
        self.assertIn("## kept leader's smaller of caught and avoided (%) on common worlds", md)

    def restarts_of(self):
        stats = sweep_runs.Stats(os.path.join(self.folder, "seed-1.csv"),
                                 json.loads(read_text(os.path.join(self.folder, "seed-1.json"))))
        return stats.restart, stats.restart_generation()

    def test_restarts_run_as_the_settings_say_or_as_the_statistics_file_marks_them(self):
        for case, want in (
                # Three restarts of three generations each.
                (dict(), ([1, 1, 1, 2, 2, 2, 3, 3, 3], [1, 2, 3, 1, 2, 3, 1, 2, 3])),
                # The file's own restart columns (4 and 5 generations) win
                # over the settings.
                (dict(restarts_columns=True), ([1, 1, 1, 1, 2, 2, 2, 2, 2], [1, 2, 3, 4, 1, 2, 3, 4, 5])),
                # Stopping by fitness, a restart ends where its best reaches
                # -100: generations 1-2, 3-6, 7-9.
                (dict(stop_by_gen=False), ([1, 1, 2, 2, 2, 2, 3, 3, 3], [1, 2, 1, 2, 3, 4, 1, 2, 3]))):
            with self.subTest(**case):
                self.older_run(**case)
                self.assertEqual(self.restarts_of(), want)
                # The comparison's tidy table flags the kept restart's
                # generations (restart 2).
                self.assertEqual(run_compare(self.folder).returncode, 0)
                tidy = read_csv(os.path.join(self.folder, "tidy.csv"))
                self.assertEqual([int(r["kept"]) for r in tidy], [int(r == 2) for r in want[0]])
                self.assertEqual([int(r["restart_generation"]) for r in tidy], want[1])

    def test_a_malformed_record_or_time_is_named_and_nothing_written(self):
        write_configuration(self.folder, "k=a", [plain(1, 5.0), plain(2, 6.0)], seeds="1-2")
        before = snapshot(self.folder)
        record_path = os.path.join(self.folder, "seed-2.record.json")
        time_path = os.path.join(self.folder, "seed-1.time")
        for path, text, fault in (
                (record_path, "{\"format\": 1, ", "not a run record (not JSON"),
                (record_path, json.dumps({**record(2, 6.0), "format": 2}), "a run record of format 2"),
                (record_path, json.dumps({**record(2, 6.0), "kept": {"restart": 1, "fitness": "high"}}),
                 '"fitness" is not a number'),
                # Finite, but beyond any figure a run writes: the table's
                # sums would overflow.
                (record_path, json.dumps({**record(2, 6.0), "kept": {"restart": 1, "fitness": 1e308}}),
                 "kept_fitness is '1e+308', beyond ±3.40282e+38, more than any figure a run writes"),
                (record_path, json.dumps(record(2, 6.0, caught=-1.5e300)), "caught_pct is '-1.5e+300', beyond"),
                (record_path, json.dumps(record(2, 6.0)).replace('"generations": 5', '"generations": 1' + "0" * 5000),
                 "not a run record (Exceeds the limit"),
                (time_path, "0 100.0\n", "not a run's end"),
                (time_path, "0 -1e308 1e308\n", "not a run's end"),
                (time_path, "0 100.0 inf\n", "not a run's end")):
            with self.subTest(fault=fault):
                original = read_text(path)
                write(path, text)
                done = run_script(os.path.join(SCRIPTS, "sweep_runs.py"), "--summarize", self.folder)
                write(path, original)
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                self.assertTrue(done.stderr.startswith(f"sweep: {path}: "), done.stderr)
                self.assertIn(fault, done.stderr)
                self.assertEqual(done.stdout, "")
                self.assertEqual(snapshot(self.folder), before)


# ----------------------------------------------------------------- the report


class Report(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.grid = os.path.join(self.tmp.name, "grid")
        write(os.path.join(self.grid, "grid.txt"), "k\n")
        # a: seed 6 failed; b: all six, seed 6's choice value nan and no
        # assessment in seed 5; c: ties, seed 6 has no result, seed 5 was
        # stopped.
        write_configuration(os.path.join(self.grid, "k=a"), "k=a",
                            [plain(1, 10.0), plain(2, 20.0), plain(3, 30.0), plain(4, 40.0), plain(5, 50.0),
                             (6, 2, None, {})])
        write_configuration(os.path.join(self.grid, "k=b"), "k=b",
                            [(s, 0, 50.0 + 10 * s, dict(last_best=1.0, restarts=2, kept=2, choice=float(s),
                                                        generations=4)) for s in range(1, 7)])
        write_configuration(os.path.join(self.grid, "k=c"), "k=c",
                            [plain(1, 10.0), plain(2, 10.0), plain(3, 10.0), plain(4, 20.0), (5, 143, 5.0, {})])
        b = os.path.join(self.grid, "k=b", "summary.csv")
        text = read_text(b).splitlines()
        text[6] = text[6].replace(",6,", ",nan,", 1)
        text[5] = text[5].replace(",50,60,", ",-,-,")
        write(b, "\n".join(text) + "\n")

    def test_report_on_failed_stopped_and_missing_seeds_left_out_values_and_ties(self):
        done = run_compare(self.grid)
        self.assertEqual(done.returncode, 0, done.stderr)
        md = read_text(os.path.join(self.grid, "comparison.md"))
        self.assertIn("k=a: failed: seed 6 (exit 2)", md)
        self.assertIn("k=c: stopped: seed 5 (SIGTERM); no result: seeds 6", md)
        self.assertIn("Tied values", md)
        self.assertIn("seeds 1-6", md.splitlines()[0])
        # The value left out of the choice figure, and the assessment's.
        choice = md.split("## kept leader's smaller of caught and avoided (%) on common worlds")[1].split("##")[0]
        self.assertIn("Left out of n (1 finished run): k=b seed 6 (value nan).", choice)
        caught = md.split("## small objects caught %")[1].split("##")[0]
        self.assertIn("k=b seed 5 (no value)", caught)

        rows = {(r["configuration"], r["figure"]): r for r in read_csv(os.path.join(self.grid, "comparison.csv"))}
        a, b, c = (rows[(k, "kept_fitness")] for k in ("k=a", "k=b", "k=c"))
        self.assertEqual((a["n"], b["n"], c["n"]), ("5", "6", "4"))
        self.assertEqual((float(a["median"]), float(a["q1"]), float(a["q3"])), (30.0, 20.0, 40.0))
        self.assertEqual(float(c["median"]), 10.0)
        self.assertEqual(float(b["best"]), 110.0)
        self.assertEqual((rows[("k=b", "kept_choice")]["n"], rows[("k=b", "kept_choice")]["left_out"]), ("5", "1"))
        # The kept leader is compared, never the last generation's best
        # (1 in every run of b) unless asked.
        self.assertNotIn(("k=b", "last_best"), rows)
        self.assertNotIn("## last generation", md)

        tests = read_csv(os.path.join(self.grid, "comparison-tests.csv"))
        # One family: every test of the report, Holm over all of them.
        raw = [float(t["p"]) for t in tests]
        for t, adjusted in zip(tests, compare.holm(raw)):
            self.assertAlmostEqual(float(t["p_holm"]), adjusted, places=12)
            self.assertEqual(t["family"], str(len(tests)))
        self.assertIn(f"p vs best (Holm, {len(tests)} tests)", md)
        self.assertGreater(len({t["figure"] for t in tests}), 1)
        pairs = {(t["a"], t["b"]): t for t in tests if t["test"] == "mann-whitney" and t["figure"] == "kept_fitness"}
        # b is the best: each pair is named with the better median second,
        # A12 the chance that the first does better; every run of a lies
        # below every run of b.
        self.assertEqual(set(pairs), {("k=a", "k=b"), ("k=c", "k=b"), ("k=c", "k=a")})
        self.assertEqual(float(pairs[("k=a", "k=b")]["a12"]), 0.0)
        self.assertAlmostEqual(float(pairs[("k=a", "k=b")]["p"]), 2 / 462, places=12)
        # c against a: c's 10s tie a's 10 and lose the rest (3 * 0.5), its
        # 20 beats a's 10, ties 20 (1.5): A12 = 3 / 20.
        self.assertAlmostEqual(float(pairs[("k=c", "k=a")]["a12"]), 3 / 20, places=12)
        # The table says the same A12 for the same pair as the tests.
        self.assertEqual(float(a["a12_vs_best"]), float(pairs[("k=a", "k=b")]["a12"]))
        self.assertAlmostEqual(float(a["p_vs_best"]), float(pairs[("k=a", "k=b")]["p_holm"]), places=12)
        self.assertIn("| k=a | 5 | 30 | 20 – 40 | 30 ± 15.81 | 50 | 0.000 (large) |", md)
        # Caught % is 50 in every run: no Kruskal-Wallis, said so.
        self.assertIn("not computed", caught)
        self.assertIn("| k=b | 6 | 2 (2 – 2) | 2: 6 |", md)
        for name in ("comparison-fitness", "comparison-final", "comparison-ecdf", "comparison-runs"):
            for ending in ("png", "svg"):
                self.assertGreater(os.path.getsize(os.path.join(self.grid, f"{name}.{ending}")), 1000)

    def test_the_last_generation_only_when_asked_and_named_so(self):
        done = run_compare(self.grid, "--last-generation")
        self.assertEqual(done.returncode, 0, done.stderr)
        md = read_text(os.path.join(self.grid, "comparison.md"))
        self.assertIn("## last generation's best fitness (not the kept leader)", md)
        rows = {(r["configuration"], r["figure"]): r for r in read_csv(os.path.join(self.grid, "comparison.csv"))}
        self.assertEqual(float(rows[("k=b", "last_best")]["median"]), 1.0)
        self.assertEqual(float(rows[("k=b", "kept_fitness")]["median"]), 85.0)

    def test_tidy_table_and_runs_table(self):
        out = os.path.join(self.tmp.name, "made", "here")
        done = run_compare(self.grid, "--out", out)
        self.assertEqual(done.returncode, 0, done.stderr)
        tidy = compare.pd.read_csv(os.path.join(out, "tidy.csv"))
        self.assertEqual(list(tidy.columns[:7]), ["configuration", "k", "seed", "restart", "restart_generation",
                                                  "generation", "min"])
        # Finished runs only: 5 + 6 + 4, five generations each.
        self.assertEqual(len(tidy), 15 * 5)
        self.assertEqual(sorted(tidy["k"].unique()), ["a", "b", "c"])
        # Runs of one restart: every generation is the kept restart's.
        self.assertEqual(set(tidy[tidy["k"] != "b"]["kept"]), {1})
        runs = read_csv(os.path.join(out, "comparison-runs.csv"))
        self.assertEqual(len(runs), 6 + 6 + 5)
        self.assertEqual({r["status"] for r in runs if r["k"] == "a" and r["seed"] == "6"}, {"2"})

    def test_restarts_and_kept_flags_in_the_tidy_table(self):
        folder = os.path.join(self.tmp.name, "restarts")
        # Two restarts of three generations (the settings say so, the
        # statistics have no restart column); restart 1 kept.
        write_configuration(folder, "k=x", [], seeds="1-1")
        write_run(folder, 1, 0, record(1, 8.0, restarts=2, kept=1, generations=6), generations=6)
        write(os.path.join(folder, "seed-1.json"), json.dumps(
            {"seed": 1, "evolution": {"restarts": 2, "stop_by_gen": True, "stop": {"generations": 3}}}))
        summarize(folder)
        self.assertEqual(run_compare(folder).returncode, 0)
        tidy = compare.pd.read_csv(os.path.join(folder, "tidy.csv"))
        self.assertEqual(list(tidy["restart"]), [1, 1, 1, 2, 2, 2])
        self.assertEqual(list(tidy["restart_generation"]), [1, 2, 3, 1, 2, 3])
        self.assertEqual(list(tidy["kept"]), [1, 1, 1, 0, 0, 0])

    def test_less_poison_is_better(self):
        agent = os.path.join(self.tmp.name, "agent")
        write(os.path.join(agent, "grid.txt"), "k\n")
        for name, poison in (("k=lean", 0.5), ("k=greedy", 2.0)):
            folder = os.path.join(agent, name)
            write_configuration(folder, name, [plain(s, 20.0) for s in range(1, 6)], seeds="1-5",
                                program="/opt/agent")
            for s in range(1, 6):
                path = os.path.join(folder, f"seed-{s}.record.json")
                rec = json.loads(read_text(path))
                rec["assessment"] = {"worlds": 200, "food_per_run": 25, "poison_per_run": poison + s / 100,
                                     "fitness_per_run": 20}
                write(path, json.dumps(rec))
            summarize(folder)
        done = run_compare(agent)
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = {(r["configuration"], r["figure"]): r for r in read_csv(os.path.join(agent, "comparison.csv"))}
        # The lean agent eats less poison in every run: it is the best, and
        # the greedy one never does better.
        self.assertEqual(rows[("k=lean", "poison_per_run")]["a12_vs_best"], "")
        self.assertEqual(float(rows[("k=greedy", "poison_per_run")]["a12_vs_best"]), 0.0)
        self.assertEqual(float(rows[("k=greedy", "poison_per_run")]["best"]), 2.01)
        md = read_text(os.path.join(agent, "comparison.md"))
        self.assertIn("## poison per run (assessed) (less is better)", md)
        self.assertIn("| k=lean **(best)** | 5 |", md.split("## poison per run")[1])

    def test_few_seeds_are_said(self):
        few = os.path.join(self.tmp.name, "few")
        write(os.path.join(few, "grid.txt"), "k\n")
        write_configuration(os.path.join(few, "k=1"), "k=1", [plain(s, float(s)) for s in (1, 2, 3)], seeds="1-3")
        write_configuration(os.path.join(few, "k=2"), "k=2", [plain(s, s + 3.0) for s in (1, 2, 3)], seeds="1-3")
        done = run_compare(few)
        self.assertEqual(done.returncode, 0, done.stderr)
        md = read_text(os.path.join(few, "comparison.md"))
        self.assertIn("Fewer than 5 runs", md)
        self.assertIn("No pair differs", md)

    def test_time_to_target(self):
        done = run_compare(self.grid, "--target", "60", "--target", "mean=1000")
        self.assertEqual(done.returncode, 0, done.stderr)
        targets = {(t["configuration"], t["column"]): t
                   for t in read_csv(os.path.join(self.grid, "comparison-targets.csv"))}
        # a's best so far climbs to 10, 20, ... 50 in five steps: none
        # reaches 60. b's runs top 60 ... 110: seed s reaches 60 at the
        # generation g with (50 + 10 s) g / 5 >= 60.
        a, b = targets[("k=a", "best_so_far")], targets[("k=b", "best_so_far")]
        self.assertEqual((a["reached"], a["runs"], a["expected_evaluations"]), ("0", "5", "inf"))
        self.assertEqual(b["reached"], "6")
        generations = sorted(next(g for g in range(1, 6) if (50 + 10 * s) * g / 5 >= 60) for s in range(1, 7))
        self.assertEqual(float(b["median_generations"]), (generations[2] + generations[3]) / 2)
        self.assertAlmostEqual(float(b["expected_evaluations"]), 10 * sum(generations) / 6)
        self.assertEqual(targets[("k=b", "mean")]["reached"], "0")
        self.assertIn("| k=a | best_so_far ≥ 60 | 0 of 5 |", read_text(os.path.join(self.grid, "comparison.md")))
        # Without --target the targets file of an earlier call goes.
        self.assertEqual(run_compare(self.grid).returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(self.grid, "comparison-targets.csv")))
        for bad in ("fast", "mean=x", "spread=3"):
            done = run_compare(self.grid, "--target", bad)
            self.assertEqual(done.returncode, 2)
            self.assertIn("--target needs [COLUMN=]VALUE", done.stderr)

    def test_configurations_that_differ_beyond_their_keys_are_refused(self):
        mixed = os.path.join(self.tmp.name, "mixed")
        write_configuration(os.path.join(mixed, "one"), "k=a", [plain(s, float(s)) for s in (1, 2, 3)], seeds="1-3",
                            overrides="evolution.stop.generations=100")
        write_configuration(os.path.join(mixed, "two"), "k=b", [plain(s, float(s)) for s in (1, 2, 3)], seeds="1-3",
                            overrides="evolution.stop.generations=200", sha="ef" * 32)
        folders = [os.path.join(mixed, "one"), os.path.join(mixed, "two")]
        done = run_compare(*folders, "--out", mixed)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
        self.assertIn("differ in more than their grid keys: program build (one: sha256 abababababab", done.stderr)
        self.assertIn("overrides (one: evolution.stop.generations=100; two: evolution.stop.generations=200)",
                      done.stderr)
        self.assertIn("--allow-mixed", done.stderr)
        self.assertFalse(os.path.exists(os.path.join(mixed, "comparison.md")))
        done = run_compare(*folders, "--out", mixed, "--allow-mixed")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("compared with --allow-mixed", read_text(os.path.join(mixed, "comparison.md")))
        # A grid's own keys are not a difference; commits of the runs are.
        path = os.path.join(self.grid, "k=c", "seed-1.record.json")
        write(path, read_text(path).replace("dc567a0", "1234567"))
        summarize(os.path.join(self.grid, "k=c"))
        done = run_compare(self.grid)
        self.assertEqual(done.returncode, 2)
        self.assertIn("commit (k=a: dc567a0; k=b: dc567a0; k=c: 1234567, dc567a0", done.stderr)
        done = run_compare(os.path.join(self.grid, "k=c"))
        self.assertEqual(done.returncode, 2)
        self.assertIn("commit (k=c: 1234567, dc567a0)", done.stderr)


# ----------------------------------------------------------------- malformed inputs


class MalformedInputs(unittest.TestCase):
    """Each fault of an input, end to end through the real script: one
    line naming the file, exit status 2, every output of the call before
    left as it was."""

    def test_each_fault_is_named_and_no_output_is_replaced(self):
        with tempfile.TemporaryDirectory() as tmp:
            grid = os.path.join(tmp, "grid")
            write(os.path.join(grid, "grid.txt"), "k\n")
            for name, base in (("k=a", 10.0), ("k=b", 20.0)):
                write_configuration(os.path.join(grid, name), name, [plain(s, base + s) for s in range(1, 5)],
                                    seeds="1-4")
            done = run_script(SCRIPT, grid)
            self.assertEqual(done.returncode, 0, done.stderr)
            before = snapshot(grid)
            a = os.path.join(grid, "k=a")
            cases = [
                ("seed-2.csv", "", "seed-2.csv: empty"),
                ("seed-2.csv", STATS_HEADER + "\n1,0,1,1,1,1,10\n", "seed-2.csv: line 2 has 7 fields, the header 8"),
                ("seed-2.csv", STATS_HEADER + "\n1,0,x,1,1,1,10,0.1\n", "seed-2.csv: line 2: max is 'x', not a number"),
                ("seed-2.csv", "a,b\n1,2\n", "seed-2.csv: not a statistics file (no generation, min, max, mean"),
                ("seed-2.csv", STATS_HEADER + "\n1,0,1e308,1,1,1,10,0.1\n",
                 "seed-2.csv: line 2: max is '1e308', beyond ±3.40282e+38, more than any figure a run writes"),
                ("summary.csv", lambda t: t.replace("\n2,0,finished,5,1,1,12,", "\n2,0,finished,5,1,1,lots,"),
                 "summary.csv: line 3 (seed 2): kept_fitness is 'lots', not a number"),
                # Seed 2 twice: counted twice in n.
                ("summary.csv", lambda t: t + t.splitlines()[2] + "\n",
                 "summary.csv: seed 2 is listed twice (lines 3 and 6)"),
                # Finite figures that no run writes, which no chart can
                # scale to.
                ("summary.csv", lambda t: t.replace("\n2,0,finished,5,1,1,12,", "\n2,0,finished,5,1,1,1e308,"),
                 "summary.csv: line 3 (seed 2): kept_fitness is '1e308', beyond ±3.40282e+38"),
                ("summary.csv", lambda t: t.replace(",50,60,", ",-1.7976931348623157e308,60,", 1),
                 "summary.csv: line 2 (seed 1): caught_pct is '-1.7976931348623157e308', beyond"),
                ("summary.csv", "", "summary.csv: empty (not a sweep summary)"),
                ("summary.csv", "seed,status,final_best\n1,0,3\n",
                 "summary.csv: written by an older scripts/sweep.sh (no kept_fitness column)"),
                ("summary.csv", "seed,status,kept_fitness\n1,0\n", "summary.csv: line 2 has 2 fields, the header 3"),
                ("seed-3.json", "{", "seed-3.json: not a settings file (not JSON"),
                ("sweep.json", "[]", "sweep.json: not a sweep description (not a JSON object)"),
                ("sweep.json", '{"overrides": [["seed"]]}',
                 'sweep.json: not a sweep description ("overrides" is not a list of [key, value])'),
            ]
            for name, text, message in cases:
                with self.subTest(file=name, message=message):
                    path = os.path.join(a, name)
                    original = read_text(path)
                    if callable(text):
                        text = text(original)
                        self.assertNotEqual(text, original)
                    write(path, text)
                    done = run_script(SCRIPT, grid)
                    write(path, original)
                    self.assertEqual(done.returncode, 2, done.stderr)
                    self.assertEqual(done.stdout, "")
                    self.assertEqual(done.stderr, f"compare: {os.path.join(a, message)}"
                                     + done.stderr[len(f"compare: {os.path.join(a, message)}"):], done.stderr)
                    self.assertEqual(done.stderr.count("\n"), 1, done.stderr)
                    self.assertNotIn("Traceback", done.stderr)
                    self.assertEqual(snapshot(grid), before)

    def test_refused_folders_and_options(self):
        with tempfile.TemporaryDirectory() as tmp:
            write(os.path.join(tmp, "empty", "x.txt"), "")
            write(os.path.join(tmp, "file"), "")
            grid = os.path.join(tmp, "grid")
            write(os.path.join(grid, "grid.txt"), "k\n")
            write_configuration(os.path.join(grid, "k=a"), "k=a", [plain(1, 1.0)], seeds="1-1")
            for args, text in (([os.path.join(tmp, "nowhere")], "no such folder"),
                               ([os.path.join(tmp, "empty")], "not a sweep"),
                               ([grid, "--out", os.path.join(tmp, "file")], "not a folder")):
                done = run_compare(*args)
                self.assertEqual(done.returncode, 2, args)
                self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
                self.assertIn(text, done.stderr)


# ----------------------------------------------------------------- names


class Names(unittest.TestCase):
    def test_blanks_quotes_and_line_ends_in_names(self):
        with tempfile.TemporaryDirectory() as tmp:
            # Every kind in one path (each script run takes seconds).
            for name in ("runs 2/it's say \"x\"\nline back\\slash",):
                with self.subTest(name=name):
                    grid = os.path.join(tmp, name)
                    write(os.path.join(grid, "grid.txt"), "k\n")
                    for key in ("k=a b", "k='q'"):
                        write_configuration(os.path.join(grid, key), key, [plain(s, float(s)) for s in (1, 2, 3)],
                                            seeds="1-4")
                    done = run_script(os.path.join(SCRIPTS, "sweep_runs.py"), "--summarize", grid)
                    self.assertEqual(done.returncode, 1)
                    shown = sweep_runs.one_line(os.path.join(grid, "k=a b", "summary.csv"))
                    self.assertIn(f"summary: {shown}\n", done.stdout)
                    self.assertIn("sweep: k='q' no result for seed 4", done.stderr)
                    done = run_script(SCRIPT, grid)
                    self.assertEqual(done.returncode, 0, done.stderr)
                    md = read_text(os.path.join(grid, "comparison.md"))
                    self.assertIn("| k='q' **(best)** | 3 |", md)
                    self.assertIn("k=a b: no result: seeds 4", md)
                    tidy = compare.pd.read_csv(os.path.join(grid, "tidy.csv"))
                    self.assertEqual(sorted(tidy["k"].unique()), ["'q'", "a b"])


# ----------------------------------------------------------------- charts


class Runs:
    """A configuration as the charts read it."""

    def __init__(self, label, runs):
        self.label = label
        self.runs = runs
        self.strategy_names = {}

    def fitness(self):
        return self.runs


def run_frame(generations, start, slope):
    import pandas as pd
    g = list(range(1, generations + 1))
    return pd.DataFrame({"generation": g, "best_so_far": [start + slope * x for x in g],
                         "mean": [start + slope * x / 2 for x in g], "max": [start + slope * x for x in g]})


class Charts(unittest.TestCase):
    def axes_of(self, configs):
        fig = compare.fitness_chart(configs, "title")
        self.addCleanup(compare.plt.close, fig)
        return fig.axes

    def test_short_run_spans_every_generation_and_value(self):
        axes = self.axes_of([Runs("a", [run_frame(10, 0, 1), run_frame(10, 2, 1)]),
                             Runs("b", [run_frame(10, -5, 2)])])
        for ax in axes[:2]:
            self.assertEqual(ax.get_xlim(), (1.0, 10.0))
            low, high = ax.get_ylim()
            for line in ax.get_lines():
                self.assertGreaterEqual(min(line.get_ydata()), low)
                self.assertLessEqual(max(line.get_ydata()), high)
        self.assertEqual(axes[0].get_lines()[1].get_ydata()[-1], 15)  # b's best at generation 10

    def test_very_long_run_is_thinned_and_spans_every_generation(self):
        axes = self.axes_of([Runs("a", [run_frame(10000, 0, 0.01) for _ in range(3)])])
        # Best so far climbs to 100, the mean to 50.
        for ax, top in zip(axes[:2], (100.0, 50.0)):
            self.assertEqual(ax.get_xlim(), (1.0, 10000.0))
            line = ax.get_lines()[0]
            self.assertLessEqual(len(line.get_xdata()), compare.MAX_POINTS)
            self.assertEqual((line.get_xdata()[0], line.get_xdata()[-1]), (1, 10000))
            self.assertEqual(line.get_ydata()[-1], top)
            low, high = ax.get_ylim()
            self.assertLessEqual(low, 0.01)
            self.assertGreaterEqual(high, top)

    def test_far_first_generations_do_not_squash_the_rest(self):
        frame = run_frame(100, 0, 1)
        frame.loc[0, ["best_so_far", "mean"]] = -10000.0
        ax = self.axes_of([Runs("a", [frame, frame.copy()])])[0]
        low, high = ax.get_ylim()
        # Generation 1 leaves the scale, generation 2 (at 2) stays on it.
        self.assertGreater(low, -1000)
        self.assertLessEqual(low, 2)
        self.assertGreaterEqual(high, 100)
        self.assertIn("off scale", ax.get_ylabel())

    def test_runs_that_end_early_keep_their_best_and_the_count_is_shown(self):
        # Five runs climbing to 10, 9, 8, 7, 6 at generation 10; the two
        # best end there, the others go on to 20 without getting better.
        # Dropping the ended runs would pull the median down from 8 to 6.
        runs = []
        for i, top in enumerate((10, 9, 8, 7, 6)):
            frame = run_frame(10 if i < 2 else 20, 0, top / 10)
            frame.loc[frame["generation"] > 10, ["best_so_far", "max"]] = float(top)
            runs.append(frame)
        axes = self.axes_of([Runs("a", runs)])
        median = axes[0].get_lines()[0]
        self.assertEqual(list(median.get_xdata())[-1], 20)
        self.assertTrue(all(b >= a for a, b in zip(median.get_ydata(), median.get_ydata()[1:])))
        self.assertEqual(median.get_ydata()[-1], 8.0)
        self.assertIn("n=5", median.get_label())
        counts = axes[2].get_lines()[0]
        self.assertEqual((counts.get_ydata()[0], counts.get_ydata()[-1]), (5, 3))

    def test_every_run_with_its_restarts_marked(self):
        frame = run_frame(9, 0, 1)
        frame["restart"] = [1, 1, 1, 2, 2, 2, 3, 3, 3]
        frame.attrs["kept_restart"] = 2
        fig = compare.runs_chart([Runs("k=a", [frame])], "title")
        self.addCleanup(compare.plt.close, fig)
        ax = fig.axes[0]
        boundaries = sorted(line.get_xdata()[0] for line in ax.get_lines() if line.get_linestyle() == ":")
        self.assertEqual(boundaries, [3.5, 6.5])
        stars = [line for line in ax.get_lines() if line.get_marker() == "*"]
        self.assertEqual((list(stars[0].get_xdata()), list(stars[0].get_ydata())), ([6], [6]))


if __name__ == "__main__":
    unittest.main()
