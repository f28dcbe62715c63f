"""What every step shares: where the clone is, how commands run, and the
progress lines of a long run."""
import os
import pathlib
import subprocess
import sys
import threading
import time
from typing import IO, Optional, Sequence

ROOT = pathlib.Path(__file__).resolve().parent.parent.parent
# Reports and the negative set: output of this clone, not samples.
WORK = ROOT / "build" / "signatures"
OUTPUT = ROOT / "signatures" / "VEXA.SIG"


def run(command: Sequence[str], **kwargs) -> subprocess.CompletedProcess:
    """Runs a command with its output captured: a tool's chatter is no
    part of this script's output."""
    return subprocess.run(list(command), check=False, stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kwargs)


def cores() -> int:
    """The cores this process may run on (fewer under taskset)."""
    try:
        return max(1, len(os.sched_getaffinity(0)))
    except AttributeError:
        return os.cpu_count() or 1


class Progress:
    """Progress lines on stderr: one when a phase starts, and one at least
    every `interval` seconds while nothing else is said, with the source or
    group being worked on and the number of samples so far, so that a long
    phase never goes quiet."""

    def __init__(self, stream: IO[str] = sys.stderr, interval: float = 20.0) -> None:
        self.stream = stream
        self.interval = interval
        self.phase = ""
        self.what = ""
        self.samples = 0
        self.started = time.monotonic()
        self.said = self.started
        self.lock = threading.Lock()
        self.stop = threading.Event()
        self.ticker: Optional[threading.Thread] = None

    def __enter__(self) -> "Progress":
        self.ticker = threading.Thread(target=self._tick, daemon=True)
        self.ticker.start()
        return self

    def __exit__(self, *exc: object) -> None:
        self.stop.set()
        if self.ticker is not None:
            self.ticker.join()

    def say(self, text: str) -> None:
        with self.lock:
            print("regenerate: %s" % text, file=self.stream, flush=True)
            self.said = time.monotonic()

    def start(self, phase: str) -> None:
        self.phase, self.what = phase, ""
        self.say("%s (%s)" % (phase, self.elapsed()))

    def at(self, what: str) -> None:
        """Names the source or group being worked on, for the next line the
        ticker says: a run that finds everything made stays short."""
        self.what = what

    def count(self, samples: int) -> None:
        self.samples = samples

    def elapsed(self) -> str:
        seconds = int(time.monotonic() - self.started)
        return "%d:%02d" % (seconds // 60, seconds % 60)

    def _tick(self) -> None:
        while not self.stop.wait(1.0):
            if time.monotonic() - self.said >= self.interval:
                self.say("%s: %s, %d samples so far (%s)" % (self.phase, self.what or "working", self.samples,
                                                             self.elapsed()))
