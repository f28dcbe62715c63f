"""Grouping samples under names, and the scorer's verdicts on the names
files get."""
import pathlib

import pytest

from pipeline.groups import UNKNOWN, Group, accepted, groups_of, is_name_of, verdict
from pipeline.label import FAMILIES as LABEL_FAMILIES
from pipeline.npm import labelled_key
from pipeline.sources import LINES, SOURCES, Lines

P = pathlib.Path


def test_groups_take_each_set_of_their_keys_sorted():
    samples = {("x", "1", "A"): [P("/b"), P("/a")], ("x", "1", "B"): [P("/d")],
               ("y", "1", "A"): [P("/0")], ("y", "1", "B"): [P("/c"), P("/e")]}
    rows = (Lines("X", "fam", (("x", "1"), ("y", "1")), "from x and y", min_fixed=3, end_at_jump=True),
            Lines("Z", "fam", (("z", "1"),), "nothing"))
    [grp] = groups_of(samples, rows, lambda p: None)
    assert grp.derive == (P("/0"), P("/a"), P("/b"))
    assert grp.held == (P("/c"), P("/d"), P("/e"))
    assert (grp.name, grp.joint, grp.family, grp.min_fixed, grp.end_at_jump, grp.past_code) == \
        ("X", "X", "fam", 3, True, False)


def test_a_machine_keeps_its_own_files_and_measure_only_derives_nothing():
    samples = {("m", "A"): [P("/a32"), P("/a64")], ("m", "B"): [P("/b32"), P("/b64")],
               ("m", "other"): [P("/o64"), P("/o32")]}
    rows = (Lines("32", "fam", (("m",),), "o", machine="14C"),
            Lines("all", "fam", (("m",),), "o", measure_only=True, built_by="Other"))
    by_name = {g.name: g for g in groups_of(samples, rows, lambda p: "14C" if p.name.endswith("32") else "8664")}
    assert (by_name["32"].derive, by_name["32"].held) == ((P("/a32"),), (P("/b32"),))
    assert (by_name["all"].derive, by_name["all"].held) == ((), (P("/a32"), P("/a64"), P("/b32"), P("/b64")))
    # Other products are measured apart, whatever the row: never derived from.
    assert by_name["32"].other == (P("/o32"),)
    assert by_name["all"].other == (P("/o32"), P("/o64"))


def test_a_group_of_other_products_alone_is_kept():
    [grp] = groups_of({("x", "other"): [P("/o")]}, (Lines("X", "fam", (("x",),), "o"),), lambda p: None)
    assert (grp.derive, grp.held, grp.other) == ((), (), (P("/o"),))


def test_the_lines_have_distinct_names_that_a_signature_file_can_hold():
    names = [row.name for row in LINES]
    assert len(set(names)) == len(names)
    for name in names + [row.joint for row in LINES if row.joint]:
        assert "," not in name and name == name.strip() and not name.startswith("#")


def test_every_family_of_samples_the_lines_read_is_collected():
    # npm files join .NET, DLLs by kind and incrementally linked programs apart; labelled files the keys
    # their structure gives.
    collected = {s.family for s in SOURCES} | {"mono", "msvc-dll", "msvc-incremental"}
    if any(s.kind == "labelled" for s in SOURCES):
        collected |= {key[0] for family in LABEL_FAMILIES for bits in ("32-bit", "64-bit", "ARM64")
                      for kind in ("console", "GUI", "DLL")
                      for key in [labelled_key((family, bits, kind))] if key is not None}
    assert {key[0] for row in LINES for key in row.samples} <= collected


GROUP = Group("Wine built-in - 64-bit DLL", "Wine", "Wine built-in - 64-bit module", (), (), "o",
              built_by="MinGW-w64 GCC")


@pytest.mark.parametrize("name, outcome", [
    ("Wine built-in - 64-bit DLL", "right"),
    ("Wine built-in - 64-bit DLL (variant 2)", "right"),
    ("Wine built-in - 64-bit module", "right"),
    ("Wine built-in - 64-bit module (variant 3)", "right"),
    ("MinGW-w64 GCC/Clang - 64-bit DLL", "right"),  # its compiler's own start-up code
    ("MinGW-w64 GCC/Clang - 32-bit DLL", "wrong"),  # but not of the other bitness
    ("Wine built-in - 64-bit DLLs", "wrong"),  # a name that only starts the same
    ("Wine built-in - 32-bit DLL", "wrong"),
    ("Go - 64-bit program", "wrong"),
    (UNKNOWN, "unknown"),
])
def test_verdicts(name, outcome):
    assert verdict(GROUP, name) == outcome
    assert accepted(GROUP, name) == (outcome == "right")


def test_held_out_counts_the_names_its_own_set_a_gets_as_right():
    plain = Group("Go - 64-bit program", "Go", "Go - 64-bit program", (), (), "o")
    assert verdict(plain, "UPX - 64-bit program") == "wrong"
    assert verdict(plain, "UPX - 64-bit program", ["UPX - 64-bit program"]) == "right"
    # Without a compiler named, a name of the same bitness is no excuse.
    assert verdict(plain, "MinGW-w64 GCC/Clang - 64-bit DLL") == "wrong"


@pytest.mark.parametrize("name, outcome", [
    (".NET assembly", "right"),  # the stub of every assembly, with the zeros of a pure one after it
    (".NET assembly (variant 2)", "right"),
    (".NET assembly - 64-bit", "wrong"),  # the x64 stub is no x86 file's
    ("Microsoft Visual C++ run-time - 32-bit DLL", "wrong"),  # its native code's compiler starts it nowhere
    (UNKNOWN, "unknown"),
])
def test_a_mixed_mode_assembly_is_named_by_the_net_stub(name, outcome):
    samples = {("dotnet-mixed", "32-bit", "", "other"): [P("/edge.node")]}
    [grp] = [g for g in groups_of(samples, LINES, lambda p: "14C") if g.other]
    assert verdict(grp, name) == outcome


@pytest.mark.parametrize("name, base, expected", [
    ("A", "A", True), ("A (variant 2)", "A", True), ("A (variant", "A", False), ("AB", "A", False),
    ("A", "A (variant 2)", False), ("", "A", False),
])
def test_is_name_of(name, base, expected):
    assert is_name_of(name, base) == expected


@pytest.mark.parametrize("name, outcome", [
    ("Cygwin - 64-bit program", "right"),  # the start-up code of MSYS2's runtime is Cygwin's
    ("Cygwin - 64-bit DLL", "right"),
    ("Cygwin - 32-bit program", "wrong"),
    ("MinGW-w64 GCC/Clang or GNAT - 64-bit console program", "wrong"),
    (UNKNOWN, "unknown"),
])
def test_msys2_files_take_the_cygwin_lines_of_their_bitness(name, outcome):
    samples = {("msys2", "64-bit", "program", "A"): [P("/bash.exe")], ("msys2", "64-bit", "DLL", "other"): [P("/z.dll")]}
    by_name = {g.name: g for g in groups_of(samples, LINES, lambda p: "8664")}
    program, dll = by_name["MSYS2 - 64-bit program"], by_name["MSYS2 - 64-bit DLL"]
    assert (program.derive, program.held, dll.other) == ((), (P("/bash.exe"),), (P("/z.dll"),))
    assert verdict(program, name) == outcome
