"""A real sweep with restarts, end to end: scripts/sweep.sh runs the tracker
over a grid of two parent strategies and three seeds, each run two
restarts of three generations, assessed, and compares (--compare). The
report's figures of the kept leaders (kept restart, kept fitness, choice
value, assessment) must be each run's own: its closing report (seed-S.out)
and its run record (seed-S.record.json).

The program is named by TARVOK_PROGRAM (ctest sets it to the build's)."""

import csv
import json
import os
import re
import subprocess
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
SWEEP = os.path.join(HERE, "..", "..", "scripts", "sweep.sh")
PROGRAM = os.environ.get("TARVOK_PROGRAM", "")

# The tracker's tests' tiny settings (tests/app/tracker_run.cpp): six adults,
# six children, one world a generation; pull on, so that every assessment
# figure is there.
SETTINGS = {
    "population": {"size": 6, "parent_count": 6},
    "evolution": {"mutation_probability": 0.3, "crossover_probability": 0.5, "crossover_position_random": False,
                  "adult_sel_strat": 1,
                  "adult_sel_strat_settings": {"children_count": 6, "adult_preserve_count": 2},
                  "parent_sel_strat": 3, "parent_sel_strat_settings": {"tournament_k": 3},
                  "stop_by_gen": True, "stop": {"generations": 3, "fitness": 0.9}},
    "pull": True, "rep_per_gen": 1, "network": {"internal_layers_count": 0}, "seed": 7,
}
CONFIGURATIONS = ("evolution.parent_sel_strat=1", "evolution.parent_sel_strat=4")
SEEDS = (1, 2, 3)
WORLDS = 3


def as_printed(value):
    """A figure as the programs print it: six significant digits."""
    return f"{value:.6g}"


def closing_report(text):
    """What a run's standard output says of its restarts, the leader it kept
    and that leader's assessment: the printed choice value per restart, the
    kept restart, and the assessment's counts and figures."""
    report = {"choices": {int(m.group(1)): m.group(3) for m in re.finditer(
        r"^Restart ([0-9]+) leader's (.*) on common worlds:(\S+)$", text, re.M)}}
    report["measure"] = {m.group(1) for m in re.finditer(r"^Restart [0-9]+ leader's (.*) on common worlds:", text,
                                                         re.M)}
    report["kept"] = int(re.search(r"^Kept the leader of restart:([0-9]+)$", text, re.M).group(1))
    for key, label in (("caught", "Small objects caught"), ("avoided", "Big objects avoided"),
                       ("partly", "Landed partly on the pad"), ("pulled", "Pulled down before landing")):
        m = re.search(rf"^{label}: [0-9.]+% \(([0-9]+) of ([0-9]+)\)", text, re.M)
        report[key] = (int(m.group(1)), int(m.group(2)))
    report["score"] = re.search(r"^Mean score per run: (\S+)$", text, re.M).group(1)
    return report


def read_csv(path):
    with open(path, encoding="utf-8") as f:
        return list(csv.DictReader(f))


class SweepWithRestarts(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access(PROGRAM, os.X_OK):
            raise RuntimeError(f"TARVOK_PROGRAM is '{PROGRAM}', not a program: set it to the build's tarvok "
                               "(ctest does)")
        cls.tmp = tempfile.TemporaryDirectory()
        with open(os.path.join(cls.tmp.name, "tiny.json"), "w", encoding="utf-8") as f:
            json.dump(SETTINGS, f)
        cls.sweep = subprocess.run(
            ["bash", SWEEP, PROGRAM, "tiny.json", "--seeds", f"{SEEDS[0]}-{SEEDS[-1]}",
             "--grid", "evolution.parent_sel_strat=" + ",".join(c.split("=")[1] for c in CONFIGURATIONS),
             "--set", "evolution.restarts=2", "--set", "evolution.stop.generations=3", "--assess", str(WORLDS),
             "--out", "grid", "--compare"],
            cwd=cls.tmp.name, capture_output=True, text=True, timeout=240,
            env={**os.environ, "MPLBACKEND": "Agg"})
        cls.grid = os.path.join(cls.tmp.name, "grid")
        # Each run's own account: (configuration, seed) -> record, report.
        cls.runs = {}
        if cls.sweep.returncode == 0:
            for c in CONFIGURATIONS:
                for seed in SEEDS:
                    base = os.path.join(cls.grid, c, f"seed-{seed}")
                    with open(base + ".record.json", encoding="utf-8") as f:
                        record = json.load(f)
                    with open(base + ".out", encoding="utf-8") as f:
                        report = closing_report(f.read())
                    cls.runs[(c, seed)] = record, report

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def setUp(self):
        self.assertEqual(self.sweep.returncode, 0, self.sweep.stderr)

    def test_each_record_says_what_its_closing_report_says(self):
        for (c, seed), (record, report) in self.runs.items():
            with self.subTest(configuration=c, seed=seed):
                self.assertEqual(record["kept"]["restart"], report["kept"])
                self.assertEqual(len(record["restarts"]), 2)
                self.assertEqual({r["restart"]: as_printed(r["choice_value"]) for r in record["restarts"]},
                                 report["choices"])
                self.assertEqual(report["measure"], {record["choice_measure"]})
                # The shares as the program works them out from its counts.
                assessed = record["assessment"]
                self.assertEqual(assessed["worlds"], WORLDS)
                for key in ("caught", "avoided", "partly", "pulled"):
                    part, whole = report[key]
                    self.assertEqual(assessed[f"{key}_pct"], 100.0 * part / whole, key)
                self.assertEqual(assessed["pulls_per_run"], report["pulled"][0] / WORLDS)
                self.assertEqual(as_printed(assessed["score_per_run"]), report["score"])

    def test_the_report_names_the_strategies_as_the_program_does(self):
        with open(os.path.join(self.grid, "comparison.md"), encoding="utf-8") as f:
            report = f.read()
        for c, name in zip(CONFIGURATIONS, ("fitness-proportional", "Boltzmann")):
            self.assertIn(f"{c} ({name})", report)

    def test_the_runs_chose_among_their_restarts(self):
        # Without both restarts kept somewhere, and a kept leader other than
        # the last generation's best, the figures below could come from the
        # wrong restart unseen.
        records = [record for record, _ in self.runs.values()]
        self.assertEqual({r["kept"]["restart"] for r in records}, {1, 2})
        self.assertTrue(any(r["kept"]["fitness"] != r["final_generation"]["max"] for r in records))

    def test_the_report_gives_each_runs_kept_leader(self):
        rows = {(r["configuration"], int(r["seed"])): r for r in read_csv(os.path.join(self.grid,
                                                                                       "comparison-runs.csv"))}
        self.assertEqual(set(rows), set(self.runs))
        for key, (record, _) in self.runs.items():
            with self.subTest(configuration=key[0], seed=key[1]):
                row = rows[key]
                kept = record["kept"]
                self.assertEqual(int(row["kept_restart"]), kept["restart"])
                self.assertEqual(float(row["kept_fitness"]), kept["fitness"])
                self.assertEqual(float(row["kept_choice"]), kept["choice_value"])
                self.assertEqual(row["choice_measure"], record["choice_measure"])
                for figure, value in record["assessment"].items():
                    if figure != "worlds":
                        self.assertEqual(float(row[figure]), value, figure)

    def test_the_report_sums_up_the_kept_leaders(self):
        described = {(r["configuration"], r["figure"]): r for r in read_csv(os.path.join(self.grid,
                                                                                         "comparison.csv"))}
        for figure, of in (("kept_fitness", lambda r: r["kept"]["fitness"]),
                           ("kept_choice", lambda r: r["kept"]["choice_value"]),
                           ("caught_pct", lambda r: r["assessment"]["caught_pct"]),
                           ("avoided_pct", lambda r: r["assessment"]["avoided_pct"])):
            for c in CONFIGURATIONS:
                with self.subTest(figure=figure, configuration=c):
                    values = [of(self.runs[(c, seed)][0]) for seed in SEEDS]
                    row = described[(c, figure)]
                    self.assertEqual(int(row["n"]), len(SEEDS))
                    self.assertAlmostEqual(float(row["median"]), float(np.median(values)), places=9)
                    self.assertEqual(float(row["best"]), max(values))
        # The restarts table counts the runs that kept each restart, and the
        # tidy table flags the generations of the kept one.
        with open(os.path.join(self.grid, "comparison.md"), encoding="utf-8") as f:
            report = f.read()
        tidy = read_csv(os.path.join(self.grid, "tidy.csv"))
        for c in CONFIGURATIONS:
            kept = [self.runs[(c, seed)][0]["kept"]["restart"] for seed in SEEDS]
            counts = ", ".join(f"{r}: {kept.count(r)}" for r in sorted(set(kept)))
            self.assertRegex(report, rf"\| {re.escape(c)} \([a-zA-Z -]+\) \| 3 \| 2 \(2 – 2\) \| {counts} \|")
            for seed in SEEDS:
                record = self.runs[(c, seed)][0]
                restart = record["restarts"][record["kept"]["restart"] - 1]
                flagged = [int(r["generation"]) for r in tidy
                           if r["configuration"] == c and int(r["seed"]) == seed and r["kept"] == "1"]
                self.assertEqual(flagged, list(range(restart["first_generation"], restart["last_generation"] + 1)))


if __name__ == "__main__":
    unittest.main()
