"""The groups: the samples of each row of LINES, as set A to derive from
and set B to measure, and which names count as right for them."""
import pathlib
from dataclasses import dataclass
from typing import Callable, List, Mapping, Optional, Sequence, Tuple

from .naming import UNKNOWN
from .sources import OTHER, Lines

Samples = Mapping[Tuple[str, ...], Sequence[pathlib.Path]]


@dataclass(frozen=True)
class Group:
    name: str
    family: str
    joint: str
    derive: Tuple[pathlib.Path, ...]
    held: Tuple[pathlib.Path, ...]
    origin: str
    min_fixed: int = 8
    built_by: Optional[str] = None
    past_code: bool = False
    end_at_jump: bool = False
    other: Tuple[pathlib.Path, ...] = ()  # files of other products, measured apart
    short_reason: str = ""  # why a line of fewer than 8 fixed bytes is short on purpose
    next_routine: bool = False
    end_at_call: bool = False


def groups_of(samples: Samples, lines: Sequence[Lines],
              machine_of: Callable[[pathlib.Path], Optional[str]]) -> List[Group]:
    """A group per row of `lines` that has samples at all; the files of a
    row's sample keys, each set in key order, sorted by path."""
    found = []
    for row in lines:
        a, b, other = ([f for k in row.samples for f in samples.get(k + (part,), [])
                        if row.machine is None or machine_of(f) == row.machine] for part in ("A", "B", OTHER))
        if row.measure_only:
            a, b = [], a + b
        if a or b or other:
            found.append(Group(row.name, row.family, row.joint or row.name, tuple(sorted(a, key=str)),
                               tuple(sorted(b, key=str)), row.origin, row.min_fixed, row.built_by, row.past_code,
                               row.end_at_jump, tuple(sorted(other, key=str)), row.short_reason,
                               next_routine=row.next_routine, end_at_call=row.end_at_call))
    return found


def is_name_of(name: str, base: str) -> bool:
    """Whether `name` is `base` or one of its variants."""
    return name == base or name.startswith(base + " (variant ")


def bits_of(name: str) -> Optional[str]:
    return next((b for b in ("32-bit", "64-bit") if b in name), None)


def accepted(grp: Group, name: str) -> bool:
    """Whether `name` is right for a file of the group: its own name, its
    joint one, or (for files that another family's compiler built) that
    compiler's name of the same bitness."""
    if is_name_of(name, grp.name) or is_name_of(name, grp.joint):
        return True
    bits = bits_of(grp.name)
    return bool(grp.built_by and name.startswith(grp.built_by) and bits and bits in name)


def verdict(grp: Group, name: str, own: Sequence[str] = ()) -> str:
    """"right", "unknown" or "wrong" for the name a file of the group got;
    `own` adds names that count as right (those that the lines give to the
    group's own set A, when vexa-sigmake is measured alone)."""
    if name in own or accepted(grp, name):
        return "right"
    return "unknown" if name == UNKNOWN else "wrong"
