"""The builds that the toolchains built here make: their keys, sets and
commands."""
import pathlib

import pytest

from pipeline.build import identity
from pipeline.programs import C_SOURCES, PASCAL_SOURCES
from pipeline.sources import OTHER
from pipeline.toolchains import (clang_crt_builds, debian_version, fpc_builds, newer_crt_builds, small_crt_builds,
                                 tcc_builds)


def test_tcc_builds_each_kind_of_each_set_with_the_compiler_of_its_machine():
    builds = tcc_builds(pathlib.Path("/cache/a/tcc"), "tcc-0.9.27", ("", "-O2"))
    assert sorted({b.key for b in builds}) == sorted(
        (family, bits, kind, half) for family in ("tcc",) for bits in ("32-bit", "64-bit")
        for kind in ("console", "GUI", "DLL") for half in ("A", "B", OTHER))
    for build in builds:
        step = build.steps[0]
        compiler = "i386" if build.key[1] == "32-bit" else "x86_64"
        assert step[0] == "/cache/a/tcc/%s-win32-tcc" % compiler
        assert step[step.index("-o") + 1] == build.name
        assert build.name.endswith(".dll") == (build.key[2] == "DLL")
        assert ("-shared" in step) == (build.key[2] == "DLL")
        assert ("-Wl,-subsystem=windows" in step) == (build.key[2] == "GUI")
        # Set A builds the first sample program of its kind, set B the second, the other products the third.
        assert build.files[0][1] == C_SOURCES[build.key[2]][("A", "B", OTHER).index(build.key[3])]
    assert len({b.name for b in builds}) == len(builds)


def test_a_tcc_build_is_keyed_by_the_source_tree_not_the_cache_path():
    here = tcc_builds(pathlib.Path("/cache/a/tcc"), "tcc-0.9.27", ("",))
    there = tcc_builds(pathlib.Path("/other/cache/b/tcc"), "tcc-0.9.27", ("",))
    newer = tcc_builds(pathlib.Path("/cache/a/tcc"), "tcc-0.9.28", ("",))
    assert [identity(b, "v") for b in here] == [identity(b, "v") for b in there]
    assert not {identity(b, "v") for b in here} & {identity(b, "v") for b in newer}


def test_clang_builds_the_start_up_code_of_each_kind_then_links_it_with_lld():
    tree = pathlib.Path("/cache/sources/mingw-w64-10.0.0")
    builds = clang_crt_builds(tree, ("-O2",))
    if not builds:
        pytest.skip("no mingw-w64 GCC libraries on this system to link against")
    for build in builds:
        compile_step, link = build.steps
        start = "crtdll.c" if build.key[2] == "DLL" else "crtexe.c"
        assert str(tree / "mingw-w64-crt" / "crt" / start) in compile_step
        assert "-D_CRTBLD" in compile_step and compile_step[-1] == "crt.o"
        assert link[:4] == ("clang", compile_step[1], "-fuse-ld=lld", "-nostartfiles")
        assert "crt.o" in link and link[-1] == build.name
        assert ("-shared" in link) == (build.key[2] == "DLL") and ("-mwindows" in link) == (build.key[2] == "GUI")
        assert build.key[0] == "clang-crt" and build.key[3] in ("A", "B", OTHER)
    # The key names the source tree's name, not where the cache keeps it.
    moved = clang_crt_builds(pathlib.Path("/elsewhere/mingw-w64-10.0.0"), ("-O2",))
    assert [identity(b, "v") for b in builds] == [identity(b, "v") for b in moved]


def test_gcc_builds_the_x86_64_start_up_code_for_size_then_links_the_programs_over_it():
    tree = pathlib.Path("/cache/sources/mingw-w64-10.0.0")
    builds = small_crt_builds(tree, ("-O0", "-O2"))
    assert sorted({b.key for b in builds}) == sorted(
        ("mingw", "64-bit", kind, half) for kind in ("console", "GUI", "DLL") for half in ("A", "B", OTHER))
    for build in builds:
        compile_step, link = build.steps
        start = "crtdll.c" if build.key[2] == "DLL" else "crtexe.c"
        assert compile_step[:2] == ("x86_64-w64-mingw32-gcc", "-Os") and "-O2" not in compile_step
        assert str(tree / "mingw-w64-crt" / "crt" / start) in compile_step and compile_step[-1] == "crt.o"
        assert link[:2] == ("x86_64-w64-mingw32-gcc", "-nostartfiles") and "crt.o" in link
        assert link[-1] == build.name and build.name.endswith(".dll") == (build.key[2] == "DLL")
        assert ("-shared" in link) == (build.key[2] == "DLL") and ("-mwindows" in link) == (build.key[2] == "GUI")
        assert build.files[0][1] == C_SOURCES[build.key[2]][("A", "B", OTHER).index(build.key[3])]
    assert len({b.name for b in builds}) == len(builds)
    moved = small_crt_builds(pathlib.Path("/elsewhere/mingw-w64-10.0.0"), ("-O0", "-O2"))
    assert [identity(b, "v") for b in builds] == [identity(b, "v") for b in moved]


def test_the_newer_start_up_objects_come_first_for_each_machine_that_has_them(tmp_path):
    root = tmp_path / "root"
    names = ["mingw-w64-i686-dev_14.0.0-1_all.deb", "mingw-w64-x86-64-dev_14.0.0-1_all.deb"]
    # Only the x86-64 objects unpacked: no build for x86.
    lib = root / "usr" / "x86_64-w64-mingw32" / "lib"
    lib.mkdir(parents=True)
    (lib / "dllcrt2.o").write_bytes(b"")
    builds = newer_crt_builds(root, names, ("-O0", "-Os -s"))
    assert sorted({b.key for b in builds}) == sorted(
        ("mingw", "64-bit", kind, half) for kind in ("console", "GUI", "DLL") for half in ("A", "B"))
    for build in builds:
        (step,) = build.steps
        assert step[:5] == ("x86_64-w64-mingw32-gcc", "-B", "%s/" % lib, "-L", str(lib))
        assert step[-3:] == ("-o", build.name, build.files[0][0])
        assert build.name.endswith(".dll") == (build.key[2] == "DLL")
        assert ("-shared" in step) == (build.key[2] == "DLL") and ("-mwindows" in step) == (build.key[2] == "GUI")
        assert build.files[0][1] == C_SOURCES[build.key[2]][("A", "B").index(build.key[3])]
    assert len({b.name for b in builds}) == len(builds)
    # The key names the packages, not where the cache unpacked them; other packages are other builds.
    moved = tmp_path / "elsewhere"
    (moved / "usr" / "x86_64-w64-mingw32" / "lib").mkdir(parents=True)
    (moved / "usr" / "x86_64-w64-mingw32" / "lib" / "dllcrt2.o").write_bytes(b"")
    elsewhere = newer_crt_builds(moved, names, ("-O0", "-Os -s"))
    assert [identity(b, "v") for b in builds] == [identity(b, "v") for b in elsewhere]
    newer = newer_crt_builds(root, [n.replace("14.0.0-1", "14.0.0-2") for n in names], ("-O0", "-Os -s"))
    assert not {identity(b, "v") for b in builds} & {identity(b, "v") for b in newer}


def test_free_pascal_builds_each_kind_of_each_set_over_the_units_it_compiled():
    builds = fpc_builds(pathlib.Path("/cache/tools/k/units"), ("-O1", "-O2 -Xs"))
    assert sorted({b.key for b in builds}) == sorted(
        ("fpc", "64-bit", kind, half) for kind in ("console", "GUI", "DLL") for half in ("A", "B", OTHER))
    for build in builds:
        (step,) = build.steps
        assert step[:3] == ("ppcx64", "-Twin64", "-Fu/cache/tools/k/units")
        assert step[-2:] == ("-o" + build.name, build.files[0][0])
        assert build.name.endswith(".dll") == (build.key[2] == "DLL")
        assert build.files[0][1] == PASCAL_SOURCES[build.key[2]][("A", "B", OTHER).index(build.key[3])]
    moved = fpc_builds(pathlib.Path("/other/units"), ("-O1", "-O2 -Xs"))
    assert [identity(b, "v") for b in builds] == [identity(b, "v") for b in moved]


def test_free_pascal_for_win32_builds_with_the_i386_compiler_keyed_by_the_source_tree():
    folder = pathlib.Path("/cache/tools/k")
    builds = fpc_builds(folder / "units", ("-O1", "-O2 -Xs"), folder / "ppc386", "fpc-3.2.2+dfsg")
    assert sorted({b.key for b in builds}) == sorted(
        ("fpc", "32-bit", kind, half) for kind in ("console", "GUI", "DLL") for half in ("A", "B", OTHER))
    for build in builds:
        (step,) = build.steps
        assert step[:3] == ("/cache/tools/k/ppc386", "-Twin32", "-Fu/cache/tools/k/units")
        assert build.name.startswith("fpc-win32-") and build.name.endswith(".dll") == (build.key[2] == "DLL")
        assert build.files[0][1] == PASCAL_SOURCES[build.key[2]][("A", "B", OTHER).index(build.key[3])]
    # Where the cache keeps the compiler plays no part in the key; the source tree it is built from does,
    # and no win32 build shares a key with a win64 one.
    moved = fpc_builds(pathlib.Path("/else/u/units"), ("-O1", "-O2 -Xs"), pathlib.Path("/else/u/ppc386"),
                       "fpc-3.2.2+dfsg")
    newer = fpc_builds(folder / "units", ("-O1", "-O2 -Xs"), folder / "ppc386", "fpc-3.2.4+dfsg")
    win64 = fpc_builds(folder / "units", ("-O1", "-O2 -Xs"))
    assert [identity(b, "v") for b in builds] == [identity(b, "v") for b in moved]
    assert not {identity(b, "v") for b in builds} & {identity(b, "v") for b in newer}
    assert not {identity(b, "v") for b in builds} & {identity(b, "v") for b in win64}


@pytest.mark.parametrize("head, version", [
    ("fpc (3.2.2+dfsg-20) unstable; urgency=medium\n", "3.2.2+dfsg-20"),
    ("fpc (1:3.0.4+dfsg-23) unstable; urgency=low\n\n  * x\n", "1:3.0.4+dfsg-23"),
    ("no version here\n", ""),
    ("", ""),
])
def test_the_version_of_a_source_tree_is_its_changelogs_first(tmp_path, head, version):
    (tmp_path / "debian").mkdir()
    (tmp_path / "debian" / "changelog").write_text(head)
    assert debian_version(tmp_path) == version


def test_a_source_tree_without_a_changelog_has_no_version(tmp_path):
    assert debian_version(tmp_path) == ""
