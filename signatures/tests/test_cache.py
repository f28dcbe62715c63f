"""The cache: where it lies, its keys, and that only whole entries count."""
import os
import pathlib
import time

import pytest

from pipeline import cache
from pipeline.build import Build, identity


@pytest.mark.parametrize("environ, expected", [
    ({"VEXA_CACHE": "/c", "XDG_CACHE_HOME": "/x", "HOME": "/h"}, "/c"),
    ({"VEXA_CACHE": "", "XDG_CACHE_HOME": "/x", "HOME": "/h"}, "/x/vexa"),
    ({"XDG_CACHE_HOME": "", "HOME": "/h"}, "/h/.cache/vexa"),
    ({"HOME": "/h"}, "/h/.cache/vexa"),
])
def test_root(environ, expected):
    assert cache.root(environ) == pathlib.Path(expected)


def test_keys_are_stable_and_change_with_every_part():
    parts = ("sample", "trixie: gcc=14", ("a.c", "int main;"), ["gcc", "-O2"])
    assert cache.key(*parts) == cache.key(*parts)
    changed = [cache.key(*parts[:n], parts[n] + ("x",) if isinstance(parts[n], tuple) else str(parts[n]) + "x",
                         *parts[n + 1:]) for n in range(len(parts))]
    reordered = cache.key(parts[1], parts[0], *parts[2:])
    assert len({cache.key(*parts), reordered, *changed}) == len(parts) + 2


def test_a_build_key_holds_what_shapes_the_sample_and_no_cache_path():
    def build(root, version="1", gocache="/x", env="amd64"):
        return identity(Build(("upx", "A"), "out.exe", (("%s/upx" % root, "-o", "out.exe", "%s/in.exe" % root),),
                              env=(("GOARCH", env),), scratch_env=(("GOCACHE", gocache),),
                              aliases=((root, "upx 4.2"),)), version)

    assert build("/one/cache") == build("/another/place") == build("/one/cache", gocache="/y")
    assert build("/one/cache") != build("/one/cache", version="2")
    assert build("/one/cache") != build("/one/cache", env="386")


def test_an_entry_is_made_once(tmp_path):
    calls = []

    def make(folder):
        calls.append(folder)
        (folder / "sample.exe").write_bytes(b"MZ")
        return True

    first = cache.Cache(tmp_path).entry("samples", "k", make)
    assert cache.Cache(tmp_path).entry("samples", "k", make) == first == tmp_path / "samples" / "k"
    assert len(calls) == 1 and (first / "sample.exe").read_bytes() == b"MZ"
    assert not list((tmp_path / "tmp").iterdir())


def test_an_interrupted_make_leaves_nothing_that_a_later_run_trusts(tmp_path):
    def interrupted(folder):
        (folder / "sample.exe").write_bytes(b"M")  # half written
        raise KeyboardInterrupt

    with pytest.raises(KeyboardInterrupt):
        cache.Cache(tmp_path).entry("samples", "k", interrupted)
    assert not (tmp_path / "samples" / "k").exists()
    assert not list((tmp_path / "tmp").iterdir())
    made = cache.Cache(tmp_path).entry("samples", "k", lambda f: (f / "sample.exe").write_bytes(b"MZ") == 2)
    assert (made / "sample.exe").read_bytes() == b"MZ"


def test_a_failed_build_is_kept_as_failed_and_a_failed_download_is_not(tmp_path):
    calls = []

    def fail(folder):
        calls.append(1)
        (folder / "half").mkdir()
        (folder / "half" / "x").write_text("")
        (folder / cache.FAILED).write_text("cc: no such option")
        return False

    assert cache.Cache(tmp_path).entry("samples", "k", fail) is None
    assert cache.Cache(tmp_path).entry("samples", "k", fail) is None
    assert len(calls) == 1
    assert os.listdir(tmp_path / "samples" / "k") == [cache.FAILED]
    assert (tmp_path / "samples" / "k" / cache.FAILED).read_text() == "cc: no such option"
    assert cache.Cache(tmp_path).download("npm", "p", fail) is None
    assert cache.Cache(tmp_path).download("npm", "p", fail) is None
    assert len(calls) == 3 and not (tmp_path / "npm" / "p").exists()


def test_sweep_removes_only_old_leftovers(tmp_path):
    store = cache.Cache(tmp_path)
    old, young = store.scratch(), store.scratch()
    os.utime(old, (time.time() - 2 * 86400,) * 2)
    store.sweep()
    assert not old.exists() and young.exists()


def test_write_atomically_replaces_whole(tmp_path):
    path = tmp_path / "a" / "list"
    cache.write_atomically(path, "one\n")
    cache.write_atomically(path, "two\n")
    assert path.read_text() == "two\n" and os.listdir(path.parent) == ["list"]
