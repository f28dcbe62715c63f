"""The pipeline's one reader of PE images: fields of the headers, read
from fixed positions after the PE signature (a field that the file does
not hold reads as None, or 0), the section table, where an address lies
in the file, and the names of the machines."""
import pathlib
from typing import List, NamedTuple, Optional, Union

Path = Union[str, pathlib.Path]
# The machines whose start-up code the lines tell apart, by the names the samples' keys give them.
MACHINES = {0x14C: "32-bit", 0x8664: "64-bit", 0xAA64: "ARM64"}
# Sections read at most, whatever the count says: no sample has more, and a spoiled count stays cheap.
MAX_SECTIONS = 96


def uint(data: bytes, at: int, size: int) -> int:
    """A little-endian field of `size` bytes at a file offset; 0 where the
    file does not hold it whole."""
    return int.from_bytes(data[at:at + size], "little") if 0 <= at <= len(data) - size else 0


def u16(data: bytes, at: int) -> int:
    return uint(data, at, 2)


def u32(data: bytes, at: int) -> int:
    return uint(data, at, 4)


def pe_offset(data: bytes) -> int:
    """Where the PE signature lies (e_lfanew); the end of the data for a
    file too short to say."""
    return u32(data, 60) if len(data) >= 64 else len(data)


def field_at(data: bytes, offset: int, size: int) -> Optional[int]:
    """A little-endian field `offset` bytes after the image's PE signature,
    or None where the data ends first."""
    at = pe_offset(data) + offset
    return int.from_bytes(data[at:at + size], "little") if at + size <= len(data) else None


def header_field(path: Path, offset: int, size: int) -> Optional[int]:
    return field_at(pathlib.Path(path).read_bytes(), offset, size)


def machine_name(machine: int) -> str:
    """"32-bit", "64-bit" or "ARM64", or the number in hex for another
    machine."""
    return MACHINES.get(machine, "%X" % machine)


def machine_of(path: Path) -> Optional[str]:
    """The machine field in hex, as LINES names machines ("14C", "8664")."""
    machine = header_field(path, 4, 2)
    return None if machine is None else "%X" % machine


def bits_of(path: Path) -> Optional[str]:
    """The name of a file's machine, None for a machine not in MACHINES."""
    machine = header_field(path, 4, 2)
    return None if machine is None else MACHINES.get(machine)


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


class Section(NamedTuple):
    name: str
    address: int  # VirtualAddress
    size: int  # VirtualSize: the section's size in memory
    raw: int  # PointerToRawData
    raw_size: int  # SizeOfRawData: how much of it the file holds


def sections_of(data: bytes, pe: int) -> List[Section]:
    """The section table of the image whose PE signature is at `pe`: the
    entries the file holds whole, at most MAX_SECTIONS."""
    table = pe + 24 + u16(data, pe + 20)
    found = []
    for at in range(table, table + 40 * min(u16(data, pe + 6), MAX_SECTIONS), 40):
        if at + 40 > len(data):
            break
        name = data[at:at + 8].split(b"\0")[0].decode("latin-1")
        found.append(Section(name, u32(data, at + 12), u32(data, at + 8), u32(data, at + 20), u32(data, at + 16)))
    return found


def file_offset(sections: List[Section], rva: int) -> Optional[int]:
    """Where the byte at an address lies in the file: in the first section
    whose memory holds it within the part the file gives (the first
    SizeOfRawData bytes of its VirtualSize; the loader fills the rest
    with zeros, and what the file holds past VirtualSize is no part of
    the section); None where no section's file data holds it."""
    for section in sections:
        if section.address <= rva < section.address + min(section.size, section.raw_size):
            return section.raw + rva - section.address
    return None


def tls_kind(data: bytes) -> str:
    """How an image uses thread-local storage: "none", "callbacks" (its TLS
    directory lists callbacks) or "data" (a directory without callbacks,
    or one that the file's sections do not hold). UPX's stub starts
    differently for the last."""
    pe = pe_offset(data)
    wide = u16(data, pe + 24) == 0x20B
    width = 8 if wide else 4
    entry = pe + directory_entry(wide, 9)
    if u32(data, entry + 4) == 0:
        return "none"
    sections = sections_of(data, pe)
    base = uint(data, pe + 48, 8) if wide else u32(data, pe + 52)
    directory = file_offset(sections, u32(data, entry))
    callbacks = uint(data, directory + 3 * width, width) if directory is not None else 0
    first = file_offset(sections, callbacks - base) if callbacks > base else None
    return "callbacks" if first is not None and uint(data, first, width) != 0 else "data"
