"""scripts/check_docs.py: its patterns, and a doc checked and written anew
through its command line, with shell commands in place of the programs."""

import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "..", "..", "scripts")
sys.path.insert(0, SCRIPTS)

import check_docs  # noqa: E402


class Patterns(unittest.TestCase):
    # (example lines, output lines, whether they fit)
    CASES = [
        (["a", "b"], ["a", "b"], True),
        (["a", "b"], ["a", "c"], False),
        (["a"], ["a", "b"], False),
        (["a", "b"], ["a"], False),
        # "..." alone: any number of lines, none too.
        (["a", "...", "z"], ["a", "z"], True),
        (["a", "...", "z"], ["a", "b", "c", "z"], True),
        (["a", "...", "z"], ["a", "b", "c"], False),
        (["...", "z"], ["z", "z"], True),
        # At the end of a line: any line beginning with the rest.
        (["weights: -0.8, ..."], ["weights: -0.8, 4, 5"], True),
        (["weights: -0.8, ..."], ["weights: -0.9, 4, 5"], False),
        # Within a line: any text there, the rest as it is.
        (["1,18.48,...,1,1"], ["1,18.48,40,0.005,1,1"], True),
        (["1,18.48,...,1,1"], ["1,18.48,40,0.005,1,2"], False),
        (["1,18.48,...,1,1"], ["2,18.48,40,0.005,1,1"], False),
        (["t ... e ... s"], ["t 1 e 2 s"], True),
        (["t ... e ... s"], ["t 1 2 s"], False),
        # Everything else is literal, regular expressions' signs too.
        (["a.b (c) [d]*"], ["a.b (c) [d]*"], True),
        (["a.b (c) [d]*"], ["aXb (c) [d]*"], False),
    ]

    def test_cases(self):
        for expected, actual, fits in self.CASES:
            with self.subTest(expected=expected, actual=actual):
                self.assertEqual(check_docs.matches(expected, actual), fits)


class Docs(unittest.TestCase):
    """A doc with a holding example and a stale one, checked and written anew."""

    DOC = "\n".join([
        "Text.",
        "",
        "<!-- checked: printf 'one\\ntwo 0.25 s\\nthree\\n' -->",
        "    one",
        "    two ... s",
        "",
        "<!-- checked: echo new; echo lines -->",
        "",
        "    old",
        "",
        "After.",
        "",
    ])

    def run_script(self, folder, *options):
        return subprocess.run([sys.executable, os.path.join(SCRIPTS, "check_docs.py"), "--build", folder,
                               *options, os.path.join(folder, "doc.md")],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)

    def test_check_then_write(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "doc.md")
            with open(path, "w", encoding="utf-8") as f:
                f.write(self.DOC)
            # The first block leaves "three" out: it must show every line.
            done = self.run_script(folder)
            self.assertEqual(done.returncode, 1, done.stdout)
            self.assertIn("doc.md:3: the example no longer comes out of:", done.stdout)
            self.assertIn("doc.md:7: the example no longer comes out of: echo new; echo lines", done.stdout)
            self.assertIn("check_docs: 2 examples, 2 no longer as shown", done.stdout)

            # --write replaces only the block without "...", keeping the text around it.
            done = self.run_script(folder, "--write")
            self.assertEqual(done.returncode, 1, done.stdout)
            self.assertIn("doc.md:7: written anew from: echo new; echo lines", done.stdout)
            self.assertIn("check_docs: 2 examples, 1 no longer as shown", done.stdout)
            with open(path, encoding="utf-8") as f:
                text = f.read()
            self.assertEqual(text, self.DOC.replace("    old", "    new\n    lines"))

            with open(path, "w", encoding="utf-8") as f:
                f.write(text.replace("    two ... s", "    two ... s\n    three"))
            done = self.run_script(folder)
            self.assertEqual(done.returncode, 0, done.stdout)
            self.assertIn("check_docs: 2 examples, 0 no longer as shown", done.stdout)


if __name__ == "__main__":
    unittest.main()
