"""Files of this system's installed packages, as Debian packages them:
every other distinct file is held out. The setuptools wheel's launchers
are taken out of the wheel into the cache, keyed by the wheel."""
import glob
import os
import pathlib
import zipfile
from typing import Callable, Dict, List, Optional, Tuple

from . import cache
from .cache import Cache
from .pe import MACHINES
from .sets import every_other
from .sources import Source

Samples = Dict[Tuple[str, ...], List[pathlib.Path]]


def wheel_launchers(store: Cache, wheel: str) -> List[str]:
    """The launchers (.exe files) that a wheel holds."""
    def extract(folder: pathlib.Path) -> bool:
        with zipfile.ZipFile(wheel) as archive:
            for member in archive.namelist():
                if member.endswith(".exe"):
                    archive.extract(member, folder)
        return True

    made = store.entry("wheels", cache.key("wheel", os.path.basename(wheel), cache.file_key(pathlib.Path(wheel))),
                       extract)
    return glob.glob(str(made / "*/*.exe")) if made is not None else []


def files_of(store: Cache, source: Source) -> List[str]:
    found: List[str] = []
    for pattern in source.what:
        for path in glob.glob(pattern):
            found += wheel_launchers(store, path) if path.endswith(".whl") else [path]
    return [f for f in found if os.path.exists(f)]


def collect(store: Cache, source: Source, samples: Samples,
            bits_of: Callable[[str], Optional[str]]) -> None:
    """The row's files in set A and set B; a row without the rest of a key
    (the Visual C++ launchers) is split by machine first."""
    files = files_of(store, source)
    if source.key:
        lists = {source.key: files}
    else:
        lists = {(bits, ""): [f for f in files if bits_of(f) == bits] for bits in MACHINES.values()}
    for rest, listed in lists.items():
        a, b = every_other(listed)
        samples.setdefault((source.family, *rest, "A"), []).extend(a)
        samples.setdefault((source.family, *rest, "B"), []).extend(b)
