"""scripts/compare: its statistics against values worked out by hand, the
report on sweeps with a failed seed, a missing seed and ties, and the
charts' ranges on short and very long runs."""

import contextlib
import csv
import io
import importlib.machinery
import importlib.util
import math
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "compare")
loader = importlib.machinery.SourceFileLoader("compare", SCRIPT)
spec = importlib.util.spec_from_loader("compare", loader)
compare = importlib.util.module_from_spec(spec)
loader.exec_module(compare)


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


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def write_configuration(folder, name, rows, generations=5, seeds="1-6"):
    """A configuration's sweep as sweep.sh leaves it: the description,
    the seeds, the summary and each finished run's statistics file."""
    write(os.path.join(folder, "sweep.txt"),
          f"program /opt/tarvok\nsettings 0\nrun_options --headless\nconfiguration {name}\n")
    write(os.path.join(folder, "about.txt"), "settings_file /home/x/tracker.json\n")
    write(os.path.join(folder, "seeds.txt"), seeds + "\n")
    lines = ["seed,status,final_best,final_mean,caught_pct,avoided_pct,partly_pct,score_per_run,seconds"]
    for seed, status, best in rows:
        if status == 0:
            lines.append(f"{seed},0,{best},{best / 2},50.0,60.0,1.0,3.0,0.5")
            stats = ["generation,min,max,mean,spread_after_selection,best_so_far,evaluations,elapsed_seconds"]
            for g in range(1, generations + 1):
                stats.append(f"{g},0,{best * g / generations},{best * g / generations / 2},1,"
                             f"{best * g / generations},{g * 10},0.1")
            write(os.path.join(folder, f"seed-{seed}.csv"), "\n".join(stats) + "\n")
        else:
            lines.append(f"{seed},{status},-,-,-,-,-,-,0.1")
    write(os.path.join(folder, "summary.csv"), "\n".join(lines) + "\n")


def read_text(path):
    with open(path) as f:
        return f.read()


def read_csv(path):
    with open(path) as f:
        return list(csv.DictReader(f))


class Report(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.grid = os.path.join(self.tmp.name, "grid")
        write(os.path.join(self.grid, "grid.txt"), "k\n")
        # a: seed 6 failed; b: all six; c: ties, seed 6 has no result.
        write_configuration(os.path.join(self.grid, "k=a"), "k=a",
                            [(1, 0, 10), (2, 0, 20), (3, 0, 30), (4, 0, 40), (5, 0, 50), (6, 1, None)])
        write_configuration(os.path.join(self.grid, "k=b"), "k=b",
                            [(s, 0, 50 + 10 * s) for s in range(1, 7)])
        write_configuration(os.path.join(self.grid, "k=c"), "k=c",
                            [(1, 0, 10), (2, 0, 10), (3, 0, 10), (4, 0, 20), (5, 0, 20)])

    def tearDown(self):
        self.tmp.cleanup()

    def run_compare(self, *args):
        """The script's main in this process (the libraries load once)."""
        out, err = io.StringIO(), io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(err):
            status = compare.main(list(args))
        return subprocess.CompletedProcess(args, status, out.getvalue(), err.getvalue())

    def test_report_on_a_failed_seed_a_missing_seed_and_ties(self):
        done = self.run_compare(self.grid)
        self.assertEqual(done.returncode, 0, done.stderr)
        md = read_text(os.path.join(self.grid, "comparison.md"))
        self.assertIn("k=a: failed: seed 6 (exit 1)", md)
        self.assertIn("k=c: no result: seeds 6", md)
        self.assertIn("Tied values", md)
        self.assertIn("seeds 1-6", md.splitlines()[0])

        rows = {(r["configuration"], r["figure"]): r for r in read_csv(os.path.join(self.grid, "comparison.csv"))}
        a, b, c = (rows[(k, "final_best")] for k in ("k=a", "k=b", "k=c"))
        self.assertEqual((a["n"], b["n"], c["n"]), ("5", "6", "5"))
        self.assertEqual((float(a["median"]), float(a["q1"]), float(a["q3"])), (30.0, 20.0, 40.0))
        self.assertEqual(float(c["median"]), 10.0)
        self.assertEqual(float(b["best"]), 110.0)
        # b is the best: every run of a and c lies below every run of b.
        self.assertEqual(b["a12_vs_best"], "")
        self.assertEqual((float(a["a12_vs_best"]), float(c["a12_vs_best"])), (0.0, 0.0))
        # a against c: a's 10 ties three and loses two (1.5), its 20 beats
        # three and ties two (4), 30, 40 and 50 beat all five (15): A12 is
        # 20.5 of 25 pairs.
        tests = read_csv(os.path.join(self.grid, "comparison-tests.csv"))
        pairs = {(t["a"], t["b"]): t for t in tests if t["test"] == "mann-whitney" and t["figure"] == "final_best"}
        self.assertAlmostEqual(float(pairs[("k=a", "k=c")]["a12"]), 20.5 / 25, places=12)
        # a against b, no ties: exact p = 2 / C(11, 5); Holm over three
        # pairs multiplies the smallest by three.
        ab = pairs[("k=a", "k=b")]
        self.assertAlmostEqual(float(ab["p"]), 2 / 462, places=12)
        self.assertAlmostEqual(float(ab["p_holm"]), 3 * 2 / 462, places=12)
        self.assertEqual(float(ab["statistic"]), 0.0)
        kw = [t for t in tests if t["test"] == "kruskal-wallis" and t["figure"] == "final_best"]
        self.assertEqual(len(kw), 1)
        self.assertLess(float(kw[0]["p"]), 0.05)
        # Caught % is 50 in every run: no Kruskal-Wallis, said so.
        self.assertIn("not computed", md.split("## small objects caught %")[1].split("##")[0])
        for name in ("comparison-fitness", "comparison-final"):
            for ending in ("png", "svg"):
                self.assertGreater(os.path.getsize(os.path.join(self.grid, f"{name}.{ending}")), 1000)

    def test_less_poison_is_better(self):
        agent = os.path.join(self.tmp.name, "agent")
        write(os.path.join(agent, "grid.txt"), "k\n")
        for name, poison in (("k=lean", 0.5), ("k=greedy", 2.0)):
            folder = os.path.join(agent, name)
            write(os.path.join(folder, "sweep.txt"), f"program /opt/agent\nconfiguration {name}\n")
            write(os.path.join(folder, "seeds.txt"), "1-5\n")
            rows = ["seed,status,final_best,final_mean,food_per_run,poison_per_run,fitness_per_run,"
                    "reference_food,reference_poison,seconds"]
            rows += [f"{s},0,20,18,25,{poison + s / 100},20,-,-,0.1" for s in range(1, 6)]
            write(os.path.join(folder, "summary.csv"), "\n".join(rows) + "\n")
        done = self.run_compare(agent)
        self.assertEqual(done.returncode, 0, done.stderr)
        rows = {(r["configuration"], r["figure"]): r for r in read_csv(os.path.join(agent, "comparison.csv"))}
        # The lean agent eats less poison in every run: it is the best, and
        # the greedy one never beats it.
        self.assertEqual(rows[("k=lean", "poison_per_run")]["a12_vs_best"], "")
        self.assertEqual(float(rows[("k=greedy", "poison_per_run")]["a12_vs_best"]), 0.0)
        self.assertEqual(float(rows[("k=greedy", "poison_per_run")]["best"]), 2.01)
        md = read_text(os.path.join(agent, "comparison.md"))
        self.assertIn("## poison per run (less is better)", md)
        self.assertIn("| k=lean **(best)** | 5 |", md.split("## poison per run")[1])

    def test_few_seeds_are_said(self):
        few = os.path.join(self.tmp.name, "few")
        write(os.path.join(few, "grid.txt"), "k\n")
        write_configuration(os.path.join(few, "k=1"), "k=1", [(1, 0, 1), (2, 0, 2), (3, 0, 3)], seeds="1-3")
        write_configuration(os.path.join(few, "k=2"), "k=2", [(1, 0, 4), (2, 0, 5), (3, 0, 6)], seeds="1-3")
        done = self.run_compare(few)
        self.assertEqual(done.returncode, 0, done.stderr)
        md = read_text(os.path.join(few, "comparison.md"))
        self.assertIn("Fewer than 5 runs", md)
        self.assertIn("No pair differs", md)

    def test_refused_inputs(self):
        write(os.path.join(self.tmp.name, "empty", "x.txt"), "")
        broken = os.path.join(self.tmp.name, "broken")
        write(os.path.join(broken, "summary.csv"), "nothing,here\n1,2\n")
        for args, text in (([os.path.join(self.tmp.name, "nowhere")], "no such folder"),
                           ([os.path.join(self.tmp.name, "empty")], "not a sweep"),
                           ([broken], "not a sweep summary"),
                           ([self.grid, "--out", os.path.join(self.tmp.name, "nowhere")], "no such folder")):
            done = self.run_compare(*args)
            self.assertEqual(done.returncode, 2, args)
            self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
            self.assertIn(text, done.stderr)


class Runs:
    """A configuration as the chart reads it."""

    def __init__(self, label, runs):
        self.label = label
        self.runs = runs

    def fitness(self):
        return self.runs


def run_frame(generations, start, slope):
    import pandas as pd
    g = list(range(1, generations + 1))
    return pd.DataFrame({"generation": g, "best_so_far": [start + slope * x for x in g],
                         "mean": [start + slope * x / 2 for x in g]})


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


if __name__ == "__main__":
    unittest.main()
