"""The builds that the toolchains built here make: their keys, sets and
commands."""
import pathlib

from pipeline.build import identity
from pipeline.programs import C_SOURCES
from pipeline.toolchains import tcc_builds


def test_tcc_builds_each_kind_of_each_set_with_the_compiler_of_its_machine():
    builds = tcc_builds(pathlib.Path("/cache/a/tcc"), "tcc-0.9.27", ("", "-O2"))
    assert sorted({b.key for b in builds}) == sorted(
        (family, bits, kind, half) for family in ("tcc",) for bits in ("32-bit", "64-bit")
        for kind in ("console", "GUI", "DLL") for half in ("A", "B"))
    for build in builds:
        step = build.steps[0]
        compiler = "i386" if build.key[1] == "32-bit" else "x86_64"
        assert step[0] == "/cache/a/tcc/%s-win32-tcc" % compiler
        assert step[step.index("-o") + 1] == build.name
        assert build.name.endswith(".dll") == (build.key[2] == "DLL")
        assert ("-shared" in step) == (build.key[2] == "DLL")
        assert ("-Wl,-subsystem=windows" in step) == (build.key[2] == "GUI")
        # Set A builds the first sample program of its kind, set B the second.
        assert build.files[0][1] == C_SOURCES[build.key[2]]["AB".index(build.key[3])]
    assert len({b.name for b in builds}) == len(builds)


def test_a_tcc_build_is_keyed_by_the_source_tree_not_the_cache_path():
    here = tcc_builds(pathlib.Path("/cache/a/tcc"), "tcc-0.9.27", ("",))
    there = tcc_builds(pathlib.Path("/other/cache/b/tcc"), "tcc-0.9.27", ("",))
    newer = tcc_builds(pathlib.Path("/cache/a/tcc"), "tcc-0.9.28", ("",))
    assert [identity(b, "v") for b in here] == [identity(b, "v") for b in there]
    assert not {identity(b, "v") for b in here} & {identity(b, "v") for b in newer}
