"""The labeller: PE images built here byte by byte, one for each structure
it reads, and cut or spoiled to show that bad input gives a label or
None, never an exception; and where labelled files go."""
import pathlib
import struct

import pytest

from pipeline.label import FAMILIES, is_incremental_file, label, parse
from pipeline.npm import add_labelled, labelled_key, product_of, product_set
from pipeline.sources import OTHER

GO_ID = b"\xff Go build ID: \"abc\"\n"
DELPHI = b"SOFTWARE\\Borland\\Delphi\\RTL\0"
MINGW = b"Mingw-w64 runtime failure:\n"
STATIC_VC = b"CorExitProcess\0" + "mscoree.dll".encode("utf-16-le")
VC6 = b"R6002\r\n- floating point not loaded\0"  # the static run-time's messages
TABLE = b"\xe9\x10\x20\x00\x00" * 12
HOOK = b"\xeb\x10fb:C++HOOK\x90\xa1\x10\x20\x40\x00"  # a jump over the hook's name, then its code
BCB = b"Borland C++ - Copyright 2002 Borland Corporation\0"


def image(machine=0x14C, dll=False, linker=(14, 0), subsystem=3, sections=(".text", ".rdata"),
          code=b"\x55\x8b\xec" + b"\x90" * 29, imports=(), export_name="", rich=False, clr=False, extra=b""):
    """A PE32 image: a code section at 1000h (file 400h) whose first byte is
    the entry, then a data section at 2000h (file 600h) holding the import
    descriptors, the export directory and the names, then `extra`."""
    data = bytearray(0x200)
    directories = [(0, 0)] * 16
    if imports:
        names = 0x100
        for n, name in enumerate(imports):
            struct.pack_into("<IIIII", data, 20 * n, 0, 0, 0, 0x2000 + names, 0)
            data[names:names + len(name) + 1] = name.encode() + b"\0"
            names += len(name) + 1
        directories[1] = (0x2000, 20 * (len(imports) + 1))
    if export_name:
        struct.pack_into("<I", data, 0x80 + 12, 0x20C0)
        data[0xC0:0xC1 + len(export_name)] = export_name.encode() + b"\0"
        directories[0] = (0x2080, 40)
    if clr:
        directories[14] = (0x21F0, 8)
    dos = bytearray(0x80)
    dos[0:2] = b"MZ"
    if rich:
        dos[0x50:0x54] = b"Rich"
    struct.pack_into("<I", dos, 0x3C, 0x80)
    optional = bytearray(224)
    struct.pack_into("<HBB", optional, 0, 0x10B, *linker)
    struct.pack_into("<I", optional, 16, 0x1000)
    struct.pack_into("<H", optional, 68, subsystem)
    struct.pack_into("<I", optional, 92, 16)
    for n, (rva, size) in enumerate(directories):
        struct.pack_into("<II", optional, 96 + 8 * n, rva, size)
    coff = struct.pack("<4sHHIIIHH", b"PE\0\0", machine, len(sections), 0, 0, 0, len(optional),
                       0x2102 if dll else 0x102)
    table = b"".join(name.encode().ljust(8, b"\0") + struct.pack("<IIIIIIHHI", 0x200, 0x1000 * (n + 1), 0x200,
                                                                  0x400 + 0x200 * n, 0, 0, 0, 0, 0)
                     for n, name in enumerate(sections))
    made = bytearray((bytes(dos) + coff + bytes(optional) + table).ljust(0x400, b"\0"))
    made += code.ljust(0x200, b"\0")
    if len(sections) > 1:
        made += bytes(data)
    made += bytes(0x200 * max(0, len(sections) - 2))
    return bytes(made) + extra


@pytest.mark.parametrize("want, fields", [
    (("cygwin", "64-bit", "console"), dict(machine=0x8664, imports=("KERNEL32.dll", "cygwin1.dll"))),
    (("cygwin", "64-bit", "DLL"), dict(machine=0x8664, dll=True, imports=("cygwin1.dll",))),
    (("cygwin", "64-bit", "DLL"), dict(machine=0x8664, dll=True, export_name="cygwin1.dll")),  # cygwin1.dll itself
    # MSYS2's files import its runtime, msys-2.0.dll, which exports under that name; its name in a file's
    # strings proves nothing.
    (("msys2", "64-bit", "console"), dict(machine=0x8664, imports=("msys-2.0.dll", "KERNEL32.dll"))),
    (("msys2", "32-bit", "DLL"), dict(dll=True, imports=("KERNEL32.dll", "MSYS-2.0.DLL"))),
    (("msys2", "64-bit", "DLL"), dict(machine=0x8664, dll=True, export_name="msys-2.0.dll")),
    (("other", "64-bit", "console"), dict(machine=0x8664, imports=("KERNEL32.dll",), extra=b"msys-2.0.dll\0")),
    (("delphi", "32-bit", "GUI"), dict(linker=(2, 25), subsystem=2, sections=("CODE", "DATA"), extra=DELPHI)),
    (("delphi", "32-bit", "DLL"), dict(linker=(2, 25), dll=True, sections=(".text", ".itext"), extra=DELPHI)),
    (("inno-setup-stub", "32-bit", "GUI"), dict(linker=(2, 25), subsystem=2, sections=(".text", ".itext"),
                                                extra=DELPHI + b"Inno Setup Setup Data (6.3.0)")),
    # The second stage and the uninstaller keep the uninstall log's name too.
    (("inno-setup", "32-bit", "GUI"), dict(linker=(2, 25), subsystem=2, sections=("CODE", "DATA"),
                                           extra=DELPHI + b"Inno Setup Setup Data (5.5.7)\0Inno Setup Uninstall Log")),
    # A Delphi DLL that holds the setup data's name is no installer.
    (("delphi", "32-bit", "DLL"), dict(linker=(2, 25), dll=True, sections=("CODE", "DATA"),
                                       extra=DELPHI + b"Inno Setup Setup Data")),
    # Delphi for x64: another linker version, Delphi's own section names and the run-time's registry key.
    (("delphi", "64-bit", "GUI"), dict(machine=0x8664, linker=(8, 0), subsystem=2,
                                       sections=(".text", ".itext", ".didata"), extra=DELPHI)),
    (("delphi", "64-bit", "DLL"), dict(machine=0x8664, linker=(8, 0), dll=True, sections=(".text", ".didata"),
                                       extra=DELPHI)),
    # C++Builder: its start-up code's hook at the entry, or its run-time DLL (or Borland's memory manager)
    # imported beside Borland's marks; before Delphi, whose run-time a VCL program carries too.
    (("cbuilder", "32-bit", "GUI"), dict(linker=(5, 0), subsystem=2, code=HOOK, extra=DELPHI)),
    (("cbuilder", "32-bit", "GUI"), dict(linker=(2, 25), subsystem=2, sections=(".text", ".itext"), code=HOOK,
                                         extra=DELPHI)),
    (("cbuilder", "32-bit", "DLL"), dict(linker=(5, 0), dll=True, imports=("cc3250mt.dll",), extra=BCB)),
    (("cbuilder", "64-bit", "console"), dict(machine=0x8664, linker=(5, 0), imports=("borlndmm.dll",),
                                             extra=b"Embarcadero RAD Studio")),
    (("go", "64-bit", "console"), dict(machine=0x8664, linker=(3, 0), extra=b"runtime.main\0\xf1\xff\xff\xff\0\0")),
    # Go code that GNU ld or lld-link linked (cgo, a c-shared DLL, a Go library in a Rust program) starts in
    # the run-time that linker brought: mingw-w64's, or Visual C++'s.
    (("mingw-gnu", "64-bit", "console"), dict(machine=0x8664, linker=(2, 46), extra=GO_ID + MINGW)),
    (("mingw-gnu", "64-bit", "DLL"), dict(machine=0x8664, dll=True, linker=(2, 46), extra=GO_ID + MINGW)),
    (("vc", "64-bit", "console"), dict(machine=0x8664, imports=("VCRUNTIME140.dll",), extra=GO_ID)),
    (("go", "64-bit", "console"), dict(machine=0x8664, linker=(3, 0), extra=GO_ID)),
    (("upx ?", "32-bit", "console"), dict(sections=("UPX0", "UPX1", ".rsrc"))),
    (("dotnet", "32-bit", "DLL"), dict(dll=True, clr=True)),
    (("dotnet", "32-bit", "console"), dict(clr=True, imports=("mscoree.dll",))),
    (("dotnet-mixed", "64-bit", "DLL"), dict(machine=0x8664, dll=True, clr=True, rich=True,
                                             imports=("mscoree.dll", "KERNEL32.dll", "VCRUNTIME140.dll"))),
    (("fpc", "64-bit", "console"), dict(machine=0x8664, linker=(2, 40), extra=b"FPC 3.2.2 [2021/05/16] for x86_64")),
    (("vc", "32-bit", "console"), dict(rich=True, linker=(14, 29), imports=("VCRUNTIME140.dll",))),
    (("vc", "32-bit", "console"), dict(rich=True, linker=(6, 0), extra=VC6)),  # Visual C++ 6, static
    (("vc", "32-bit", "DLL"), dict(rich=True, linker=(6, 0), dll=True, imports=("MSVCRT.dll",))),
    # Microsoft's linker without the run-time: the image starts in its own code.
    (("vc-no-run-time", "32-bit", "DLL"), dict(rich=True, dll=True, imports=("KERNEL32.dll",))),
    (("vc-runtime-dll", "64-bit", "DLL"), dict(machine=0x8664, dll=True, rich=True, export_name="VCRUNTIME140.dll")),
    (("vc", "64-bit", "DLL"), dict(machine=0x8664, dll=True, imports=("VCRUNTIME140.dll",))),  # lld-link
    (("vc", "64-bit", "DLL"), dict(machine=0x8664, dll=True, extra=STATIC_VC)),  # lld-link, static run-time
    (("mingw-gnu", "32-bit", "console"), dict(linker=(2, 40), extra=MINGW)),
    (("mingw-gnu", "64-bit", "DLL"), dict(machine=0x8664, dll=True, linker=(2, 30), extra=b"_CRT_MT\0")),
    (("llvm-mingw", "64-bit", "DLL"), dict(machine=0x8664, dll=True, linker=(14, 0), extra=MINGW)),
    (("mingw.org", "32-bit", "console"), dict(linker=(2, 40), extra=b"Mingw runtime failure:\n")),
    # The static run-time's marks beside mingw-w64's run-time are mingw-w64's, where GNU ld linked it or the
    # file imports a C run-time DLL; lld-link over the static Visual C++ run-time, with mingw-w64's
    # pseudo-relocation code linked in, imports none and starts in Visual C++'s code.
    (("mingw-gnu", "64-bit", "console"), dict(machine=0x8664, linker=(2, 40), extra=STATIC_VC + MINGW)),
    (("llvm-mingw", "64-bit", "console"), dict(machine=0x8664, imports=("KERNEL32.dll", "msvcrt.dll"),
                                               extra=STATIC_VC + MINGW)),
    (("llvm-mingw", "64-bit", "console"), dict(machine=0x8664, imports=("api-ms-win-crt-runtime-l1-1-0.dll",),
                                               extra=STATIC_VC + MINGW)),
    (("vc", "64-bit", "console"), dict(machine=0x8664, imports=("ntdll.dll", "KERNEL32.dll"), extra=STATIC_VC + MINGW)),
    (("tcc", "32-bit", "console"), dict(linker=(6, 0), sections=(".text", ".data", ".bss"))),
    (("vc-incremental", "32-bit", "console"), dict(rich=True, code=TABLE)),
    # The debug run-time: its DLLs (a "d" before ".dll", in any case), or its report function's message when
    # linked statically; release DLLs whose names end in a digit or "_1" are not it. A debug build that the
    # incremental linker linked starts in its table, and the debug run-time's own DLL is the run-time's.
    (("vc-debug", "64-bit", "DLL"), dict(machine=0x8664, dll=True, rich=True,
                                         imports=("KERNEL32.dll", "VCRUNTIME140D.dll", "ucrtbased.dll"))),
    (("vc-debug", "32-bit", "GUI"), dict(rich=True, linker=(12, 0), subsystem=2, imports=("MSVCR120D.dll",))),
    (("vc-debug", "64-bit", "console"), dict(machine=0x8664, rich=True, imports=("vcruntime140_1d.dll",))),
    (("vc-debug", "ARM64", "DLL"), dict(machine=0xAA64, dll=True, rich=True, imports=("KERNEL32.dll",),
                                        extra=b"_CrtDbgReport: String too long or IO Error\0")),
    (("vc", "64-bit", "DLL"), dict(machine=0x8664, dll=True, rich=True,
                                   imports=("VCRUNTIME140_1.dll", "MSVCP140.dll", "api-ms-win-crt-runtime-l1-1-0.dll"))),
    (("vc", "32-bit", "console"), dict(rich=True, imports=("MSVCRT.dll", "msvcp60.dll"))),
    (("vc-incremental", "32-bit", "console"), dict(rich=True, code=TABLE, imports=("VCRUNTIME140D.dll",))),
    (("vc-runtime-dll", "64-bit", "DLL"), dict(machine=0x8664, dll=True, rich=True, export_name="VCRUNTIME140D.dll",
                                               imports=("ucrtbased.dll",))),
    # One jump is no table.
    (("vc", "32-bit", "console"), dict(rich=True, code=b"\xe9\x10\x20\x00\x00" + b"\xcc" * 27, extra=VC6)),
    # What proves nothing: a renamed Visual C++ program is still one; Delphi's sections without Borland's
    # linker or without the run-time's strings; the static run-time's name in ASCII; Tiny C's linker version
    # with a section it never makes.
    (("vc", "32-bit", "console"), dict(rich=True, linker=(14, 16), export_name="squirrel.com", extra=VC6)),
    (("other", "32-bit", "console"), dict(linker=(2, 25), sections=("CODE", "DATA"))),
    (("other", "32-bit", "console"), dict(linker=(2, 40), sections=("CODE", "DATA"), extra=DELPHI)),
    # For x64: Delphi's sections with only the weak marks, or the key without Delphi's sections; and for
    # x86, .didata needs Borland's linker as CODE does.
    (("other", "64-bit", "GUI"), dict(machine=0x8664, linker=(8, 0), subsystem=2, sections=(".text", ".itext"),
                                      extra=b"TObject\0Borland")),
    (("other", "64-bit", "GUI"), dict(machine=0x8664, linker=(8, 0), subsystem=2, extra=DELPHI)),
    (("other", "32-bit", "console"), dict(linker=(2, 40), sections=(".text", ".didata"), extra=DELPHI)),
    # C++Builder's run-time DLL without Borland's marks, Borland's marks alone, and the hook's name
    # elsewhere than at the entry.
    (("other", "32-bit", "DLL"), dict(linker=(5, 0), dll=True, imports=("cc3250mt.dll",))),
    (("other", "32-bit", "console"), dict(linker=(5, 0), extra=BCB)),
    (("other", "32-bit", "console"), dict(linker=(5, 0), code=b"\x90" + HOOK)),
    (("other", "64-bit", "DLL"), dict(machine=0x8664, dll=True, extra=b"CorExitProcess\0mscoree.dll")),
    (("other", "32-bit", "console"), dict(linker=(6, 0), sections=(".text", ".tls"))),
    (("other", "1C4", "console"), dict(machine=0x1C4, linker=(2, 40))),
])
def test_each_family_by_what_its_structure_proves(want, fields):
    assert label(image(**fields)) == want


def test_every_family_is_one_the_keys_know():
    for fields in (dict(), dict(rich=True), dict(sections=("UPX0", "UPX1")), dict(linker=(6, 0), sections=(".text",))):
        assert label(image(**fields))[0].split()[0] in FAMILIES


def test_the_upx_version_comes_from_its_block_in_the_headers():
    made = bytearray(image(sections=("UPX0", "UPX1", ".rsrc")))
    made[0x3E0:0x3E9] = b"3.94\0UPX!"
    assert label(bytes(made)) == ("upx 3.94", "32-bit", "console")
    made[0x3E0:0x3E4] = b"\0\0\0\0"
    assert label(bytes(made)) == ("upx ?", "32-bit", "console")


def test_imports_export_name_and_entry_are_read_from_their_tables():
    read = parse(image(imports=("KERNEL32.dll", "cygwin1.dll"), export_name="MSVCP140.dll", rich=True))
    assert read.imports == ["kernel32.dll", "cygwin1.dll"]
    assert read.export_name == "msvcp140.dll"
    assert (read.entry, read.rich, read.linker) == (0x1000, True, (14, 0))
    assert [s[0] for s in read.sections] == [".text", ".rdata"]


def test_cut_and_spoiled_files_give_a_label_or_none_never_an_exception():
    good = image(imports=("cygwin1.dll",), export_name="x.dll")
    for data in (b"", b"MZ", b"ZM" + good[2:], good[:0x84], good[:0x97]):  # no whole COFF header
        assert label(data) is None
    # Cut anywhere after the COFF header: the tables that are gone are not read.
    assert label(good[:0x100]) == ("other", "32-bit", "console")
    for cut in (0x178, 0x200, 0x3FF, 0x500, 0x610, 0x700, 0x70A):
        assert label(good[:cut]) == ("other", "32-bit", "console")
    assert label(good[:0x70B]) == ("cygwin", "32-bit", "console")  # the name whole, its zero cut off
    spoiled = bytearray(good)
    struct.pack_into("<H", spoiled, 0x86, 0xFFFF)  # 65535 sections
    struct.pack_into("<I", spoiled, 0x80 + 24 + 92, 0xFFFFFFFF)  # as many directories
    struct.pack_into("<I", spoiled, 0x80 + 24 + 104, 0xFFFFFFF0)  # the import table far outside
    assert label(bytes(spoiled)) == ("other", "32-bit", "console")
    struct.pack_into("<I", spoiled, 0x3C, 0xFFFFFFFF)  # the PE header past the end
    assert label(bytes(spoiled)) is None
    # An import table whose descriptors run to the end of the file without a zero one.
    endless = bytearray(image(imports=("a.dll",)))
    endless[0x614:0x700] = b"\x01" * (0x700 - 0x614)
    assert parse(bytes(endless)).imports[0] == "a.dll"


def test_only_a_visual_cpp_image_is_incrementally_linked():
    assert is_incremental_file(image(rich=True, code=TABLE))
    assert not is_incremental_file(image(linker=(2, 40), code=TABLE, extra=MINGW))
    assert not is_incremental_file(image(rich=True, code=b"\xcc" * 5 + TABLE))
    assert not is_incremental_file(b"MZ")


@pytest.mark.parametrize("a, b, same", [
    ("perl532.dll", "perl538.dll", True),
    ("snoretoast-x64.exe", "snoretoast-x86.exe", True),
    ("ISCC.exe", "iscc.exe", True),
    ("Setup.e32", "SetupLdr.e32", False),
    ("cygz.dll", "cygzstd-1.dll", False),
])
def test_a_product_is_the_name_without_its_digits(a, b, same):
    assert (product_of(pathlib.Path("x/" + a)) == product_of(pathlib.Path("y/" + b))) == same


def test_products_take_turns_and_later_versions_go_to_set_b():
    chosen = {}
    key, other_key = ("cygwin", "64-bit", "program"), ("cygwin", "64-bit", "DLL")
    got = [product_set(chosen, k, p) for k, p in ((key, "ls"), (key, "cat"), (other_key, "cygz"), (key, "ls"),
                                                   (key, "cat"), (key, "dd"), (other_key, "cygz"))]
    assert got == ["A", OTHER, "A", "B", OTHER, "A", "B"]


def test_labelled_files_go_under_their_structure_by_product(tmp_path):
    files = {"a/bash.exe": image(machine=0x8664, imports=("cygwin1.dll",)),
             "a/cat.exe": image(machine=0x8664, subsystem=2, imports=("cygwin1.dll",)),
             "b/bash.exe": image(machine=0x8664, imports=("cygwin1.dll", "user32.dll")),
             "c/Squirrel.com": image(rich=True, imports=("VCRUNTIME140.dll",)),
             "c/own.dll": image(rich=True, dll=True),  # Visual C++ without its run-time: left out
             "c/readme.txt": b"MZ but no image",
             "d/other.dll": image(linker=(2, 40), dll=True)}
    files["b/copy.exe"] = files["a/cat.exe"]  # the same contents: counted once, as the first
    for name, data in files.items():
        (tmp_path / name).parent.mkdir(exist_ok=True)
        (tmp_path / name).write_bytes(data)
    samples, seen = {}, set()
    add_labelled(tmp_path, samples, seen, {})
    assert {k: [p.relative_to(tmp_path).as_posix() for p in v] for k, v in samples.items()} == {
        ("cygwin", "64-bit", "program", "A"): ["a/bash.exe"],
        ("cygwin", "64-bit", "program", OTHER): ["a/cat.exe"],
        ("cygwin", "64-bit", "program", "B"): ["b/bash.exe"],
        ("msvc", "32-bit", "", "A"): ["c/Squirrel.com"]}
    assert len(seen) == 4
    # A row whose files go into one set whole: every file there, and its products keep that side apart from
    # the turns, so that no product is both derived from and measured as another product's file.
    whole, sides = {}, {}
    add_labelled(tmp_path, whole, set(), {}, "A", sides=sides)
    assert {k: len(v) for k, v in whole.items()} == {("cygwin", "64-bit", "program", "A"): 3,
                                                      ("msvc", "32-bit", "", "A"): 1}
    assert sides[(("msvc", "32-bit", ""), "squirrel.com")] == "A"
    # Then a row of the other products, and rows by product: a release of a product of set A joins set B
    # with the other products, a product of set A is set A's first and set B's after, one that the other
    # products hold stays there, and only a new product takes its turn.
    others, chosen, program = {}, {}, ("cygwin", "64-bit", "program")
    sides[(program, "ls.exe")] = OTHER
    add_labelled(tmp_path / "b", others, set(), chosen, OTHER, sides=sides)
    assert {k: [p.name for p in v] for k, v in others.items()} == {program + ("B",): ["bash.exe"],
                                                                    program + (OTHER,): ["copy.exe"]}
    got = [product_set(chosen, program, p, sides=sides)
           for p in ("bash.exe", "ls.exe", "dd.exe", "bash.exe", "ls.exe", "cp.exe")]
    assert got == ["A", OTHER, "A", "B", OTHER, OTHER]


def test_labelled_families_join_the_keys_their_lines_read():
    bits, kinds = ("32-bit", "64-bit", "ARM64"), ("console", "GUI", "DLL")
    assert labelled_key(("mingw-gnu", "64-bit", "GUI")) == ("mingw", "64-bit", "GUI")
    assert labelled_key(("llvm-mingw", "32-bit", "DLL")) == ("clang-crt", "32-bit", "DLL")
    assert labelled_key(("vc", "ARM64", "DLL")) == ("msvc-dll", "ARM64", "")
    assert labelled_key(("vc", "ARM64", "GUI")) == ("msvc", "ARM64", "")
    assert labelled_key(("cygwin", "64-bit", "GUI")) == labelled_key(("cygwin", "64-bit", "console"))
    assert labelled_key(("msys2", "32-bit", "GUI")) == ("msys2", "32-bit", "program")
    assert labelled_key(("msys2", "64-bit", "DLL")) == ("msys2", "64-bit", "DLL")
    assert labelled_key(("cbuilder", "32-bit", "GUI")) == ("cbuilder", "32-bit", "program")
    assert labelled_key(("delphi", "64-bit", "DLL")) == ("delphi", "64-bit", "DLL")
    assert {labelled_key(("vc-incremental", "64-bit", k)) for k in kinds} == {("msvc-incremental", "64-bit", "")}
    assert labelled_key(("vc-debug", "ARM64", "DLL")) == ("msvc-debug", "ARM64", "DLL")
    assert labelled_key(("vc-debug", "64-bit", "GUI")) == labelled_key(("vc-debug", "64-bit", "console"))
    assert labelled_key(("vc-debug", "64-bit", "GUI")) == ("msvc-debug", "64-bit", "program")
    assert labelled_key(("upx 3.03", "32-bit", "GUI")) == labelled_key(("upx ?", "32-bit", "console"))
    assert labelled_key(("upx 3.94", "64-bit", "DLL")) == ("upx-release", "64-bit", "DLL")
    assert labelled_key(("vc-runtime-dll", "32-bit", "DLL")) == ("msvc-dll", "32-bit", "")
    assert labelled_key(("mingw.org", "32-bit", "console")) == ("mingw-org", "32-bit", "program")
    assert labelled_key(("mingw.org", "32-bit", "DLL")) == ("mingw-org", "32-bit", "DLL")
    assert labelled_key(("dotnet-mixed", "64-bit", "DLL")) == ("dotnet-mixed", "64-bit", "")
    for left_out in ("other", "fpc", "tcc", "vc-no-run-time"):
        assert all(labelled_key((left_out, b, k)) is None for b in bits for k in kinds)
