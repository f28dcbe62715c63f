"""The sample cache: downloads, chroots and built samples, outside the
clone, so that another run, another clone or CI on the same machine finds
them made.

It lies in $VEXA_CACHE, else in ${XDG_CACHE_HOME:-$HOME/.cache}/vexa. Each
entry is a folder named by a key: the hash of everything the entry is made
from (a source text, the versions of the toolchain's packages and the
options; a package's name, version and architecture; ...). An entry is
made under a temporary name and renamed into place whole, so an
interrupted run leaves at most a temporary folder that no run trusts (and
the next one removes). A build that fails leaves an entry with a FAILED
mark, so that a toolchain that cannot build a sample is not asked again
for the same key. `capstone/` belongs to the cross build of Capstone and
is left alone.
"""
import hashlib
import json
import os
import pathlib
import shutil
import tempfile
import time
from typing import Callable, Mapping, Optional

FAILED = "FAILED"


def root(environ: Mapping[str, str] = os.environ) -> pathlib.Path:
    if environ.get("VEXA_CACHE"):
        return pathlib.Path(environ["VEXA_CACHE"])
    base = environ.get("XDG_CACHE_HOME") or os.path.join(environ.get("HOME", "/"), ".cache")
    return pathlib.Path(base) / "vexa"


def key(*parts: object) -> str:
    """A key for what an entry is made from: the same parts give the same
    key, any change in any part (or in their order) another."""
    text = json.dumps(parts, sort_keys=True, ensure_ascii=True, default=str)
    return hashlib.sha256(text.encode()).hexdigest()[:24]


def file_key(path: pathlib.Path) -> str:
    """The key of a file's contents."""
    digest = hashlib.sha256()
    with open(path, "rb") as stream:
        for block in iter(lambda: stream.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest()[:24]


def publish(made: pathlib.Path, final: pathlib.Path) -> pathlib.Path:
    """Renames a finished folder into place; where another run got there
    first, its entry stands and this one goes."""
    final.parent.mkdir(parents=True, exist_ok=True)
    try:
        os.rename(made, final)
    except OSError:
        shutil.rmtree(made, ignore_errors=True)
        if not final.exists():
            raise
    return final


class Cache:
    """The cache in the folder `root`: its entries, their temporary
    folders, and the paths of what lies outside the entries (apt's private
    states, the downloaded package files)."""

    def __init__(self, root: pathlib.Path) -> None:
        self.root = root

    def path(self, *parts: str) -> pathlib.Path:
        return self.root.joinpath(*parts)

    def scratch(self, within: Optional[pathlib.Path] = None) -> pathlib.Path:
        """A new temporary folder, on the cache's file system (under `within`
        where given, a chroot's own folder), from which an entry is renamed."""
        parent = within if within is not None else self.root / "tmp"
        parent.mkdir(parents=True, exist_ok=True)
        return pathlib.Path(tempfile.mkdtemp(prefix="partial-", dir=parent))

    def entry(self, kind: str, name: str, make: Callable[[pathlib.Path], bool],
              within: Optional[pathlib.Path] = None) -> Optional[pathlib.Path]:
        """The folder of entry `kind/name`, made by `make(folder)` into a
        temporary folder first when it is not there; None when `make` fails
        (the failure is kept: see FAILED; `make` may write its reason into
        that file)."""
        final = self.root / kind / name
        if not final.exists():
            made = self.scratch(within)
            try:
                ok = make(made)
            except BaseException:
                shutil.rmtree(made, ignore_errors=True)
                raise
            if not ok:
                # Only the mark stays, with what `make` wrote in it (the reason).
                for child in list(made.iterdir()):
                    if child.is_dir() and not child.is_symlink():
                        shutil.rmtree(child, ignore_errors=True)
                    elif child.name != FAILED:
                        child.unlink()
                (made / FAILED).touch()
            publish(made, final)
        return None if (final / FAILED).exists() else final

    def download(self, kind: str, name: str, fetch: Callable[[pathlib.Path], bool]) -> Optional[pathlib.Path]:
        """Like `entry`, for what comes over the network: a failure is not
        kept, so the next run tries again."""
        final = self.root / kind / name
        if final.exists():
            return final
        made = self.scratch()
        try:
            if not fetch(made):
                shutil.rmtree(made, ignore_errors=True)
                return None
        except BaseException:
            shutil.rmtree(made, ignore_errors=True)
            raise
        return publish(made, final)

    def sweep(self, age: float = 86400.0) -> None:
        """Removes the temporary folders that interrupted runs left, those
        older than `age` seconds (a younger one may be another run's)."""
        now = time.time()
        for folder in (self.root / "tmp").glob("partial-*"):
            try:
                if now - folder.stat().st_mtime > age:
                    shutil.rmtree(folder, ignore_errors=True)
            except OSError:
                pass


def write_atomically(path: pathlib.Path, text: str) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    part = path.with_name(path.name + ".partial-%d" % os.getpid())
    part.write_text(text)
    os.replace(part, path)
