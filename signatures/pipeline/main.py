"""The steps of a run: collect the samples, group them, then derive the
signature file, score it, or measure vexa-sigmake alone."""
import argparse
import errno
import os
import pathlib
import subprocess
import sys
from typing import List, Optional

from . import cache
from .collect import collect
from .common import OUTPUT, ROOT, WORK, Progress
from .derive import write_signatures
from .groups import groups_of
from .pe import machine_of
from .report import Report
from .score import check, held_out
from .sources import LINES


def main(argv: Optional[List[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="signatures/regenerate")
    parser.add_argument("--install", action="store_true")
    parser.add_argument("--check", action="store_true")
    parser.add_argument("--held-out", action="store_true")
    parser.add_argument("--scan", default=str(ROOT / "build" / "ci" / "vexa-scan"))
    parser.add_argument("--sigmake", default=str(ROOT / "build" / "ci" / "vexa-sigmake"))
    parser.add_argument("--output", default=str(OUTPUT), help=argparse.SUPPRESS)
    args = parser.parse_args(argv)
    if args.install:
        subprocess.run([str(ROOT / "tools" / "install-deps"), "signatures"], check=True)
    # Absolute: vexa-scan runs in a folder of its own, beside a signature file.
    vexa_scan, sigmake = pathlib.Path(args.scan).absolute(), pathlib.Path(args.sigmake).absolute()
    needed = [vexa_scan] + ([sigmake] if args.held_out or not args.check else [])
    for program in needed:
        if not os.access(program, os.X_OK) or program.is_dir():
            print("regenerate: no program to run at %s (cmake --preset ci && cmake --build --preset ci builds it)"
                  % program, file=sys.stderr)
            return 2
    output = pathlib.Path(args.output)
    with Progress() as progress:
        samples = collect(cache.Cache(cache.root()), progress)
        groups = groups_of(samples, LINES, machine_of)
        progress.count(sum(len(g.derive) + len(g.held) for g in groups))
        ok = True
        if not args.check and not args.held_out:
            write_signatures(vexa_scan, sigmake, groups, progress, Report(WORK / "derive-report.txt"), output)
            args.check = True
        if args.check:
            text = output.read_bytes().decode()
            ok = check(vexa_scan, groups, text, Report(WORK / "check-report.txt"), progress) and ok
        if args.held_out:
            ok = held_out(vexa_scan, sigmake, groups, Report(WORK / "held-out-report.txt"), progress) and ok
        progress.start("done")
    return 0 if ok else 1


def run(argv: Optional[List[str]] = None) -> int:
    """`main`, with the failures of its system said in one line: a reader
    that stopped early (`| head`) ends the run quietly; a full or failing
    device, and a limit on open files or processes that the run's helpers
    meet, are named. Either way the run has not said its verdict, so the
    status is 1."""
    try:
        status = main(argv)
        sys.stdout.flush()
        return status
    except BrokenPipeError:
        # Python would flush standard output once more at exit and complain.
        os.dup2(os.open(os.devnull, os.O_WRONLY), sys.stdout.fileno())
        return 1
    except OSError as error:
        if error.errno not in (errno.ENOSPC, errno.EDQUOT, errno.EIO, errno.EMFILE, errno.ENFILE, errno.EAGAIN):
            raise
        print("regenerate: %s%s" % (error.strerror, ": %s" % error.filename if error.filename else ""),
              file=sys.stderr)
        return 1
