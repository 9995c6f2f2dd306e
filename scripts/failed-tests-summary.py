#!/usr/bin/env python3
"""Prints, after a test run, why each failed test failed: the lines of its
output that say so (GoogleTest's failures and the exceptions and messages
they carry), a few per test. CTest prints each failed test's whole output as
it ends, long before its closing summary; whoever reads only the end of a
long run (a CI log's tail) sees the names there and the reasons here.

Usage: failed-tests-summary.py BUILD_DIR"""

import re
import sys
from pathlib import Path

MAX_LINES_PER_TEST = 12
MAX_LINE_LENGTH = 400

# A line that says why: a failed assertion's place and what it compared, an
# exception's text, a timeout.
REASON = re.compile(r"Failure|[Ee]xpected|Which is|Value of|Actual|exception|what\(\)|threw|"
                    r"[Tt]imeout|[Tt]imed out|error:|Error:|no popup|did not|was not|still|cannot|\[  FAILED  \]")


def failed_names(temporary: Path):
    failed = temporary / "LastTestsFailed.log"
    if not failed.is_file():
        return []
    names = []
    for line in failed.read_text(errors="replace").splitlines():
        number, _, name = line.partition(":")
        if name:
            names.append(name.strip())
    return names


def outputs(temporary: Path):
    """Each test's output in LastTest.log, by name."""
    log = temporary / "LastTest.log"
    if not log.is_file():
        return {}
    text = log.read_text(errors="replace")
    found = {}
    for block in re.finditer(r'^\d+/\d+ Test: (.+?)\n.*?^Output:\n-+\n(.*?)^<end of output>', text, re.M | re.S):
        found[block.group(1).strip()] = block.group(2)
    return found


def main() -> int:
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    temporary = Path(sys.argv[1]) / "Testing" / "Temporary"
    names = failed_names(temporary)
    if not names:
        return 0
    texts = outputs(temporary)
    print("\nWhy the failed tests failed (the lines that say so; each test's whole output is above):")
    for name in names:
        print(f"--- {name}")
        lines = [l for l in texts.get(name, "").splitlines() if REASON.search(l)]
        if not lines:
            print("    (no line of its output names the reason; see its output above)")
        for line in lines[:MAX_LINES_PER_TEST]:
            print("    " + line[:MAX_LINE_LENGTH])
        if len(lines) > MAX_LINES_PER_TEST:
            print(f"    ... {len(lines) - MAX_LINES_PER_TEST} more")
    return 0


if __name__ == "__main__":
    sys.exit(main())
