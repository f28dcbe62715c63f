"""Collecting: every row of SOURCES through the module of its kind, into
one mapping from a samples' key (family, then what sets its start-up code
apart, then the set) to the files, in the order of the rows."""
import pathlib
import shutil
import sys
from typing import Dict, List, Set, Tuple

from . import chroot, debian, installed, npm, upx
from .build import Build, Place, Versions, make_all
from .cache import Cache
from .common import Progress
from .pe import bits_of
from .sources import HERE, SOURCES, Source

Samples = Dict[Tuple[str, ...], List[pathlib.Path]]


def releases_of(sources: Tuple[Source, ...]) -> List[str]:
    """This release first, then the others the toolchain rows name, in
    order."""
    found = [HERE]
    for source in sources:
        for release in source.releases:
            if source.kind == "toolchain" and release not in found:
                found.append(release)
    return found


def label(source: Source) -> str:
    return "%s %s%s" % (source.kind, " ".join(source.what), " (%s)" % source.arch if source.arch else "")


def add_found(found: Samples, packed: bool, samples: Samples, packable: Samples) -> None:
    """A row's files joined to the samples after those of the rows before,
    and to what UPX packs unless the row keeps them out of it."""
    for key, files in found.items():
        samples.setdefault(key, []).extend(files)
        if packed:
            packable.setdefault(key, []).extend(files)


def collect(store: Cache, progress: Progress, sources: Tuple[Source, ...] = SOURCES) -> Samples:
    samples: Samples = {}
    # What the UPX rows pack: the files of the rows before them that may be packed.
    packable: Samples = {}
    versions = Versions()
    here = Place(HERE)
    store.sweep()
    progress.start("collecting samples")
    progress.say("the sample cache is %s (VEXA_CACHE)" % store.root)

    def built(source: Source, place: Place, builds: List[Build]) -> None:
        found: Samples = {}
        make_all(store, place, builds, versions, progress, found)
        add_found(found, source.packed, samples, packable)

    # The toolchains of this release, then those of each other release in its chroot.
    for release in releases_of(sources):
        place = here if release == HERE else None
        rows = [s for s in sources if s.kind == "toolchain" and release in s.releases]
        for source in rows:
            if place is None:
                place = chroot.release_chroot(store, release, progress)
                if place is None:
                    break
            progress.at("%s, %s" % (" ".join(source.what), "this release" if release == HERE else release))
            built(source, place, source.builder(source, place, store))
    seen: Set[bytes] = set()
    products: Dict[Tuple[Tuple[str, ...], str], str] = {}
    # The products of rows that put their files into set A are set A's, whatever row brings another release.
    sides: Dict[Tuple[Tuple[str, ...], str], str] = {}
    for source in sources:
        if source.kind == "labelled":
            npm.claim_labelled(store, source, sides)
    if shutil.which("npm") is None:
        print("npm not found: no npm samples", file=sys.stderr)
    for source in sources:
        if source.kind == "toolchain":
            continue
        progress.at(label(source))
        found: Samples = {}
        if source.kind == "debian":
            built(source, here, debian.efi(store, source, found, progress))
        elif source.kind == "installed":
            installed.collect(store, source, found, bits_of)
        elif source.kind == "npm":
            npm.collect(store, source, found, seen)
        elif source.kind == "labelled":
            npm.collect_labelled(store, source, found, seen, products, sides)
        elif source.kind == "upx":
            got = debian.unpacked(store, source.releases[0], source.what)
            if got is not None:
                built(source, here, upx.builds(source, got[0], got[1], packable))
        else:
            raise ValueError("no module collects sources of kind %r" % source.kind)
        add_found(found, source.packed, samples, packable)
        progress.count(sum(len(v) for v in samples.values()))
    return samples
