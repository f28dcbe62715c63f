"""Splitting into set A and set B, and picking the files UPX packs."""
import pathlib

import pytest

from pipeline.sets import distinct, every_other, halves, spread, to_pack


def files(folder: pathlib.Path, contents: dict) -> list:
    made = []
    for name, data in contents.items():
        (folder / name).write_bytes(data)
        made.append(folder / name)
    return made


def test_distinct_keeps_the_first_of_each_contents_in_sorted_order(tmp_path):
    given = files(tmp_path, {"c": b"1", "a": b"2", "b": b"1", "d": b"3"})
    # Given out of order and twice: sorted, each path once, "c" a copy of "b".
    assert distinct(given[::-1] + given) == [tmp_path / "a", tmp_path / "b", tmp_path / "d"]


def test_halves_alternate_over_distinct_files(tmp_path):
    given = files(tmp_path, {"f%d" % n: bytes([n % 5]) for n in range(8)})
    a, b = halves(given)
    assert [p.name for p in a] == ["f0", "f2", "f4"]
    assert [p.name for p in b] == ["f1", "f3"]
    assert not set(a) & set(b)


@pytest.mark.parametrize("count, derived, measured", [(0, 0, 0), (1, 1, 0), (2, 1, 1), (3, 2, 1)])
def test_a_single_file_is_derived_from_never_only_measured(tmp_path, count, derived, measured):
    a, b = every_other(files(tmp_path, {"f%d" % n: bytes([n]) for n in range(count)}))
    assert (len(a), len(b)) == (derived, measured)


@pytest.mark.parametrize("size, count, picked", [
    (10, 2, [0, 5]),
    (10, 3, [0, 3, 6]),
    (10, 20, list(range(10))),  # more asked than there are: all, once each
    (3, 6, [0, 1, 2]),
    (7, 1, [0]),
    (5, 0, []),
    (0, 4, []),
    (5, -1, []),
])
def test_spread_takes_evenly_across(size, count, picked):
    assert spread(list(range(size)), count) == picked


def test_to_pack_picks_small_files_of_the_set_and_each_way_of_using_tls():
    tls = {}
    samples = {}

    def add(key, *kinds, big=False):
        paths = []
        for n, kind in enumerate(kinds):
            path = pathlib.Path("/%s/%d%s" % ("-".join(key), n, "-big" if big else ""))
            tls[path] = kind
            paths.append(path)
        samples.setdefault(key, []).extend(paths)
        return paths

    mingw = add(("mingw", "32-bit", "console", "A"), "none", "none", "callbacks", "data", "none", "data", "data",
                "callbacks", "none")
    big = add(("mingw", "32-bit", "console", "A"), "data", big=True)
    go_b = add(("go", "64-bit", "", "B"), "none")
    efi = add(("gnu-efi", "x86-64", "", "A"), "none")
    go_a = add(("go", "64-bit", "", "A"), "none", "none")
    picked = to_pack(samples, "A", ("mingw", "go"), lambda p: (8 << 20) if p.name.endswith("-big") else 100,
                     tls.__getitem__)
    # Keys in sorted order: go before mingw. Of mingw's: two "data" ones
    # first, then the four left shared between "callbacks" and "none",
    # evenly across each.
    assert picked == go_a + [mingw[3], mingw[5], mingw[2], mingw[7], mingw[0], mingw[4]]
    assert not set(picked) & set(big + go_b + efi)
