"""The one PE reader: where an address lies in the file, above all where a
section's size in memory and its size in the file differ, and the section
table of cut and spoiled files."""
import struct

import pytest

from pipeline import label, pe
from pipeline.pe import MAX_SECTIONS, Section, file_offset, machine_name, sections_of, tls_kind

# .text: 300h bytes in memory, 200h of them in the file at 400h (the rest zero-filled).
# .data: 100h bytes in memory, 200h in the file at 600h (the file's alignment pads it).
SECTIONS = [Section(".text", 0x1000, 0x300, 0x400, 0x200), Section(".data", 0x2000, 0x100, 0x600, 0x200)]


@pytest.mark.parametrize("sections, rva, offset", [
    (SECTIONS, 0x1000, 0x400),
    (SECTIONS, 0x11FF, 0x5FF),  # the last byte the file gives
    (SECTIONS, 0x1200, None),  # past SizeOfRawData, within VirtualSize: zeros, not the file's next bytes
    (SECTIONS, 0x12FF, None),
    (SECTIONS, 0x20FF, 0x6FF),  # the last byte of .data in memory
    (SECTIONS, 0x2100, None),  # past VirtualSize, within SizeOfRawData: padding, no part of the section
    (SECTIONS, 0x0FFF, None),  # the headers
    (SECTIONS, 0x3000, None),
    # A section with no size in memory holds nothing, whatever the file gives it.
    ([Section(".text", 0x1000, 0, 0x400, 0x200)], 0x1000, None),
    # Where one section's zeros overlap another's file data, the file data holds the address.
    ([Section(".bss", 0x1000, 0x2000, 0, 0), Section(".data", 0x2000, 0x100, 0x600, 0x200)], 0x2010, 0x610),
    ([Section("a", 0x1000, 0x200, 0x400, 0x200), Section("b", 0x1000, 0x200, 0x800, 0x200)], 0x1010, 0x410),
])
def test_an_address_lies_in_the_file_only_where_a_section_both_spans_it_and_holds_it(sections, rva, offset):
    assert file_offset(sections, rva) == offset


def image(sections, data=b"", machine=0x14C, tls=(0, 0), wide=False):
    """A PE image with its section table (name, address, size in memory,
    file offset, size in the file) and `data` from 400h on."""
    dos = bytearray(0x80)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x80)
    optional = bytearray(240 if wide else 224)
    struct.pack_into("<H", optional, 0, 0x20B if wide else 0x10B)
    if wide:
        struct.pack_into("<Q", optional, 24, 0x140000000)
    else:
        struct.pack_into("<I", optional, 28, 0x400000)
    struct.pack_into("<II", optional, pe.directory_entry(wide, 9) - 24, *tls)
    coff = struct.pack("<4sHHIIIHH", b"PE\0\0", machine, len(sections), 0, 0, 0, len(optional), 0x102)
    table = b"".join(name.encode("latin-1").ljust(8, b"\0")
                     + struct.pack("<IIIIIIHHI", size, address, raw_size, raw, 0, 0, 0, 0, 0)
                     for name, address, size, raw, raw_size in sections)
    return (bytes(dos) + coff + bytes(optional) + table).ljust(0x400, b"\0") + data


def test_the_section_table_is_read_as_the_file_holds_it():
    rows = [(".text", 0x1000, 0x300, 0x400, 0x200), (".data", 0x2000, 0x100, 0x600, 0x200)]
    data = image(rows)
    assert sections_of(data, 0x80) == SECTIONS
    assert [s.name for s in sections_of(image([(".a\xe9", 0x1000, 1, 0, 0)]), 0x80)] == [".a\xe9"]
    table = 0x80 + 24 + 224
    assert sections_of(data[:table + 40 + 39], 0x80) == SECTIONS[:1]  # the second entry cut: left out
    assert sections_of(data[:table - 1], 0x80) == []
    many = image([("s", 0x1000 * (n + 1), 0x10, 0, 0) for n in range(MAX_SECTIONS + 4)])
    assert len(sections_of(many, 0x80)) == MAX_SECTIONS


def test_the_labeller_reads_imports_through_the_same_mapping():
    # The import descriptor at 2000h, the DLL's name at 2040h or past the section's VirtualSize at 2110h.
    def with_name_at(rva):
        descriptor = struct.pack("<IIIII", 0, 0, 0, rva, 0).ljust(0x40, b"\0")
        data = bytearray(image([(".idata", 0x2000, 0x100, 0x400, 0x200)], (descriptor + bytes(0x200))[:0x200]))
        data[0x400 + rva - 0x2000:0x400 + rva - 0x2000 + 12] = b"cygwin1.dll\0"
        struct.pack_into("<I", data, 0x80 + 24 + 92, 16)
        struct.pack_into("<II", data, 0x80 + 24 + 104, 0x2000, 40)
        return bytes(data)

    assert label.parse(with_name_at(0x2040)).imports == ["cygwin1.dll"]
    assert label.label(with_name_at(0x2040))[0] == "cygwin"
    assert label.parse(with_name_at(0x2110)).imports == [""]  # padding of the file, not the section's bytes
    assert label.label(with_name_at(0x2110))[0] == "other"


@pytest.mark.parametrize("callback, size, kind", [
    (0x401010, 0x100, "callbacks"),  # the callback list holds an address
    (0x401010, 0x10, "data"),  # the list lies past VirtualSize: padding, not the image's list
    (0, 0x100, "data"),  # no list
])
def test_tls_callbacks_are_read_through_the_same_mapping(callback, size, kind):
    # The TLS directory at 1000h, its callback list at 1010h holding 1020h.
    directory = struct.pack("<IIII", 0, 0, 0, callback).ljust(0x10, b"\0") + struct.pack("<I", 0x401020)
    data = image([(".tls", 0x1000, size, 0x400, 0x200)], directory.ljust(0x200, b"\0"), tls=(0x1000, 24))
    assert tls_kind(data) == kind


def test_machines_have_one_table():
    assert [machine_name(m) for m in (0x14C, 0x8664, 0xAA64, 0x1C4)] == ["32-bit", "64-bit", "ARM64", "1C4"]
    assert label.label(image([], machine=0xAA64))[1] == "ARM64"
