"""Debian source packages of a release, downloaded with `apt-get source`
through a private apt state and unpacked by dpkg-source into the cache:
nothing is built here, or installed."""
import pathlib
import sys
from typing import Optional

from . import cache
from .cache import Cache
from .common import run

KEYRING = "/usr/share/keyrings/debian-archive-keyring.gpg"


def this_release() -> Optional[str]:
    for line in pathlib.Path("/etc/os-release").read_text().splitlines():
        if line.startswith("VERSION_CODENAME="):
            return line.partition("=")[2].strip('"')
    return None


def source_tree(store: Cache, release: str, package: str) -> Optional[pathlib.Path]:
    """The unpacked Debian source of `package` in `release`: `apt-get
    source` through a private apt state that knows the archive's sources
    (dpkg-source unpacks it; nothing is built or installed); None when it
    cannot be downloaded."""
    state = store.path("apt", "%s-source" % release)
    for folder in (state / "lists" / "partial", state / "cache" / "archives" / "partial"):
        folder.mkdir(parents=True, exist_ok=True)
    sources = state / "sources.list"
    cache.write_atomically(sources, "deb-src [signed-by=%s] http://deb.debian.org/debian %s main\n" % (KEYRING, release))
    options = ["-o", "Dir::Etc::SourceList=%s" % sources, "-o", "Dir::Etc::SourceParts=/dev/null",
               "-o", "Dir::State::Lists=%s" % (state / "lists"), "-o", "Dir::Cache=%s" % (state / "cache"),
               "-o", "Dir::State::Status=/dev/null", "-o", "APT::Sandbox::User=root"]
    if not list((state / "lists").glob("*Sources*")) and run(["apt-get", "-q", *options, "update"]).returncode != 0:
        print("%s: the archive's sources cannot be reached" % release, file=sys.stderr)
        return None

    def fetch(folder: pathlib.Path) -> bool:
        if run(["apt-get", "-q", *options, "source", package], cwd=folder).returncode != 0:
            print("%s: cannot download the source of %s" % (release, package), file=sys.stderr)
            return False
        return any(p.is_dir() for p in folder.iterdir())

    made = store.download("sources", "%s-%s" % (release, package), fetch)
    if made is None:
        return None
    return next((p for p in sorted(made.iterdir()) if p.is_dir()), None)
