"""Chroots of other Debian releases, for their toolchains: made with
debootstrap (as root) into a temporary folder of the cache, with the
packages installed, then renamed into place; keyed by the release and the
packages."""
import os
import pathlib
import shutil
import sys
from typing import Optional

from . import cache
from .build import Place
from .cache import Cache
from .common import Progress, run

PACKAGES = ("g++-mingw-w64-x86-64", "g++-mingw-w64-i686", "golang-go")
MIRROR = "http://deb.debian.org/debian"


def release_chroot(store: Cache, release: str, progress: Progress) -> Optional[Place]:
    """The chroot of `release` with PACKAGES; None where it cannot be made
    (it needs root and debootstrap, and the archive)."""
    name = "%s-%s" % (release, cache.key("chroot", release, MIRROR, PACKAGES))
    if not store.path("chroots", name).exists():
        if os.geteuid() != 0 or shutil.which("debootstrap") is None:
            print("%s: no chroot (it needs root and debootstrap): no samples of its toolchains" % release,
                  file=sys.stderr)
            return None
        progress.at("debootstrap %s and install %s" % (release, " ".join(PACKAGES)))
        progress.say("making a chroot of %s for its toolchains, once (debootstrap, from deb.debian.org)" % release)

    def make(folder: pathlib.Path) -> bool:
        made = run(["debootstrap", "--variant=minbase", release, str(folder), MIRROR])
        if made.returncode != 0:
            print("%s: debootstrap failed: %s" % (release, made.stderr.decode(errors="replace").strip()[-400:]),
                  file=sys.stderr)
            return False
        installed = run(["chroot", str(folder), "sh", "-c", "apt-get update -q && DEBIAN_FRONTEND=noninteractive"
                         " apt-get install -y -q --no-install-recommends " + " ".join(PACKAGES)])
        if installed.returncode != 0:
            print("%s: cannot install %s" % (release, " ".join(PACKAGES)), file=sys.stderr)
            return False
        # The chroot's own apt lists and downloaded packages are not needed again.
        run(["chroot", str(folder), "apt-get", "clean"])
        return True

    root = store.download("chroots", name, make)
    return Place(release, root) if root is not None else None
