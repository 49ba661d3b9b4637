#!/usr/bin/python3
"""How close an agent controller can come: the best memoryless policies the
agent's network can carry out, measured by the program, and kept controllers
measured beside them.

    scripts/agent_policies.py bound AGENT SETTINGS --out DIR [--screen W]
                              [--confirm W] [--blocks B] [--top T]
                              [--samples N] [--parallel P]
    scripts/agent_policies.py measure AGENT SETTINGS --bound DIR/bound.json
                              CONTROLLER_OR_SWEEP_DIR... [--confirm W]
                              [--blocks B] [--screen W] [--out CSV]
                              [--parallel P]

A memoryless policy maps the 27 things the agent senses (left, front and
right cell, each poison, empty or food) to a turn. It is written as 27
digits, one per sensed state in the order the network's answers are cached
(index (left * 3 + front) * 3 + right, poison 0, empty 1, food 2), each the
turn taken: 0 left, 1 straight, 2 right. The greedy rule is
122112111002112111000000111.

The network without a hidden layer answers argmax_j (b_j + sum_k M_jk x_k)
with x the three cells as -1, 0, 1, the fixed biases b = (0, 0.2, 0) and
|M_jk| <= 1 (an input weight times an output weight); the first of equal
outputs wins. A policy is carried out by such a network when a linear
program (scipy's linprog) finds M with every chosen output above the others
by a margin t > 0; the weights of the largest margin are written as a
controller file, so that float rounding cannot change a turn. Policies
that need exact ties are not counted. Every policy turns straight when all
three cells are empty (the outputs are then the biases alone).

bound: the candidates are
  - every tie-break of the greedy rule (food over empty over poison, any
    choice among equal cells: 13824 policies), each kept when the linear
    program finds a network for it;
  - the policies of N random networks (weights uniform in [-1, 1]; seeded,
    so the same every time) that never step onto poison beside a cell that
    is not poison;
  - every policy one state away from the best screened one that a network
    carries out.
Each is written as a controller and assessed by AGENT: on the W screen
worlds after the assessment's 200 (seeds 1000200 on; a range of worlds is
the difference of two assessments, --assess starting at 1000000 always),
and on the 200 assessment worlds for reference. The T best on the screen
and the greedy rule are then measured on the W confirm worlds after the
screen worlds, in B blocks, with the standard error of each one's
difference from the greedy rule (block by block, scipy.stats.sem). DIR gets
policies.csv (every candidate), confirmed.csv, and bound.json: the
controller of the policy with the best score (food - 5 x poison per run)
on the confirm worlds.

measure: each controller (a file, or every seed-S.best.json of a sweep
folder of scripts/sweep.sh) and the bound are assessed on the 200
assessment worlds with the greedy rule beside them, and on the confirm
worlds in blocks; each controller's policy is read from its network. One
row per controller (CSV to --out, or standard output), then the mean,
standard deviation and worst of each figure (pandas), and the gap of the
score to the bound's with its standard error.
"""

import argparse
import concurrent.futures
import glob
import itertools
import json
import os
import re
import subprocess
import sys
import tempfile

import numpy as np
import pandas as pd
from scipy import stats
from scipy.optimize import linprog

FIRST_SEED = 1000000       # where --assess begins
ASSESSED = 200             # the worlds the assessment of the docs uses
STATES = [(l, f, r) for l in range(3) for f in range(3) for r in range(3)]
INPUTS = np.array([[l - 1, f - 1, r - 1] for (l, f, r) in STATES], dtype=float)
BIASES = np.array([0.0, 0.2, 0.0])
MARGIN = 1e-6              # a smaller margin counts as no network


def greedy_turn(state):
    """Food over empty over poison; straight first, then left."""
    best = 1
    for turn in (1, 0, 2):
        if state[turn] > state[best]:
            best = turn
    return best


GREEDY = "".join(str(greedy_turn(s)) for s in STATES)


def network_for(policy):
    """(margin, M) of the network that carries out the policy with the
    largest margin, |M| <= 1; margin <= 0 when there is none."""
    rows, bounds = [], []
    for i, turn in enumerate(int(c) for c in policy):
        x = INPUTS[i]
        for other in range(3):
            if other == turn:
                continue
            # t - (o_turn - o_other) <= b_turn - b_other
            row = np.zeros(10)
            row[turn * 3:turn * 3 + 3] -= x
            row[other * 3:other * 3 + 3] += x
            row[9] = 1.0
            rows.append(row)
            bounds.append(BIASES[turn] - BIASES[other])
    cost = np.zeros(10)
    cost[9] = -1.0
    result = linprog(cost, A_ub=np.array(rows), b_ub=np.array(bounds),
                     bounds=[(-1.0, 1.0)] * 9 + [(None, 1.0)], method="highs")
    if result.status != 0:
        return 0.0, None
    return result.x[9], result.x[:9].reshape(3, 3)


def controller(m):
    """A controller file: input weights 1, output weights M."""
    inputs = [{"bias": 0, "weights": [1]} for _ in range(3)]
    outputs = [{"bias": BIASES[j], "weights": [float(np.float32(m[j, k])) for k in range(3)]} for j in range(3)]
    return {"format": 1, "kind": "flatland", "program": "agent", "network": [inputs, outputs]}


def policy_of(network):
    """The policy a saved network carries out, its float operations in the
    program's order: each input neuron reads its cell, each further neuron
    adds its weighted inputs to its bias one by one."""
    f32 = np.float32
    turns = []
    for x in INPUTS:
        values = [f32(x[k]) * f32(n["weights"][0]) + f32(n["bias"]) for k, n in enumerate(network[0])]
        for layer in network[1:]:
            out = []
            for n in layer:
                s = f32(n["bias"])
                for v, w in zip(values, n["weights"]):
                    s = f32(s + f32(v * f32(w)))
                out.append(s)
            values = out
        best = 0
        for k in range(1, len(values)):
            if values[k] > values[best]:
                best = k
        turns.append(str(best))
    return "".join(turns)


class Program:
    """The agent program, assessing controller files."""

    def __init__(self, agent, settings, folder):
        self.agent, self.settings, self.folder = agent, settings, folder
        # The program is deterministic and each controller file is written
        # once: what it gave on the first N worlds is asked for again by
        # later blocks and by the confirmation of a screened policy.
        self.known = {}

    def totals(self, path, worlds):
        """Food and poison eaten on the first `worlds` worlds of the
        assessment, by the controller and by the greedy rule."""
        if (path, worlds) not in self.known:
            self.known[(path, worlds)] = self.assess(path, worlds)
        return self.known[(path, worlds)]

    def assess(self, path, worlds):
        handle, record = tempfile.mkstemp(suffix=".record.json", dir=self.folder)
        os.close(handle)
        done = subprocess.run([self.agent, self.settings, "--replay", path, "--headless", "--quiet", "--assess",
                               str(worlds), "--reference", "--record", record],
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        if done.returncode != 0:
            raise SystemExit(f"{self.agent} --replay {path}: exit {done.returncode}: {done.stderr.strip()}")
        with open(record) as f:
            a = json.load(f)["assessment"]
        os.remove(record)
        return np.array([round(a[k] * worlds) for k in
                         ("food_per_run", "poison_per_run", "reference_food", "reference_poison")])

    def worlds(self, path, first, count):
        """Totals on worlds first .. first + count - 1 of the assessment."""
        return self.totals(path, first + count) - (self.totals(path, first) if first else 0)

    def blocks(self, path, first, count, blocks):
        """Totals of each of `blocks` equal blocks of those worlds."""
        size = count // blocks
        cumulative = [self.totals(path, first + b * size) for b in range(blocks + 1)]
        return [cumulative[b + 1] - cumulative[b] for b in range(blocks)]


def per_run(totals, worlds):
    food, poison, ref_food, ref_poison = (float(v) / worlds for v in totals)
    return {"food": food, "poison": poison, "score": food - 5 * poison,
            "greedy_food": ref_food, "greedy_poison": ref_poison, "greedy_score": ref_food - 5 * ref_poison}


def block_table(blocks, size):
    return pd.DataFrame([per_run(b, size) for b in blocks])


def sampled_policies(samples, seed=1):
    """The policies of random networks that never step onto poison beside a
    cell that is not poison."""
    rng = np.random.default_rng(seed)
    cells = np.array(STATES)
    best_cell = cells.max(axis=1)
    found = set()
    chunk = 200000
    for start in range(0, samples, chunk):
        n = min(chunk, samples - start)
        m = rng.uniform(-1.0, 1.0, size=(n, 3, 3))
        outputs = BIASES[None, None, :] + np.einsum("sk,njk->nsj", INPUTS, m)
        turns = np.argmax(outputs, axis=2)
        entered = np.take_along_axis(np.broadcast_to(cells, (n, 27, 3)), turns[:, :, None], axis=2)[:, :, 0]
        safe = ((entered > 0) | (best_cell == 0)[None, :]).all(axis=1)
        for t in turns[safe]:
            found.add("".join(map(str, t)))
    return found


def tie_breaks():
    choices = [[t for t in range(3) if s[t] == max(s)] for s in STATES]
    for combo in itertools.product(*choices):
        yield "".join(map(str, combo))


def neighbours(policy):
    for i in range(27):
        for turn in "012":
            if turn != policy[i]:
                yield policy[:i] + turn + policy[i + 1:]


def cores():
    return len(os.sched_getaffinity(0))


def bound(args):
    os.makedirs(args.out, exist_ok=True)
    folder = os.path.join(args.out, "controllers")
    os.makedirs(folder, exist_ok=True)
    program = Program(args.agent, args.settings, folder)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.parallel) as pool:
        return search(args, program, pool, folder)


def search(args, program, pool, folder):

    candidates = {}  # policy -> (class, margin, M)

    def consider(policies, kind):
        added = 0
        for p in policies:
            if p in candidates:
                continue
            margin, m = network_for(p)
            if margin > MARGIN:
                candidates[p] = (kind, margin, m)
                added += 1
        return added

    ties = list(tie_breaks())
    print(f"tie-breaks of the greedy rule: {len(ties)}, carried out by a network: {consider(ties, 'tie-break')}",
          flush=True)
    sampled = sampled_policies(args.samples)
    print(f"random networks: {args.samples}, policies that avoid poison: {len(sampled)}, "
          f"not tie-breaks: {consider(sampled, 'sampled')}", flush=True)

    def screen(policy):
        kind, margin, m = candidates[policy]
        path = os.path.join(folder, policy + ".json")
        with open(path, "w") as f:
            json.dump(controller(m), f)
        row = {"policy": policy, "class": kind, "margin": margin}
        for name, first, count in (("assessed", 0, ASSESSED), ("screen", ASSESSED, args.screen)):
            for k, v in per_run(program.worlds(path, first, count), count).items():
                if not k.startswith("greedy") or name == "assessed":
                    row[f"{name}_{k}"] = v
        return row

    rows = list(pool.map(screen, list(candidates)))
    best = max(rows, key=lambda r: r["screen_score"])["policy"]
    near = [p for p in neighbours(best) if p not in candidates]
    print(f"one state away from the best screened: {len(near)}, carried out by a network: "
          f"{consider(near, 'neighbour')}", flush=True)
    rows += list(pool.map(screen, [p for p in candidates if candidates[p][0] == "neighbour"]))
    table = pd.DataFrame(rows).sort_values("screen_score", ascending=False)
    table.to_csv(os.path.join(args.out, "policies.csv"), index=False)

    chosen = list(table.policy.head(args.top))
    if GREEDY not in chosen:
        chosen.append(GREEDY)
    size = args.confirm // args.blocks
    first = ASSESSED + args.screen

    def confirm(policy):
        return policy, block_table(program.blocks(os.path.join(folder, policy + ".json"), first, args.confirm,
                                                  args.blocks), size)

    measured = dict(pool.map(confirm, chosen))
    greedy = measured[GREEDY]
    out = []
    for policy, b in measured.items():
        row = {"policy": policy, "class": candidates[policy][0]}
        for k in ("food", "poison", "score"):
            row[k] = b[k].mean()
            d = b[k] - greedy[k]
            row[f"{k}_minus_greedy"] = d.mean()
            row[f"{k}_minus_greedy_se"] = stats.sem(d) if policy != GREEDY else 0.0
        out.append(row)
    confirmed = pd.DataFrame(out).sort_values("score", ascending=False)
    confirmed.to_csv(os.path.join(args.out, "confirmed.csv"), index=False)
    top = confirmed.policy.iloc[0]
    with open(os.path.join(args.out, "bound.json"), "w") as f:
        json.dump(controller(candidates[top][2]), f, indent=1)
    pd.set_option("display.width", 200)
    print(f"\nscreen: {len(table)} policies on worlds {FIRST_SEED + ASSESSED} to "
          f"{FIRST_SEED + first - 1}; best 10:")
    print(table.head(10)[["policy", "class", "screen_food", "screen_poison", "screen_score",
                          "assessed_food", "assessed_poison"]].to_string(index=False))
    print(f"\nconfirm: worlds {FIRST_SEED + first} to {FIRST_SEED + first + size * args.blocks - 1} "
          f"in {args.blocks} blocks; the greedy rule is {GREEDY}:")
    print(confirmed.to_string(index=False, float_format=lambda v: f"{v:.4f}"))
    print(f"\nbound: {top} -> {os.path.join(args.out, 'bound.json')}")
    return 0


def controllers_in(paths):
    found = []
    for p in paths:
        if os.path.isdir(p):
            files = glob.glob(os.path.join(p, "seed-*.best.json"))
            found += sorted(files, key=lambda f: int(re.search(r"seed-(\d+)\.best\.json$", f).group(1)))
        else:
            found.append(p)
    if not found:
        raise SystemExit("agent_policies: no controller found in " + " ".join(paths))
    return found


def measure(args):
    files = controllers_in(args.controllers)
    with tempfile.TemporaryDirectory() as folder:
        program = Program(args.agent, args.settings, folder)
        size = args.confirm // args.blocks
        first = ASSESSED + args.screen

        def one(path):
            with open(path) as f:
                network = json.load(f)["network"]
            assessed = per_run(program.worlds(path, 0, ASSESSED), ASSESSED)
            return path, network, assessed, block_table(program.blocks(path, first, args.confirm, args.blocks), size)

        with concurrent.futures.ThreadPoolExecutor(max_workers=args.parallel) as pool:
            results = list(pool.map(one, [args.bound] + files))
    _, _, bound_assessed, bound_blocks = results[0]
    rows = []
    for path, network, assessed, blocks in results[1:]:
        name = os.path.basename(path)
        seed = re.search(r"seed-(\d+)\.best\.json$", name)
        gap = bound_blocks["score"] - blocks["score"]
        rows.append({"controller": seed.group(1) if seed else name, "policy": policy_of(network),
                     "food_200": assessed["food"], "poison_200": assessed["poison"],
                     "beats_greedy_200": assessed["food"] > assessed["greedy_food"] and
                     assessed["poison"] < assessed["greedy_poison"],
                     "food": blocks["food"].mean(), "poison": blocks["poison"].mean(),
                     "score": blocks["score"].mean(), "bound_gap": gap.mean(), "bound_gap_se": stats.sem(gap)})
    table = pd.DataFrame(rows)
    if args.out:
        table.to_csv(args.out, index=False)
    pd.set_option("display.width", 200)
    print(table.to_string(index=False, float_format=lambda v: f"{v:.4f}"))
    figures = table[["food_200", "poison_200", "food", "poison", "score", "bound_gap"]]
    worst = figures.min()
    for k in ("poison_200", "poison", "bound_gap"):
        worst[k] = figures[k].max()
    summary = pd.DataFrame({"mean": figures.mean(), "sd": figures.std(), "worst": worst})
    print("\n" + summary.to_string(float_format=lambda v: f"{v:.4f}"))
    g = bound_blocks
    print(f"\nbeats the greedy rule on both on the 200 worlds: {int(table.beats_greedy_200.sum())} of {len(table)}")
    print(f"greedy rule: 200 worlds {bound_assessed['greedy_food']:.4f} food, {bound_assessed['greedy_poison']:.4f} "
          f"poison; confirm worlds {g['greedy_food'].mean():.4f} food, {g['greedy_poison'].mean():.4f} poison, "
          f"score {g['greedy_score'].mean():.4f}")
    print(f"bound {policy_of(results[0][1])}: 200 worlds {bound_assessed['food']:.4f} food, "
          f"{bound_assessed['poison']:.4f} poison; confirm worlds {bound_blocks['food'].mean():.4f} food, "
          f"{bound_blocks['poison'].mean():.4f} poison, score {bound_blocks['score'].mean():.4f}")
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description="The best policies of the agent's network, and controllers beside them.")
    commands = parser.add_subparsers(dest="command", required=True)
    for name in ("bound", "measure"):
        p = commands.add_parser(name)
        p.add_argument("agent")
        p.add_argument("settings")
        p.add_argument("--screen", type=int, default=10000, help="screen worlds after the assessment's 200")
        p.add_argument("--confirm", type=int, default=100000, help="confirm worlds after the screen worlds")
        p.add_argument("--blocks", type=int, default=10)
        p.add_argument("--parallel", type=int, default=cores())
        if name == "bound":
            p.add_argument("--out", required=True)
            p.add_argument("--top", type=int, default=15)
            p.add_argument("--samples", type=int, default=10000000)
        else:
            p.add_argument("--bound", required=True)
            p.add_argument("--out")
            p.add_argument("controllers", nargs="+")
    args = parser.parse_args(argv)
    args.agent = os.path.abspath(args.agent)
    args.settings = os.path.abspath(args.settings)
    if args.blocks < 2 or args.confirm < args.blocks or args.screen < 1:
        raise SystemExit("agent_policies: needs at least 2 blocks, a confirm world per block and a screen world")
    return bound(args) if args.command == "bound" else measure(args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
