"""Derivation: vexa-sigmake's lines for each group's set A, and the
default signature file made of them."""
import pathlib
import sys
import tempfile
from typing import Dict, List, NamedTuple, Sequence, Set, Tuple

from .common import OUTPUT, Progress, run
from .groups import Group, accepted
from .report import Report
from .naming import names
from .sources import NOT_COVERED

HEADER = ("#Vexa default signatures, made by signatures/regenerate with vexa-sigmake",
          "#Each line: a name, a comma, the bytes at the entry point; ?? for operands that depend on the",
          "#layout and for bytes that differ between the samples")


class Line(NamedTuple):
    """A line of a signature file: its name and its tokens."""
    name: str
    tokens: str


Derived = List[Tuple[Group, List[Line]]]  # each group's lines, in the order of the groups


def options_of(grp: Group) -> List[str]:
    """vexa-sigmake's options for a group."""
    return (["--min-fixed", str(grp.min_fixed)] + (["--past-code"] if grp.past_code else [])
            + (["--end-at-jump"] if grp.end_at_jump else []) + (["--next-routine"] if grp.next_routine else [])
            + (["--end-at-call"] if grp.end_at_call else []))


def parse_lines(text: str) -> List[Line]:
    """vexa-sigmake's output, line by line."""
    lines = []
    for line in text.split("\r\n"):
        if line:
            name, _, tokens = line.partition(", ")
            lines.append(Line(name, tokens))
    return lines


def members_of(text: str) -> Set[str]:
    """The samples that vexa-sigmake's --members file puts in a line (each
    line of it: the line's name, a tab, a sample)."""
    return {line.partition("\t")[2] for line in text.splitlines() if "\t" in line}


def derive(sigmake: pathlib.Path, grp: Group, files: Sequence[pathlib.Path], report: Report) -> List[Line]:
    """The lines vexa-sigmake derives; the samples
    that no line holds (left out, or in a cluster too short for a line) go
    to the report."""
    with tempfile.TemporaryDirectory() as folder:
        members = pathlib.Path(folder, "members")
        result = run([str(sigmake), *options_of(grp), "--members", str(members), grp.name] + [str(f) for f in files])
        held = members_of(members.read_text(errors="replace")) if members.exists() else set()
    for path in files:
        if str(path) not in held:
            report.add("%s: %s: in no line" % (grp.name, path))
    return parse_lines(result.stdout.decode())


def file_text(lines: Sequence[str]) -> str:
    return "\r\n".join(lines) + "\r\n"


def signature_file(derived: Derived) -> str:
    """The file: the header, each group's lines under the note of where
    they come from (a line whose tokens an earlier one has is dropped),
    and what is not covered."""
    lines = list(HEADER)
    seen = set()
    for grp, made in derived:
        kept = []
        for name, tokens in made:
            if tokens in seen:
                continue
            seen.add(tokens)
            if grp.short_reason and sum(t != "??" for t in tokens.split()) < 8:
                kept.append("#check: allow few-fixed: " + grp.short_reason)
            kept.append("%s, %s" % (name, tokens))
        if kept:
            count = len(grp.derive)
            lines.append("#from %s: %d sample%s" % (grp.origin, count, "" if count == 1 else "s"))
            lines += kept
    lines += NOT_COVERED
    return file_text(lines)


def subsumes(general: str, specific: str) -> bool:
    """Whether every entry that the tokens `specific` match, `general`
    matches too: no longer, and each of its fixed bytes fixed alike."""
    wide, narrow = general.split(), specific.split()
    return len(wide) <= len(narrow) and all(w == "??" or w == n for w, n in zip(wide, narrow))


def drop_covered(derived: Derived) -> Derived:
    """A group whose files another family's compiler built drops a line
    that a line of that compiler covers: the files it matches keep their
    compiler's start-up code and are named by it, and a longer line under
    the group's name would take the compiler's own files from it."""
    kept = []
    for grp, made in derived:
        if grp.built_by:
            compiler = [line.tokens for other, lines in derived if other.family != grp.family
                        for line in lines if line.name.startswith(grp.built_by)]
            made = [line for line in made if not any(subsumes(c, line.tokens) for c in compiler)]
        kept.append((grp, made))
    return kept


def joint_names(vexa_scan: pathlib.Path, derived: Derived) -> Derived:
    """The lines, where a line's code another group of the family shares
    (on the samples the lines are made from) under the family's joint
    name. Names play no part in which line names a file, so one round of
    naming finds every line to rename."""
    body = file_text(["%s, %s" % line for _, lines in derived for line in lines])
    owners: Dict[str, Group] = {line.name: grp for grp, lines in derived for line in lines}
    renamed: Dict[str, str] = {}
    for grp, _ in derived:
        for got in names(vexa_scan, grp.derive, body):
            owner = owners.get(got)
            if owner is None or owner is grp or accepted(grp, got):
                continue
            if owner.family == grp.family and owner.joint == grp.joint:
                renamed[got] = grp.joint + got[len(owner.name):]
            else:
                print("%s: a sample of it is named %s" % (grp.name, got), file=sys.stderr)
    return [(grp, [line._replace(name=renamed.get(line.name, line.name)) for line in lines]) for grp, lines in derived]


def write_signatures(vexa_scan: pathlib.Path, sigmake: pathlib.Path, groups: Sequence[Group], progress: Progress,
                     report: Report, output: pathlib.Path = OUTPUT) -> None:
    progress.start("deriving lines with vexa-sigmake")
    derived: Derived = []
    for grp in groups:
        if grp.derive:
            progress.at(grp.name)
            derived.append((grp, derive(sigmake, grp, grp.derive, report)))
    derived = drop_covered(derived)
    progress.at("joint names")
    derived = joint_names(vexa_scan, derived)
    output.write_bytes(signature_file(derived).encode())
    print("wrote %s" % output)
    report.summary("derived: %d samples of set A that no line of vexa-sigmake holds")
