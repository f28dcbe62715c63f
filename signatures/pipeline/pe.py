"""Fields of a PE image's headers, read from fixed positions after its PE
signature; a field that the file does not hold reads as None (or 0)."""
import pathlib
from typing import Optional, Union

Path = Union[str, pathlib.Path]
BITS = {"14C": "32-bit", "8664": "64-bit", "AA64": "ARM64"}


def field_at(data: bytes, offset: int, size: int) -> Optional[int]:
    """A little-endian field `offset` bytes after the image's PE signature,
    or None where the data ends first."""
    at = int.from_bytes(data[60:64], "little") + offset if len(data) >= 64 else len(data)
    return int.from_bytes(data[at:at + size], "little") if at + size <= len(data) else None


def header_field(path: Path, offset: int, size: int) -> Optional[int]:
    return field_at(pathlib.Path(path).read_bytes(), offset, size)


def machine_of(path: Path) -> Optional[str]:
    machine = header_field(path, 4, 2)
    return None if machine is None else "%X" % machine


def is_dll(path: Path) -> bool:
    return bool((header_field(path, 22, 2) or 0) & 0x2000)


def subsystem(path: Path) -> Optional[int]:
    return header_field(path, 24 + 68, 2)


def directory_entry(wide: bool, index: int) -> int:
    """Where data directory `index` lies after the PE signature, in a PE32+
    (`wide`) or a PE32 image."""
    return 24 + (112 if wide else 96) + index * 8


def directory_size(data: bytes, index: int) -> int:
    """The size of an image's data directory `index`; 0 where there is none."""
    return field_at(data, directory_entry(field_at(data, 24, 2) == 0x20B, index) + 4, 4) or 0


def is_clr(path: Path) -> bool:
    """Whether an image has a .NET runtime header (data directory 14)."""
    return directory_size(pathlib.Path(path).read_bytes(), 14) > 0


def tls_kind(data: bytes) -> str:
    """How an image uses thread-local storage: "none", "callbacks" (its TLS
    directory lists callbacks) or "data" (a directory without callbacks).
    UPX's stub starts differently for the last."""
    pe = int.from_bytes(data[60:64], "little") if len(data) >= 64 else len(data)

    def field(offset: int, size: int) -> int:
        return int.from_bytes(data[offset:offset + size], "little") if 0 <= offset <= len(data) - size else 0

    def file_offset(rva: int) -> int:
        # -1 also where the section's file data ends first: the loader
        # fills the rest with zeros.
        table = pe + 24 + field(pe + 20, 2)
        for at in range(table, table + 40 * field(pe + 6, 2), 40):
            virtual, size, raw = field(at + 12, 4), min(field(at + 8, 4), field(at + 16, 4)), field(at + 20, 4)
            if virtual <= rva < virtual + size:
                return raw + rva - virtual
        return -1

    wide = field(pe + 24, 2) == 0x20B
    width = 8 if wide else 4
    entry = pe + directory_entry(wide, 9)
    if field(entry + 4, 4) == 0:
        return "none"
    base = field(pe + 48, 8) if wide else field(pe + 52, 4)
    callbacks = field(file_offset(field(entry, 4)) + 3 * width, width)
    first = file_offset(callbacks - base) if callbacks > base else -1
    return "callbacks" if first >= 0 and field(first, width) != 0 else "data"
