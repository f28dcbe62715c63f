"""Packages of a Debian release (of another architecture, or of another
release), downloaded through a private apt state and unpacked into the
cache: nothing is installed. A package file is kept under its own name
(name, version, architecture); the list of files a request got is kept
under the key of the request, so a later run downloads nothing; the
unpacked tree is keyed by the package files it holds."""
import glob
import pathlib
import shutil
import sys
from typing import Dict, List, Optional, Sequence, Tuple

from . import cache
from .build import Build
from .cache import Cache
from .common import Progress, run
from .debsrc import KEYRING, this_release
from .sets import halves
from .sources import Source
from .toolchains import grub_images

Samples = Dict[Tuple[str, ...], List[pathlib.Path]]


def apt_options(store: Cache, release: str, arch: str) -> List[str]:
    """apt's options for a private state of `release` (and `arch`). apt
    runs as root here and its downloads go to the cache, which its sandbox
    user may not reach: it is told to stay root, and so does not warn."""
    state = store.path("apt", "%s-%s" % (release, arch or "native"))
    for folder in (state / "lists" / "partial", state / "cache" / "archives" / "partial"):
        folder.mkdir(parents=True, exist_ok=True)
    sources = state / "sources.list"
    cache.write_atomically(sources, "deb [%ssigned-by=%s] http://deb.debian.org/debian %s main\n"
                           % ("arch=%s " % arch if arch else "", KEYRING, release))
    options = ["-o", "Dir::Etc::SourceList=%s" % sources, "-o", "Dir::Etc::SourceParts=/dev/null",
               "-o", "Dir::State::Lists=%s" % (state / "lists"), "-o", "Dir::Cache=%s" % (state / "cache"),
               "-o", "Dir::State::Status=/dev/null", "-o", "APT::Sandbox::User=root"]
    if arch:
        options += ["-o", "APT::Architecture=" + arch, "-o", "APT::Architectures=" + arch]
    return options


def manifest_path(store: Cache, release: str, packages: Sequence[str], arch: str) -> pathlib.Path:
    return store.path("apt", "requests", cache.key("debs", release, arch, tuple(packages)))


def download(store: Cache, release: str, packages: Sequence[str], arch: str) -> Optional[List[str]]:
    """The names of the package files of `packages` in the cache's debs/,
    downloaded where the request is new; None when the archive cannot be
    reached."""
    manifest = manifest_path(store, release, packages, arch)
    debs = store.path("debs")
    if manifest.exists():
        names = manifest.read_text().split()
        if all((debs / n).exists() for n in names):
            return names
    options = apt_options(store, release, arch)
    lists = store.path("apt", "%s-%s" % (release, arch or "native"), "lists")
    if not list(lists.glob("*Packages*")) and run(["apt-get", "-q", *options, "update"]).returncode != 0:
        print("%s: the archive cannot be reached" % release, file=sys.stderr)
        return None
    folder = store.scratch()
    try:
        if run(["apt-get", "-q", *options, "download", *packages], cwd=folder).returncode != 0:
            print("%s: cannot download %s" % (release, " ".join(packages)), file=sys.stderr)
            return None
        debs.mkdir(parents=True, exist_ok=True)
        names = sorted(p.name for p in folder.glob("*.deb"))
        for name in names:
            (folder / name).replace(debs / name)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    cache.write_atomically(manifest, "\n".join(names) + "\n")
    return names


def unpacked(store: Cache, release: str, packages: Sequence[str],
             arch: str = "") -> Optional[Tuple[pathlib.Path, List[str]]]:
    """The files of `packages` of `release` (of `arch`), unpacked into one
    tree of the cache, and the names of the package files; None when they
    cannot be downloaded."""
    names = download(store, release, packages, arch)
    if names is None:
        return None

    def unpack(folder: pathlib.Path) -> bool:
        debs = store.path("debs")
        return all(run(["dpkg-deb", "-x", str(debs / n), str(folder / "root")]).returncode == 0 for n in names)

    made = store.entry("unpacked", cache.key("unpacked", names), unpack)
    return (made / "root", names) if made is not None else None


# The EFI files of each architecture: its name in the samples' keys, the
# suffix of its gnu-efi applications, and GRUB's platform.
EFI_ARCHES = {"amd64": ("x86-64", "x64", None), "arm64": ("ARM64", "aa64", "arm64-efi"),
              "armhf": ("ARM", "arm", "arm-efi")}


def efi(store: Cache, source: Source, samples: Samples, progress: Progress) -> List[Build]:
    """The EFI files of a row's packages, in two sets, and the builds of the
    GRUB images that this system's grub-mkimage makes from its modules."""
    release = this_release()
    got = unpacked(store, release, source.what, source.arch) if release else None
    if got is None:
        return []
    root, names = got
    name, suffix, platform = EFI_ARCHES[source.arch]
    gnu_efi = sorted(glob.glob(str(root / ("usr/lib/shim/*%s.efi" % suffix)))
                     + glob.glob(str(root / ("usr/lib/systemd/boot/efi/*%s.efi*" % suffix)))
                     + glob.glob(str(root / ("usr/libexec/fwupd/efi/*%s.efi*" % suffix))))
    lists = {("gnu-efi", name, "debian"): gnu_efi,
             ("grub", name, "debian"): sorted(glob.glob(str(root / "usr/lib/grub/*/monolithic/*.efi")))}
    for key, files in lists.items():
        a, b = halves(files)
        samples.setdefault(key + ("A",), []).extend(a)
        samples.setdefault(key + ("B",), []).extend(b)
    if not platform:
        return []
    return grub_images(root / "usr/lib/grub" / platform, name, "modules of " + " ".join(names))

