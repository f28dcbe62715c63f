"""Programs and DLLs of both sets packed with the UPX of another Debian
release, with every method (and --small): the release's upx-ucl is downloaded and run
by its own dynamic loader on its own libraries (nothing is installed). A
packed sample is keyed by the UPX package files, the method and the
contents of the file packed."""
import pathlib
from typing import Dict, List, Tuple

from . import cache
from .build import Build
from .pe import bits_of, is_dll, tls_kind
from .sets import to_pack
from .sources import SETS, UPX_INPUTS, Source

Samples = Dict[Tuple[str, ...], List[pathlib.Path]]


def released_program(root: pathlib.Path, program: str) -> List[str]:
    """A program of an unpacked release, run by that release's own dynamic
    loader on its own libraries, whatever this system's C library is."""
    libs = [root / "lib" / "x86_64-linux-gnu", root / "usr" / "lib" / "x86_64-linux-gnu"]
    loader = next(str(f / "ld-linux-x86-64.so.2") for f in libs if (f / "ld-linux-x86-64.so.2").exists())
    return [loader, "--library-path", ":".join(str(f) for f in libs), str(root / program)]


def builds(source: Source, root: pathlib.Path, debs: List[str], samples: Samples) -> List[Build]:
    upx = released_program(root, "usr/bin/upx-ucl")
    made = []
    for half in SETS:
        for path in to_pack(samples, half, UPX_INPUTS, lambda f: f.stat().st_size,
                            lambda f: tls_kind(f.read_bytes())):
            key = cache.file_key(path)
            for method in source.options:
                out = "%s%s-%s" % (source.releases[0], method.lstrip("-"), path.name)
                step = (*upx, "-q", *([method] if method else []), "-o", out, str(path))
                made.append(Build(("upx", bits_of(path) or "", "DLL" if is_dll(path) else "program",
                                   "lzma" if method == "--lzma" else "nrv", half), out, (step,),
                                  aliases=((str(root), "upx of " + " ".join(debs)), (str(path), "input " + key))))
    return made
