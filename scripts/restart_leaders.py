#!/usr/bin/python3
"""Every restart's leader of runs over seeds, measured: for studies of how
many restarts a run needs and when one is enough.

    scripts/restart_leaders.py PROGRAM SETTINGS --seeds A-B --restarts N
                               [--set KEY=VALUE]... [--assess W] [--parallel P] --out DIR

Runs PROGRAM SETTINGS for each seed with N restarts that all run (no share
is ever enough), each run on one thread, P runs at once (default: the
machine's cores), keeping a checkpoint and a run record. Then writes each
restart's leader as a controller file (DIR/seed-S/leader-R.json), assesses
it on W unseen worlds (default 200) under the same settings, and writes
DIR/leaders.csv: seed, restart, the leader's fitness and what the choice
among restarts measured of it (on the worlds that came after the last
restart), and the assessment's figures. Seeds already done are kept.
"""

import argparse
import concurrent.futures
import csv
import json
import os
import struct
import subprocess
import sys


def float_of(bits):
    return struct.unpack(">f", bytes.fromhex(bits))[0]


def leaders_of(checkpoint):
    """The networks of every restart's leader in a checkpoint of a finished
    run: those it keeps for the finished restarts, then the fittest adult of
    the last (the first of equals), with their fitness."""
    with open(checkpoint) as f:
        lines = f.read().rstrip("\n").split("\n")
    header = json.loads(lines[0])
    if header["islands"]:
        raise SystemExit(f"{checkpoint}: runs with islands are not read here")
    population = header["population"]
    parent_lines = (population["parents"] + 1023) // 1024
    first_adult = 1 + parent_lines
    adults = [json.loads(line) for line in lines[first_adult:first_adult + population["adults"]]]
    kept = header["restarts"]["leaders"]
    leaders = [json.loads(line) for line in lines[len(lines) - 1 - kept:len(lines) - 1]]
    best = max(range(len(adults)), key=lambda i: (float_of(adults[i]["fitness"]), -i))
    return leaders + [adults[best]], header["program"], header["kind"]


def run(command, **kwargs):
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, **kwargs)
    if done.returncode != 0:
        raise SystemExit(f"{' '.join(command)}: exit {done.returncode}: {done.stderr.strip()}")
    return done


def one_seed(args, seed):
    folder = os.path.join(args.out, f"seed-{seed}")
    rows_file = os.path.join(folder, "leaders.csv")
    if os.path.isfile(rows_file):
        with open(rows_file) as f:
            return list(csv.DictReader(f))
    os.makedirs(folder, exist_ok=True)
    sets = []
    for change in args.set + [f"seed={seed}", f"evolution.restarts={args.restarts}", "score.restart_enough=100"]:
        sets += ["--set", change]
    run([args.program, args.settings, *sets, "--headless", "--quiet", "--jobs", "1", "--log",
         os.path.join(folder, "run.log"), "--checkpoint", os.path.join(folder, "run.ckpt"),
         "--checkpoint-every", "1000000", "--record", os.path.join(folder, "run.record.json")])
    with open(os.path.join(folder, "run.record.json")) as f:
        record = json.load(f)
    leaders, program, kind = leaders_of(os.path.join(folder, "run.ckpt"))
    rows = []
    for restart, (leader, summary) in enumerate(zip(leaders, record["restarts"]), start=1):
        controller = os.path.join(folder, f"leader-{restart}.json")
        with open(controller, "w") as f:
            json.dump({"program": program, "kind": kind, "format": 1, "network": leader["network"]}, f)
        assessed = os.path.join(folder, f"leader-{restart}.record.json")
        run([args.program, args.settings, *sets, "--replay", controller, "--headless", "--assess",
             str(args.assess), "--record", assessed])
        with open(assessed) as f:
            figures = json.load(f)["assessment"]
        row = {"seed": seed, "restart": restart, "leader_fitness": summary["leader_fitness"],
               "choice_value": summary.get("choice_value", "")}
        row.update({k: v for k, v in figures.items() if k != "worlds"})
        rows.append(row)
    with open(rows_file + ".tmp", "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)
    os.replace(rows_file + ".tmp", rows_file)
    return rows


def main(argv):
    parser = argparse.ArgumentParser(description="Every restart's leader of runs over seeds, measured.")
    parser.add_argument("program")
    parser.add_argument("settings")
    parser.add_argument("--seeds", required=True, help="A-B")
    parser.add_argument("--restarts", type=int, required=True)
    parser.add_argument("--set", action="append", default=[])
    parser.add_argument("--assess", type=int, default=200)
    parser.add_argument("--parallel", type=int, default=os.cpu_count())
    parser.add_argument("--out", required=True)
    args = parser.parse_args(argv)
    args.program = os.path.abspath(args.program)
    args.settings = os.path.abspath(args.settings)
    first, _, last = args.seeds.partition("-")
    seeds = range(int(first), int(last or first) + 1)
    os.makedirs(args.out, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.parallel) as pool:
        results = list(pool.map(lambda s: one_seed(args, s), seeds))
    rows = [row for seed_rows in results for row in seed_rows]
    with open(os.path.join(args.out, "leaders.csv"), "w", newline="") as f:
        writer = csv.DictWriter(f, fieldnames=list(rows[0]))
        writer.writeheader()
        writer.writerows(rows)
    print(f"restart_leaders: {len(rows)} leaders of {len(seeds)} seeds in {os.path.join(args.out, 'leaders.csv')}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
