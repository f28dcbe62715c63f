"""Built samples in the cache: a build is a few files written and a few
commands run in a fresh folder, here or in a chroot of another release;
its key is the versions of the toolchain's Debian packages, the files and
the commands (with `aliases` standing for paths that vary from one cache
to another)."""
import concurrent.futures
import os
import pathlib
import posixpath
import shutil
from dataclasses import dataclass
from typing import Dict, List, Optional, Sequence, Tuple

from . import cache
from .cache import Cache
from .common import Progress, cores, run

Key = Tuple[str, ...]


@dataclass(frozen=True)
class Place:
    """Where samples are built: this system (root None), or a chroot of
    another Debian release in `root`, for the compilers of that release."""
    release: str
    root: Optional[pathlib.Path] = None


@dataclass(frozen=True)
class Build:
    key: Key  # the samples' key, with the set last
    name: str  # the sample, in the build's folder
    steps: Tuple[Tuple[str, ...], ...]
    files: Tuple[Tuple[str, str], ...] = ()  # (name, text), written first
    env: Tuple[Tuple[str, str], ...] = ()  # settings that shape the sample
    packages: Tuple[str, ...] = ()  # patterns of the toolchain's Debian packages
    aliases: Tuple[Tuple[str, str], ...] = ()  # (path, what it stands for in the key)
    scratch_env: Tuple[Tuple[str, str], ...] = ()  # settings that do not (caches of the tools)


def has(place: Place, program: str) -> bool:
    if place.root is None:
        return shutil.which(program) is not None
    return os.path.lexists(place.root / "usr" / "bin" / program)


def identity(build: Build, versions: str) -> str:
    """The cache key of a build."""
    def keyed(text: str) -> str:
        for path, alias in build.aliases:
            text = text.replace(path, alias)
        return text

    return cache.key("sample", versions, build.name, build.files, [[keyed(a) for a in step] for step in build.steps],
                     [(k, keyed(v)) for k, v in build.env])


class Versions:
    """The versions of the packages that match some patterns, in a place:
    asked of dpkg once per place and patterns."""

    def __init__(self) -> None:
        self.known: Dict[Tuple[Optional[pathlib.Path], Tuple[str, ...]], str] = {}

    def of(self, place: Place, patterns: Tuple[str, ...]) -> str:
        found = self.known.get((place.root, patterns))
        if found is None:
            admin = ["--admindir=%s" % (place.root / "var" / "lib" / "dpkg")] if place.root is not None else []
            listed: List[str] = []
            if patterns:
                result = run(["dpkg-query", *admin, "-W", "-f", "${Package}=${Version}\\n", *patterns])
                listed = sorted(set(result.stdout.decode().split()))
            found = "%s: %s" % (place.release, " ".join(listed))
            self.known[(place.root, patterns)] = found
        return found


def command_in(place: Place, command: Sequence[str], cwd: pathlib.Path, env: Dict[str, str]) -> List[str]:
    """A command to run in `cwd` with `env` added, here or in the place's
    chroot, where paths under the chroot are given as its own."""
    if place.root is None:
        return list(command)
    prefix = str(place.root)

    def inner(arg: str) -> str:
        return arg.replace(prefix, "", 1) or "/" if prefix in arg else arg

    settings = ["%s=%s" % (k, inner(v)) for k, v in env.items()]
    return ["chroot", prefix, "env", "-i", "PATH=/usr/bin:/bin", "HOME=/tmp", *settings, "sh", "-c",
            'cd "$1" && shift && exec "$@"', "sh", inner(str(cwd)), *command]


def make(store: Cache, place: Place, build: Build, versions: Versions) -> Optional[pathlib.Path]:
    """The sample of a build, from the cache or made now; None when the
    toolchain cannot make it."""
    def attempt(folder: pathlib.Path) -> bool:
        for name, text in build.files:
            (folder / name).write_text(text)
        env = dict(build.env + build.scratch_env)
        for step in build.steps:
            command = command_in(place, step, folder, env)
            if place.root is None:
                result = run(command, cwd=folder, env=dict(os.environ, **env))
            else:
                result = run(command)
            if result.returncode != 0:
                (folder / cache.FAILED).write_text("%s\n%s" % (" ".join(step), result.stderr.decode(errors="replace")))
                return False
        return (folder / build.name).exists()

    within = place.root / "build" / "tmp" if place.root is not None else None
    made = store.entry("samples", identity(build, versions.of(place, build.packages)), attempt, within)
    return made / build.name if made is not None else None


def make_all(store: Cache, place: Place, builds: Sequence[Build], versions: Versions,
             progress: Progress, samples: Dict[Key, List[pathlib.Path]]) -> None:
    """Makes the builds, as many at a time as there are cores, and adds
    the samples made to `samples` in the order of `builds`."""
    def one(build: Build) -> Optional[pathlib.Path]:
        return make(store, place, build, versions)

    with concurrent.futures.ThreadPoolExecutor(cores()) as pool:
        for build, made in zip(builds, pool.map(one, builds)):
            if made is not None:
                samples.setdefault(build.key, []).append(made)
                progress.count(progress.samples + 1)


def go_root(place: Place) -> Optional[str]:
    """Where Go lies in a chroot, which has no /proc for go to find itself by."""
    if place.root is None:
        return None
    go = posixpath.normpath(posixpath.join("/usr/bin", os.readlink(place.root / "usr" / "bin" / "go")))
    return str(place.root) + posixpath.dirname(posixpath.dirname(go))
