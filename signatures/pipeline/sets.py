"""Splitting files into set A and set B, and picking the files to pack."""
import collections
import hashlib
import pathlib
from typing import Callable, Dict, Iterable, List, Mapping, Sequence, Tuple

Paths = List[pathlib.Path]
SETS = ("A", "B")
OTHER = "other"  # other products: measured in a table of their own, never derived from, never packed


def distinct(paths: Iterable[object]) -> Paths:
    """Files with distinct contents, the first of each in sorted order."""
    seen, kept = set(), []
    for path in sorted(set(paths), key=str):
        digest = hashlib.sha256(pathlib.Path(path).read_bytes()).digest()
        if digest not in seen:
            seen.add(digest)
            kept.append(pathlib.Path(path))
    return kept


def halves(paths: Iterable[object]) -> Tuple[Paths, Paths]:
    """Every other distinct file in sorted order: set A, then set B."""
    files = distinct(paths)
    return files[0::2], files[1::2]


def every_other(paths: Iterable[object]) -> Tuple[Paths, Paths]:
    """`halves`, but a single file is derived from rather than measured."""
    a, b = halves(paths)
    return (a + b, []) if len(a) + len(b) == 1 else (a, b)


def spread(files: Sequence[pathlib.Path], count: int) -> Paths:
    """Up to `count` of `files`, taken evenly across them."""
    return list(files[::max(1, len(files) // count)][:count]) if count > 0 else []


def to_pack(samples: Mapping[Tuple[str, ...], Sequence[pathlib.Path]], half: str, families: Sequence[str],
            size: Callable[[pathlib.Path], int], tls: Callable[[pathlib.Path], str]) -> Paths:
    """A few programs and DLLs of each key of `families` in one set: up to
    six per key, small ones (packing tens of megabytes with --best takes a
    while). UPX starts its stub differently for an image whose TLS
    directory lists no callbacks, so two of those come first, then the
    other ways of using TLS that the key's files have, evenly."""
    picked: Paths = []
    for key in sorted(k for k in samples if k[-1] == half and k[0] in families):
        files = [f for f in samples[key] if size(f) < 4 << 20]
        kinds: Dict[str, Paths] = collections.defaultdict(list)
        for f in files:
            kinds[tls(f)].append(f)
        chosen = spread(kinds.pop("data", []), 2)
        for n, kind in enumerate(sorted(kinds)):
            chosen += spread(kinds[kind], (6 - len(chosen)) // (len(kinds) - n))
        picked += chosen
    return picked
