"""The benchmark's parts, one module for each kind of figure; bench/bench.py runs them.
Importing the package puts the end-to-end tests' harness on the path."""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "tests" / "e2e"))
