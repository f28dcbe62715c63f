"""A report file: the lines a run gathers for reading afterwards (each
held-out file that was not named, each sample that no line holds),
summed up in one line of the output."""
import pathlib
import sys
from typing import IO, List

from .common import ROOT


class Report:
    def __init__(self, path: pathlib.Path, stream: IO[str] = sys.stderr) -> None:
        self.path = path
        self.lines: List[str] = []
        self.stream = stream

    def add(self, line: str) -> None:
        self.lines.append(line)

    def summary(self, what: str) -> None:
        """Writes the file (empty when there is nothing to report) and says
        in one line what it holds (`what`, with the count of its lines for
        "%d") and where."""
        self.path.parent.mkdir(parents=True, exist_ok=True)
        self.path.write_text("".join(line + "\n" for line in self.lines))
        try:
            shown = self.path.relative_to(ROOT)
        except ValueError:
            shown = self.path
        text = what % len(self.lines) if "%d" in what else what
        print("%s, listed in %s" % (text, shown), file=self.stream)
        self.lines = []
