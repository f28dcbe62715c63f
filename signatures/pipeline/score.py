"""Scoring: the signature file on the held-out samples (--check), and
vexa-sigmake alone, each group's set A naming its set B (--held-out)."""
import collections
import pathlib
import shutil
import sys
from typing import Callable, List, Sequence, Tuple

from . import realcode
from .common import ROOT, WORK, Progress, run
from .derive import derive, file_text
from .groups import UNKNOWN, Group, accepted, verdict
from .naming import names, scan
from .report import Report

Row = Tuple[object, ...]


def negative_set() -> List[pathlib.Path]:
    """Images built in the test code: no toolchain made them."""
    tool = ROOT / "build" / "ci" / "fuzz" / "make_seeds"
    folder = WORK / "negative"
    shutil.rmtree(folder, ignore_errors=True)
    if not tool.exists() or run([str(tool), "--cases", str(folder)]).returncode != 0:
        return []
    return sorted(folder.glob("*/image.exe"))


def table(rows: Sequence[Row], title: str) -> List[str]:
    width = max([len(title)] + [len(str(r[0])) for r in rows])
    lines = ["| %-*s | samples | named right | Unknow! | named wrong |" % (width, title),
             "|%s|--------:|------------:|--------:|------------:|" % ("-" * (width + 2))]
    lines += ["| %-*s | %7d | %11d | %7d | %11d |" % (width, *row) for row in rows]
    return lines


def tally(rows: "collections.OrderedDict[str, List[int]]", family: str, outcome: str) -> None:
    row = rows.setdefault(family, [0, 0, 0, 0])
    row[0] += 1
    row[{"right": 1, "unknown": 2, "wrong": 3}[outcome]] += 1


def score(vexa_scan: pathlib.Path, groups: Sequence[Group], text: str, report: Report, progress: Progress,
          measured: Callable[[Group], Sequence[pathlib.Path]] = lambda grp: grp.held) -> List[Row]:
    """Rows per family: samples, named right, Unknow!, named wrong, of the
    `measured` files of each group (set B) that have code at their entry
    point. Each file not named right goes to the report; a wrong name is
    said too."""
    families: "collections.OrderedDict[str, List[int]]" = collections.OrderedDict()
    for grp in groups:
        progress.at(grp.name)
        families.setdefault(grp.family, [0, 0, 0, 0])
        paths = measured(grp)
        for path, said in zip(paths, scan(vexa_scan, paths, text)):
            if said.code is None:
                continue
            got = said.name
            outcome = verdict(grp, got)
            tally(families, grp.family, outcome)
            if outcome == "unknown":
                report.add("%s: Unknow!, expected %s" % (path, grp.name))
            elif outcome == "wrong":
                report.add("%s: named %s, expected %s" % (path, got, grp.name))
                print("%s: named %s, expected %s" % (path, got, grp.name), file=sys.stderr)
    return [(family, *counts) for family, counts in families.items()]


def check(vexa_scan: pathlib.Path, groups: Sequence[Group], text: str, report: Report, progress: Progress) -> bool:
    """The signature file on set B and the negative set (those of its files
    that vexa reports on as images): the table, the totals; False on any
    wrong name."""
    progress.start("scoring the signature file on the held-out samples")
    rows = score(vexa_scan, [grp for grp in groups if grp.derive or grp.held], text, report, progress)
    progress.at("the negative set")
    cases = negative_set()
    said = [(p, v.name) for p, v in zip(cases, scan(vexa_scan, cases, text)) if v.image]
    negatives = [p for p, _ in said]
    wrong_negatives = [p for p, got in said if got != UNKNOWN]
    rows.append(("negative set (test images)", len(negatives), len(negatives) - len(wrong_negatives), 0,
                 len(wrong_negatives)))
    for line in table(rows, "family (held-out samples)"):
        print(line)
    totals = [sum(int(r[k]) for r in rows) for k in range(1, 5)]  # type: ignore[call-overload]
    print("identify: %d files, %d correct, %d unknown, %d wrong" % tuple(totals))
    for path in wrong_negatives:
        report.add("%s: a test image is named" % path)
        print("%s: a test image is named" % path, file=sys.stderr)
    # Other products: files of packages that no line is made from.
    others = [grp for grp in groups if grp.other]
    if others:
        progress.at("other products")
        rows = score(vexa_scan, others, text, report, progress, lambda grp: grp.other)
        for line in table(rows, "family (other products)"):
            print(line)
        other_totals = [sum(int(r[k]) for r in rows) for k in range(1, 5)]  # type: ignore[call-overload]
        print("identify (other products): %d files, %d correct, %d unknown, %d wrong" % tuple(other_totals))
        totals[3] += other_totals[3]
    progress.at("real code that is no entry")
    real = realcode.distinct_code(sorted({f for grp in groups for f in grp.derive + grp.held + grp.other}))
    counts = realcode.matched(text, real)
    print("real code: %d distinct functions that the samples export (no entry point); %d lines match some of it"
          % (len(real), len(counts)))
    for name, hits in sorted(counts.items(), key=lambda item: (-item[1], item[0])):
        print("  %s: %d" % (name, hits))
    report.summary("check: the %d held-out files the table counts as Unknow! or named wrong")
    return totals[3] == 0


def held_out(vexa_scan: pathlib.Path, sigmake: pathlib.Path, groups: Sequence[Group], report: Report,
             progress: Progress) -> bool:
    """vexa-sigmake alone: lines from each group's set A, its set B named
    with them. Right is a name that the lines give to the group's own set A
    (its own, or that of a group whose start-up code it shares, listed)."""
    progress.start("measuring vexa-sigmake on held-out samples")
    lines, seen = [], set()
    measured = [grp for grp in groups if grp.held and grp.derive]
    for grp in measured:
        progress.at("deriving " + grp.name)
        for name, tokens in derive(sigmake, grp, grp.derive, report):
            if tokens not in seen:
                seen.add(tokens)
                lines.append("%s, %s" % (name, tokens))
    text = file_text(lines)
    rows, shared, below, failed = [], [], [], False
    for grp in measured:
        progress.at("naming " + grp.name)
        own = set(names(vexa_scan, grp.derive, text)) - {UNKNOWN}
        others = sorted(n for n in own if not accepted(grp, n))
        if others:
            shared.append("%s: also %s" % (grp.name, "; ".join(others)))
        counts = {"right": 0, "unknown": 0, "wrong": 0}
        held = [(p, v.name) for p, v in zip(grp.held, scan(vexa_scan, grp.held, text)) if v.code is not None]
        for path, got in held:
            outcome = verdict(grp, got, sorted(own))
            counts[outcome] += 1
            if outcome == "unknown":
                report.add("%s: Unknow!, expected %s" % (path, grp.name))
            elif outcome == "wrong":
                report.add("%s: named %s, expected %s" % (path, got, grp.name))
                print("%s: named %s, expected %s" % (path, got, grp.name), file=sys.stderr)
        failed = failed or counts["wrong"] > 0
        if counts["right"] * 10 < 9 * len(held):
            below.append("%s: %d of %d" % (grp.name, counts["right"], len(held)))
        rows.append((grp.name, len(grp.derive), len(held), counts["right"], counts["unknown"], counts["wrong"]))
    width = max(len(r[0]) for r in rows)
    print("| %-*s | derived from | held out | named right | Unknow! | named wrong |" % (width, "group"))
    print("|%s|-------------:|---------:|------------:|--------:|------------:|" % ("-" * (width + 2)))
    for row in rows:
        print("| %-*s | %12d | %8d | %11d | %7d | %11d |" % (width, *row))
    totals = [sum(r[k] for r in rows) for k in range(2, 6)]
    print("held-out: %d files, %d correct, %d unknown, %d wrong" % tuple(totals))
    for line in shared:
        print("shared start-up code, %s" % line)
    for line in below:
        print("below 90%% named right, %s" % line)
    report.summary("held-out: the files the table counts as Unknow! or named wrong, and the samples of set A that"
                   " no line of vexa-sigmake holds (%d lines)")
    return not failed
