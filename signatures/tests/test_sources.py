"""The table of sources: every row can be collected as it says."""
import re

from pipeline.collect import add_found, label, releases_of
from pipeline import toolchains
from pipeline.sources import AS_INPUT, BY_PRODUCT, BY_PROGRAM, EVERY_OTHER, HERE, OTHER, RELEASES, SETS, SOURCES, Source, toolchain

KINDS = {"toolchain": {BY_PROGRAM}, "debian": {EVERY_OTHER}, "installed": {EVERY_OTHER}, "npm": {*SETS, OTHER},
         "labelled": {BY_PRODUCT, "A", OTHER},
         "upx": {AS_INPUT}}


def test_every_row_has_a_module_and_a_way_into_the_sets():
    for source in SOURCES:
        assert source.sets in KINDS[source.kind], label(source)
        assert source.what, label(source)
        assert set(source.releases) <= {HERE, *RELEASES}, label(source)
        # A toolchain's row names the function of toolchains.py that gives its builds; no other row has one.
        assert (source.builder is not None) == (source.kind == "toolchain"), label(source)
        if source.builder is not None:
            assert callable(source.builder), label(source)
            assert getattr(toolchains, source.builder.__name__, None) is source.builder, label(source)


def test_npm_rows_name_one_version_each_and_no_version_is_in_both_sets():
    rows = [s for s in SOURCES if s.kind == "npm"]
    packages = [s.what[0] for s in rows]
    assert len(set(packages)) == len(packages)
    for package in packages:
        assert re.fullmatch(r"(@[a-z0-9-]+/)?[a-z0-9.-]+@\d+\.\d+\.\d+", package), package
    # set A's rows first: a file both hold counts in set A.
    sets = [s.sets for s in rows]
    assert sets == sorted(sets)


def test_this_release_builds_first_then_the_others_in_order():
    rows = (toolchain("go", toolchains.go, "go", releases=(HERE, "trixie")), Source("upx", "upx", ("u",), ("sid",)),
            toolchain("mingw", toolchains.mingw, "m", releases=("bullseye", "trixie")))
    assert releases_of(rows) == [HERE, "trixie", "bullseye"]
    assert releases_of(SOURCES) == [HERE, *RELEASES]


def test_a_row_kept_out_of_upx_adds_its_files_to_the_samples_only():
    samples = {("mingw", "64-bit", "DLL", "A"): ["first"]}
    packable = {("mingw", "64-bit", "DLL", "A"): ["first"]}
    add_found({("mingw", "64-bit", "DLL", "A"): ["kept out"], ("mingw", "32-bit", "DLL", "A"): ["new key"]}, False,
              samples, packable)
    add_found({("mingw", "64-bit", "DLL", "A"): ["packed"]}, True, samples, packable)
    # In the order of the rows, whichever way each row goes.
    assert samples == {("mingw", "64-bit", "DLL", "A"): ["first", "kept out", "packed"],
                       ("mingw", "32-bit", "DLL", "A"): ["new key"]}
    assert packable == {("mingw", "64-bit", "DLL", "A"): ["first", "packed"]}


def test_only_rows_before_the_upx_rows_or_kept_out_of_them_add_to_set_a_and_b():
    # A row after the UPX rows would reach the sets without UPX ever seeing it, whatever it says: rows that
    # must not be packed say so instead, so that the order of SOURCES keeps its one meaning.
    first_upx = min(n for n, s in enumerate(SOURCES) if s.kind == "upx")
    assert all(s.kind == "upx" for s in SOURCES[first_upx:])
    assert all(s.kind != "upx" or s.packed for s in SOURCES)
