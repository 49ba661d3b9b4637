"""scripts/agent_policies.py against the agent program: a policy's network,
written as a controller, makes the program take the policy's turns; the
policy read back from a saved network is the one it carries out; ranges
and blocks of worlds add up to the program's own totals; the candidates
are what the study says they are."""

import contextlib
import csv
import importlib.machinery
import importlib.util
import io
import json
import os
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..")
SCRIPT = os.path.join(ROOT, "scripts", "agent_policies.py")
loader = importlib.machinery.SourceFileLoader("agent_policies", SCRIPT)
spec = importlib.util.spec_from_loader("agent_policies", loader)
ap = importlib.util.module_from_spec(spec)
loader.exec_module(ap)

AGENT = os.environ.get("AGENT_PROGRAM", "")
SETTINGS = os.path.join(ROOT, "agent", "settings.json")


def with_turn(policy, state, turn):
    i = ap.STATES.index(state)
    return policy[:i] + str(turn) + policy[i + 1:]


class Policies(unittest.TestCase):
    def setUp(self):
        if not os.access(AGENT, os.X_OK):
            self.fail(f"AGENT_PROGRAM names no program: '{AGENT}'")
        self.folder = tempfile.TemporaryDirectory()
        self.program = ap.Program(AGENT, SETTINGS, self.folder.name)

    def tearDown(self):
        self.folder.cleanup()

    def write(self, policy):
        margin, m = ap.network_for(policy)
        self.assertGreater(margin, ap.MARGIN, policy)
        path = os.path.join(self.folder.name, policy + ".json")
        with open(path, "w") as f:
            json.dump(ap.controller(m), f)
        return path

    def test_the_greedy_rules_network_eats_what_the_programs_rule_eats(self):
        # The program's reference rule beside the controller, world by world
        # summed: every turn the same gives the same totals.
        self.assertEqual(ap.GREEDY, "122112111002112111000000111")
        food, poison, rule_food, rule_poison = self.program.totals(self.write(ap.GREEDY), 500)
        self.assertEqual((food, poison), (rule_food, rule_poison))
        self.assertGreater(food, 0)
        self.assertGreater(poison, 0)

    def test_a_changed_turn_changes_what_is_eaten(self):
        # Food on both sides and empty ahead: right instead of left. The
        # state comes up in most runs, so the totals differ from the rule's.
        other = with_turn(ap.GREEDY, (2, 1, 2), 2)
        self.assertNotEqual(tuple(self.program.totals(self.write(other), 500)[:2]),
                            tuple(self.program.totals(self.write(ap.GREEDY), 500)[:2]))

    def test_the_policy_read_from_a_network_is_the_one_written(self):
        for policy in (ap.GREEDY, with_turn(ap.GREEDY, (2, 1, 2), 2), with_turn(ap.GREEDY, (0, 0, 0), 0)):
            with open(self.write(policy)) as f:
                self.assertEqual(ap.policy_of(json.load(f)["network"]), policy)

    def test_ranges_and_blocks_of_worlds_add_up_to_the_programs_totals(self):
        path = self.write(ap.GREEDY)
        whole = self.program.totals(path, 700)
        head = self.program.totals(path, 200)
        self.assertEqual(list(self.program.worlds(path, 200, 500)), list(whole - head))
        blocks = self.program.blocks(path, 200, 500, 5)
        self.assertEqual(len(blocks), 5)
        self.assertEqual(list(sum(blocks)), list(whole - head))
        self.assertNotEqual(list(blocks[0]), list(blocks[1]))

    def test_measure_puts_each_controller_beside_the_bound(self):
        # The greedy rule as the bound, the rule and a tie-break of it as
        # controllers: the rule's gap is 0 and its policy is read back; the
        # other's gap is the difference of their scores.
        bound = self.write(ap.GREEDY)
        other = with_turn(ap.GREEDY, (2, 1, 2), 2)
        table = os.path.join(self.folder.name, "measured.csv")
        out = io.StringIO()
        with contextlib.redirect_stdout(out):
            ap.main(["measure", AGENT, SETTINGS, "--bound", bound, bound, self.write(other), "--screen", "10",
                     "--confirm", "400", "--blocks", "4", "--parallel", "2", "--out", table])
        rows = list(csv.DictReader(open(table)))
        self.assertEqual([r["policy"] for r in rows], [ap.GREEDY, other])
        self.assertEqual(float(rows[0]["bound_gap"]), 0.0)
        self.assertAlmostEqual(float(rows[1]["bound_gap"]), float(rows[0]["score"]) - float(rows[1]["score"]))
        self.assertNotEqual(float(rows[1]["bound_gap"]), 0.0)
        food, poison, rule_food, rule_poison = self.program.totals(bound, 200)
        self.assertEqual(float(rows[0]["food_200"]), food / 200)
        self.assertEqual(rows[0]["beats_greedy_200"], "False")
        self.assertIn("beats the greedy rule on both on the 200 worlds: 0 of 2", out.getvalue())


class Candidates(unittest.TestCase):
    def test_no_network_turns_anywhere_but_straight_when_all_three_cells_are_empty(self):
        for turn in (0, 2):
            margin, _ = ap.network_for(with_turn(ap.GREEDY, (1, 1, 1), turn))
            self.assertLessEqual(margin, ap.MARGIN)

    def test_tie_breaks_choose_among_the_best_cells_only(self):
        ties = list(ap.tie_breaks())
        self.assertEqual(len(ties), 13824)
        self.assertIn(ap.GREEDY, ties)
        for policy in ties[::997]:
            for state, turn in zip(ap.STATES, policy):
                self.assertEqual(state[int(turn)], max(state), (policy, state))

    def test_sampled_policies_step_onto_poison_only_when_all_three_cells_are(self):
        found = ap.sampled_policies(20000)
        self.assertGreater(len(found), 10)
        for policy in found:
            for state, turn in zip(ap.STATES, policy):
                if max(state) > 0:
                    self.assertGreater(state[int(turn)], 0, (policy, state))

    def test_neighbours_differ_in_one_state(self):
        near = list(ap.neighbours(ap.GREEDY))
        self.assertEqual(len(near), 54)
        for policy in near:
            self.assertEqual(sum(a != b for a, b in zip(policy, ap.GREEDY)), 1)


if __name__ == "__main__":
    unittest.main()
