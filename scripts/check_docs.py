#!/usr/bin/python3
"""Checks that the examples of program output in the docs still come out of
the programs.

    scripts/check_docs.py [--build DIR] [--write] [FILE.md ...]

An example is an indented code block right after a line

    <!-- checked: COMMAND -->

COMMAND runs under bash in the build folder (default build/, where the
programs are and ../tarvok/settings.json is the shipped tracker file), with
Qt's offscreen platform; the block must be what it prints on standard output
(add 2>&1 to the command for standard error). In the block, a line "..."
stands for any number of lines, and "..." within a line for any text in
that line (a line ending in "..." is any line that begins with what comes
before it; "1,18.48,...,1,1" leaves out a figure that differs from run to
run, such as a time). The same command runs once however many examples
show it.

Without FILE, README.md and every docs/*.md are read. Prints each example
that no longer matches with its file and line, and the output that came
instead; exits 1 when there is one, 0 when every example holds. With
--write, an example that does not match is replaced by the output (only
examples without "..."; the others are named for a hand edit).
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

MARK = re.compile(r"^<!-- checked: (.*) -->\s*$")
INDENT = "    "


class Example:
    def __init__(self, path, line, command, start, lines):
        self.path = path
        self.line = line  # of the mark, 1-based
        self.command = command
        self.start = start  # index of the block's first line in the file
        self.lines = lines  # the block, without its indentation


def examples_in(path):
    with open(path, encoding="utf-8") as f:
        text = f.read().split("\n")
    found = []
    for i, row in enumerate(text):
        m = MARK.match(row)
        if not m:
            continue
        j = i + 1
        while j < len(text) and text[j].strip() == "":
            j += 1
        start = j
        block = []
        while j < len(text) and (text[j].startswith(INDENT) or text[j].strip() == ""):
            block.append(text[j][len(INDENT):] if text[j].startswith(INDENT) else "")
            j += 1
        while block and block[-1] == "":
            block.pop()
        if not block:
            raise SystemExit(f"{path}:{i + 1}: a checked example needs an indented block after its mark")
        found.append(Example(path, i + 1, m.group(1), start, block))
    return found


def line_fits(pattern, line):
    """Whether `line` is `pattern`, each "..." in it standing for any text."""
    if "..." not in pattern:
        return pattern == line
    return re.fullmatch(".*".join(re.escape(part) for part in pattern.split("...")), line) is not None


def matches(expected, actual):
    """Whether the lines of `actual` fit the pattern lines of `expected`."""
    memo = {}

    def fit(e, a):
        key = (e, a)
        if key in memo:
            return memo[key]
        if e == len(expected):
            result = a == len(actual)
        elif expected[e] == "...":
            result = any(fit(e + 1, k) for k in range(a, len(actual) + 1))
        elif a == len(actual):
            result = False
        else:
            result = line_fits(expected[e], actual[a]) and fit(e + 1, a + 1)
        memo[key] = result
        return result

    return fit(0, 0)


def main(argv):
    parser = argparse.ArgumentParser(description="Checks the examples of program output in the docs.")
    parser.add_argument("--build", default=None, help="the build folder (default: build/ of the checkout)")
    parser.add_argument("--write", action="store_true", help="replace examples that no longer match")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args(argv)
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.path.abspath(args.build or os.path.join(root, "build"))
    files = args.files or [os.path.join(root, "README.md")] + sorted(glob.glob(os.path.join(root, "docs", "*.md")))

    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen", LC_ALL="C.UTF-8")
    with tempfile.TemporaryDirectory(prefix="check-docs-") as scratch:
        return check(files, root, run_folder(build, root, scratch), environment, args.write)


def run_folder(build, root, scratch):
    """The folder the examples run in: the build folder itself when it sits
    in the checkout; otherwise a scratch copy of the checkout's layout, with
    links to the checkout's folders beside a folder of links to the build's
    files, so that ../tarvok/settings.json means the same in every build."""
    if os.path.dirname(build) == root:
        return build
    for name in os.listdir(root):
        os.symlink(os.path.join(root, name), os.path.join(scratch, name))
    run = os.path.join(scratch, "build-" + os.path.basename(build))
    os.mkdir(run)
    for name in os.listdir(build):
        os.symlink(os.path.join(build, name), os.path.join(run, name))
    return run


def check(files, root, folder, environment, write):
    outputs = {}
    failed = 0
    checked = 0
    for path in files:
        with open(path, encoding="utf-8") as f:
            rewritten = f.read().split("\n")
        changed = False
        # From the last example up, so that a block written anew moves none
        # of the blocks still to come.
        for example in reversed(examples_in(path)):
            checked += 1
            if example.command not in outputs:
                done = subprocess.run(["bash", "-c", example.command], cwd=folder, env=environment,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
                # Markdown keeps no blanks at the end of a line.
                outputs[example.command] = [line.rstrip() for line in done.stdout.rstrip("\n").split("\n")]
            actual = outputs[example.command]
            if matches(example.lines, actual):
                continue
            where = os.path.relpath(path, root)
            if write and not any("..." in line for line in example.lines):
                end = example.start
                while end < len(rewritten) and (rewritten[end].startswith(INDENT) or rewritten[end].strip() == ""):
                    end += 1
                while end > example.start and rewritten[end - 1].strip() == "":
                    end -= 1
                rewritten[example.start:end] = [INDENT + line if line else "" for line in actual]
                changed = True
                print(f"{where}:{example.line}: written anew from: {example.command}")
                continue
            failed += 1
            print(f"{where}:{example.line}: the example no longer comes out of: {example.command}")
            print("  it shows:")
            for line in example.lines:
                print("    " + line)
            print("  the program printed:")
            for line in actual:
                print("    " + line)
        if changed:
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(rewritten))
    print(f"check_docs: {checked} examples, {failed} no longer as shown")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
