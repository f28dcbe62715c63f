"""A negative set of real code: the first 32 bytes of the functions that
the samples export, which are ordinary functions and no entry point.
A start-up line that matches such code would name a file that starts in
a function of its own; each line's count of them is said beside the
tables. Matching follows vexa's rule: a line matches when every byte
token within the first 32 positions equals the code's byte there."""
import hashlib
import pathlib
from typing import Dict, List, Optional, Sequence, Tuple

from .derive import parse_lines
from .pe import directory_entry, file_offset, pe_offset, sections_of, u16, u32

CODE = 32  # the bytes vexa compares
# Exports read at most from one image, whatever its count says: a spoiled count stays cheap.
MAX_EXPORTS = 65536
Pattern = Tuple[Optional[int], ...]  # a line's tokens, None for a wildcard


def exported_code(data: bytes) -> List[bytes]:
    """The 32 bytes at each function an image exports, zero-filled where
    the file ends first; not the entry point's, nor a forwarder's (an
    address inside the export directory names another DLL's function), nor
    one that no section's file data holds."""
    pe = pe_offset(data)
    if data[pe:pe + 4] != b"PE\0\0":
        return []
    wide = u16(data, pe + 24) == 0x20B
    entry = u32(data, pe + 24 + 16)
    start, size = u32(data, pe + directory_entry(wide, 0)), u32(data, pe + directory_entry(wide, 0) + 4)
    sections = sections_of(data, pe)
    directory = file_offset(sections, start) if start else None
    if directory is None:
        return []
    table = file_offset(sections, u32(data, directory + 28))
    if table is None:
        return []
    found = []
    for n in range(min(u32(data, directory + 20), MAX_EXPORTS)):
        address = u32(data, table + 4 * n)
        at = file_offset(sections, address) if address and address != entry else None
        if at is not None and not start <= address < start + size:
            found.append(data[at:at + CODE].ljust(CODE, b"\0"))
    return found


def patterns(text: str) -> List[Tuple[str, Pattern]]:
    """The lines of a signature file of ours (comments left out): each
    name with its tokens."""
    return [(line.name, tuple(None if t == "??" else int(t, 16) for t in line.tokens.split()))
            for line in parse_lines(text) if not line.name.startswith("#") and line.tokens]


def matches(pattern: Pattern, code: bytes) -> bool:
    return all(t is None or t == code[j] for j, t in enumerate(pattern[:CODE]))


def distinct_code(paths: Sequence[pathlib.Path]) -> List[bytes]:
    """The exported functions' code of the files, each distinct code once."""
    seen, found = set(), []
    for path in paths:
        for code in exported_code(path.read_bytes()):
            digest = hashlib.sha256(code).digest()
            if digest not in seen:
                seen.add(digest)
                found.append(code)
    return found


def matched(text: str, codes: Sequence[bytes]) -> Dict[str, int]:
    """For each line that matches some of the code, how many it matches
    (a line whose first token is a byte is tried on the code that starts
    with it only)."""
    by_first: Dict[int, List[bytes]] = {}
    for code in codes:
        by_first.setdefault(code[0], []).append(code)
    counts: Dict[str, int] = {}
    for name, pattern in patterns(text):
        tried = codes if not pattern or pattern[0] is None else by_first.get(pattern[0], [])
        hits = sum(1 for code in tried if matches(pattern, code))
        if hits:
            counts[name] = hits
    return counts
