"""The negative set of real code: exported functions read from images
built here byte by byte (and cut or spoiled), and lines matched on them
by vexa's rule."""
import struct

from pipeline.realcode import distinct_code, exported_code, matched, matches, patterns

ENTRY, FUNCTION, LAST = 0x1000, 0x1040, 0x11F0  # LAST: 16 bytes before the section's file data ends
EXPORTS = 0x2000


def image(addresses, count=None, pe32_plus=False):
    """A DLL: .text at 1000h (file 400h, 200h bytes) holding the entry's
    code and two functions, .rdata at 2000h (file 600h) holding the export
    directory, whose function table lists `addresses`."""
    text = bytearray(0x200)
    text[0:4] = b"\x55\x8b\xec\x5d"  # the entry
    text[0x40:0x48] = b"\x8b\xff\x55\x8b\xec\x33\xc0\x5d"  # a function
    text[0x1F0:0x200] = b"\xb8\x01\x00\x00\x00\xc3" + b"\xcc" * 10  # one that the file ends 16 bytes into
    rdata = bytearray(0x200)
    struct.pack_into("<IIHHIIIIIII", rdata, 0, 0, 0, 0, 0, 0, 1, len(addresses) if count is None else count,
                     0, EXPORTS + 0x40, 0, 0)
    for n, address in enumerate(addresses):
        struct.pack_into("<I", rdata, 0x40 + 4 * n, address)
    dos = bytearray(0x80)
    dos[0:2] = b"MZ"
    struct.pack_into("<I", dos, 0x3C, 0x80)
    optional = bytearray(240 if pe32_plus else 224)
    struct.pack_into("<H", optional, 0, 0x20B if pe32_plus else 0x10B)
    struct.pack_into("<I", optional, 16, ENTRY)
    directories = 112 if pe32_plus else 96
    struct.pack_into("<II", optional, directories, EXPORTS, 0x100)
    coff = struct.pack("<4sHHIIIHH", b"PE\0\0", 0x8664 if pe32_plus else 0x14C, 2, 0, 0, 0, len(optional), 0x2102)
    table = b"".join(name.ljust(8, b"\0") + struct.pack("<IIIIIIHHI", 0x200, rva, 0x200, raw, 0, 0, 0, 0, 0)
                     for name, rva, raw in ((b".text", 0x1000, 0x400), (b".rdata", 0x2000, 0x600)))
    return (bytes(dos) + coff + bytes(optional) + table).ljust(0x400, b"\0") + bytes(text) + bytes(rdata)


def test_exported_functions_but_not_the_entry_nor_forwarders_nor_what_no_section_holds():
    for wide in (False, True):
        data = image([ENTRY, FUNCTION, EXPORTS + 0x80, 0, 0x5000, LAST], pe32_plus=wide)
        assert exported_code(data) == [
            b"\x8b\xff\x55\x8b\xec\x33\xc0\x5d" + bytes(24),
            b"\xb8\x01\x00\x00\x00\xc3" + b"\xcc" * 10 + bytes(16)]  # zero-filled past the file's end


def test_cut_and_spoiled_images_give_what_they_hold_and_never_an_exception():
    data = image([FUNCTION])
    assert exported_code(data[:0x300]) == []  # the export directory is cut away
    assert exported_code(data.replace(b"PE\0\0", b"PX\0\0")) == []
    assert exported_code(b"MZ") == [] and exported_code(b"") == []
    # A count far beyond the table reads zeros (no address) past its end, and stays bounded.
    assert len(exported_code(image([FUNCTION], count=0xFFFFFFFF))) == 1
    for cut in range(0, len(data), 61):
        exported_code(data[:cut])


def test_lines_match_by_their_byte_tokens_within_32_positions():
    text = ("#a comment, 8B FF\r\nHot, 8B FF 55 8B EC\r\nAny, ?? ?? ?? ??\r\nLong, 8B FF" + " ??" * 38 + " 00\r\n"
            "Other, 55 8B EC 83\r\n")
    lines = dict(patterns(text))
    assert list(lines) == ["Hot", "Any", "Long", "Other"]
    code = b"\x8b\xff\x55\x8b\xec" + bytes(27)
    assert matches(lines["Hot"], code) and matches(lines["Any"], code) and matches(lines["Long"], code)
    assert not matches(lines["Other"], code)
    assert matched(text, [code, code[:4] + b"\x90" + code[5:], b"\x55\x8b\xec\x83" + bytes(28)]) == {
        "Hot": 1, "Any": 3, "Long": 2, "Other": 1}


def test_each_distinct_function_counts_once(tmp_path):
    first, second = tmp_path / "a.dll", tmp_path / "b.dll"
    first.write_bytes(image([FUNCTION, LAST]))
    second.write_bytes(image([FUNCTION]))
    assert len(distinct_code([first, second])) == 2
