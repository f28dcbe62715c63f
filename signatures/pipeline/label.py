"""What a file's own structure proves about the code it starts in: its
family, machine and kind, from the headers, the section names, the
imports, the export name and the strings the run-times leave. A
package's name plays no part (a renamed Visual C++ program stays one).
Pure functions over the file's bytes; a cut or spoiled file gets a label
("other ..." where nothing is proven) or None where it is no PE image."""
import re
from typing import List, NamedTuple, Optional, Tuple

from .pe import Section, file_offset, machine_name, sections_of, u16, u32


class Image(NamedTuple):
    machine: int
    dll: bool
    linker: Tuple[int, int]
    subsystem: int
    entry: int  # its address
    sections: List[Section]
    imports: List[str]  # lower case
    export_name: str  # lower case
    rich: bool  # the linker's rich header, between the DOS stub and the PE signature
    clr: bool  # a .NET runtime header


def text_at(data: bytes, at: Optional[int], limit: int = 256) -> str:
    """The zero-ended string at a file offset, lower case."""
    if at is None or not 0 <= at < len(data):
        return ""
    end = data.find(b"\0", at, at + limit)
    return data[at:end if end >= 0 else at + limit].decode("latin-1").lower()


def parse(data: bytes) -> Optional[Image]:
    """The fields the labeller reads; None unless the file holds an MZ
    header and a whole COFF header after its PE signature. At most 512
    imported DLLs are read, whatever the count of the descriptors says
    (and at most pe.MAX_SECTIONS sections)."""
    if len(data) < 64 or data[:2] != b"MZ":
        return None
    pe = u32(data, 60)
    if data[pe:pe + 4] != b"PE\0\0" or pe + 24 > len(data):
        return None
    optional = pe + 24
    wide = u16(data, optional) == 0x20B
    sections = sections_of(data, pe)
    directories = optional + (112 if wide else 96)
    count = min(u32(data, directories - 4), 16)

    def directory(index: int) -> int:
        return u32(data, directories + 8 * index) if index < count else 0

    imports = []
    at = file_offset(sections, directory(1)) if directory(1) else None
    for n in range(512 if at is not None else 0):
        descriptor = at + 20 * n
        if descriptor + 20 > len(data) or data[descriptor:descriptor + 20] == bytes(20):
            break
        imports.append(text_at(data, file_offset(sections, u32(data, descriptor + 12))))
    exports = file_offset(sections, directory(0)) if directory(0) else None
    export_name = text_at(data, file_offset(sections, u32(data, exports + 12))) if exports is not None else ""
    linker = (data[optional + 2], data[optional + 3]) if optional + 4 <= len(data) else (0, 0)
    return Image(u16(data, pe + 4), bool(u16(data, pe + 22) & 0x2000), linker, u16(data, optional + 68),
                 u32(data, optional + 16), sections, imports, export_name, b"Rich" in data[64:pe],
                 directory(14) != 0)


MINGW_MARKS = (b"Mingw-w64 runtime failure", b"Mingw runtime failure", b"_CRT_MT", b"__mingw_")
DELPHI_MARKS = (b"SOFTWARE\\Borland\\Delphi\\RTL", b"Borland", b"Embarcadero", b"TObject")
# Delphi's own section names: the initialisation code and the delay-load
# imports (Microsoft's linker names the latter .didat).
DELPHI_SECTIONS = {"CODE", ".itext", ".didata"}
# C++Builder: the jump over the hook's name that its start-up code begins
# with, the run-time DLLs (cc3250mt.dll and its kin, cc64... for x64) and
# the copyright the static run-time keeps.
CBUILDER_HOOK = b"\xeb\x10fb:C++HOOK"
CBUILDER_MARKS = (b"Borland C++ - Copyright", b"Embarcadero RAD Studio", b"CodeGear C++")
CBUILDER_RUNTIME = ("cc32", "cc64")
GO_TABLES = (b"\xfb\xff\xff\xff\x00\x00", b"\xfa\xff\xff\xff\x00\x00", b"\xf0\xff\xff\xff\x00\x00",
             b"\xf1\xff\xff\xff\x00\x00")
# What Visual C++'s run-time leaves in an image that links it: the DLLs it
# imports, or (linked statically) its messages and its call of CorExitProcess.
VC_RUNTIME_IMPORTS = ("msvcr", "vcruntime1", "msvcp", "api-ms-win-crt-", "ucrtbase")
VC_RUNTIME_MARKS = (b"CorExitProcess", b"R6002", b"runtime error", b"Microsoft Visual C++ Runtime Library")
VC_RUNTIME_DLLS = ("vcruntime1", "msvcp1", "concrt1", "vccorlib1", "ucrtbase", "msvcr1")
# The debug run-time (/MDd, /MTd), whose start-up code is built without
# optimisation: its DLLs (a "d" before ".dll"), or, linked statically, its
# report function's own message.
VC_DEBUG_IMPORTS = re.compile(r"(vcruntime\d+(_\d+)?|msvcr\d+|msvcp\d+(_\d+)?|ucrtbase)d\.dll")
VC_DEBUG_MARK = b"_CrtDbgReport: String too long"
# Every family `family` gives, but UPX's, which carries its version.
FAMILIES = ("upx", "dotnet", "dotnet-mixed", "go", "cygwin", "msys2", "cbuilder", "inno-setup-stub", "inno-setup", "delphi", "fpc",
            "vc-runtime-dll", "vc-incremental", "vc-debug", "vc-no-run-time", "vc", "mingw.org", "llvm-mingw",
            "mingw-gnu", "tcc", "other")
TCC_SECTIONS = {".text", ".data", ".bss", ".idata", ".reloc", ".rsrc", ".pdata", ".edata"}


def is_upx(image: Image) -> bool:
    names = {s.name for s in image.sections}
    return "UPX0" in names and "UPX1" in names


def upx_version(data: bytes) -> str:
    """The version UPX writes just before its "UPX!" block in the headers;
    "?" where there is none."""
    at = data.find(b"UPX!", 0, 0x1000)
    if at < 0:
        return "?"
    words = [w for w in data[max(0, at - 16):at].split(b"\0") if w]
    version = bytes(c for c in words[-1] if 0x20 < c < 0x7F).decode() if words else ""
    return version or "?"


def is_go(image: Image, data: bytes) -> bool:
    """Go's build id or build information, or Go's linker (3.0) with the
    run-time's function table and names (some releases leave no id)."""
    if b"\xff Go build ID: \"" in data or b"\xff Go buildinf:" in data:
        return True
    return image.linker == (3, 0) and b"runtime.main" in data and any(m in data for m in GO_TABLES)


def is_delphi(image: Image, data: bytes) -> bool:
    """Borland's linker (2.25) with a CODE or .itext section and the
    run-time's strings; for x64, whose linker writes another version,
    Delphi's section names with the run-time's registry key itself."""
    names = {s.name for s in image.sections}
    if image.linker == (2, 25) and names & {"CODE", ".itext"}:
        return any(m in data for m in DELPHI_MARKS)
    return image.machine == 0x8664 and bool(names & DELPHI_SECTIONS) and DELPHI_MARKS[0] in data


def is_cbuilder(image: Image, data: bytes) -> bool:
    """C++Builder's start-up code at the entry (its hook), or the C++
    run-time's DLL imported beside Borland's marks."""
    at = file_offset(image.sections, image.entry)
    if at is not None and data[at:at + len(CBUILDER_HOOK)] == CBUILDER_HOOK:
        return True
    runtime = any(n.startswith(CBUILDER_RUNTIME) and n.endswith(".dll") for n in image.imports)
    return (runtime or "borlndmm.dll" in image.imports) and any(m in data for m in CBUILDER_MARKS)


def is_mingw(data: bytes) -> bool:
    return any(m in data for m in MINGW_MARKS)


def is_vc(image: Image, data: bytes) -> bool:
    """Microsoft's linker (a rich header, linker 6 to 14), or lld-link over
    Visual C++'s run-time: its DLLs imported, or the static run-time's
    CorExitProcess with mscoree.dll in UTF-16."""
    if image.rich and 6 <= image.linker[0] <= 14:
        return True
    static = b"CorExitProcess" in data and "mscoree.dll".encode("utf-16-le") in data.lower()
    if is_mingw(data):
        # mingw-w64 always imports its C run-time (msvcrt.dll or the universal CRT). lld-link over the
        # static Visual C++ run-time imports none, even with mingw-w64's own pieces linked in (its
        # pseudo-relocation code, which some toolchains carry).
        return (static and image.linker[0] >= 10
                and not any(n.startswith(("msvcrt", "crtdll") + VC_RUNTIME_IMPORTS) for n in image.imports))
    if any(n.startswith(("vcruntime1", "msvcr1", "api-ms-win-crt-runtime")) for n in image.imports):
        return True
    return static


def is_vc_debug(image: Image, data: bytes) -> bool:
    """Visual C++'s debug run-time: its DLLs imported, or its report
    function linked in."""
    return any(VC_DEBUG_IMPORTS.fullmatch(n) for n in image.imports) or VC_DEBUG_MARK in data


def is_incremental(image: Image, data: bytes) -> bool:
    """The entry is an E9 rel32 jump in a table of at least 8 of them, the
    mark of Visual C++'s incremental linker."""
    at = file_offset(image.sections, image.entry)
    if at is None or data[at:at + 1] != b"\xe9":
        return False
    return sum(data[at + d:at + d + 1] == b"\xe9" for d in range(-50, 55, 5) if at + d >= 0) >= 8


def is_tcc(image: Image) -> bool:
    names = {s.name for s in image.sections}
    return not image.rich and image.linker == (6, 0) and ".text" in names and names <= TCC_SECTIONS


def family(image: Image, data: bytes) -> str:
    if is_upx(image):
        return "upx " + upx_version(data)
    if image.clr:
        # A pure assembly imports mscoree.dll alone; a mixed-mode one (C++/CLI) brings its native run-time's
        # imports too, and its stub is followed by its linker's fill, not the compiler's zeros.
        return "dotnet" if set(image.imports) <= {"mscoree.dll"} else "dotnet-mixed"
    # Go's own linker writes 3.0. Go code that another linker linked (cgo's external linking, a Go library
    # in a DLL or in another language's program) starts in that linker's run-time, which the checks below
    # tell.
    if is_go(image, data) and image.linker == (3, 0):
        return "go"
    if "cygwin1.dll" in image.imports or image.export_name == "cygwin1.dll":
        return "cygwin"
    # MSYS2's runtime is Cygwin's under another name: its files import msys-2.0.dll (which names itself
    # so), and that name alone tells them from Cygwin's.
    if "msys-2.0.dll" in image.imports or image.export_name == "msys-2.0.dll":
        return "msys2"
    if is_cbuilder(image, data):
        return "cbuilder"
    if is_delphi(image, data):
        if image.dll or b"Inno Setup Setup Data" not in data:
            return "delphi"
        # The second stage (and the uninstaller, a copy of it) keeps the uninstall log; the stub does not.
        return "inno-setup" if b"Inno Setup Uninstall Log" in data else "inno-setup-stub"
    if b"FPC 2." in data or b"FPC 3." in data:
        return "fpc"
    if is_vc(image, data):
        if image.export_name.startswith(VC_RUNTIME_DLLS):
            return "vc-runtime-dll"
        if is_incremental(image, data):
            return "vc-incremental"
        if is_vc_debug(image, data):
            return "vc-debug"
        # Linked without the run-time, the image starts in its own code.
        if not any(n.startswith(VC_RUNTIME_IMPORTS) for n in image.imports) and not any(
                m in data for m in VC_RUNTIME_MARKS):
            return "vc-no-run-time"
        return "vc"
    if is_mingw(data):
        if b"Mingw runtime failure" in data and b"Mingw-w64 runtime failure" not in data:
            return "mingw.org"
        # GNU ld writes its own version (2.x), LLVM's lld 14.0 and later.
        return "llvm-mingw" if image.linker[0] >= 10 and not image.rich else "mingw-gnu"
    if is_tcc(image):
        return "tcc"
    return "other"


def label(data: bytes) -> Optional[Tuple[str, str, str]]:
    """(family, machine, kind) as the file proves them: the machine as
    "32-bit", "64-bit", "ARM64" (or the hex number), the kind "DLL",
    "console" or "GUI"; None for a file that is no PE image."""
    image = parse(data)
    if image is None:
        return None
    kind = "DLL" if image.dll else ("console" if image.subsystem == 3 else "GUI")
    return family(image, data), machine_name(image.machine), kind


def is_incremental_file(data: bytes) -> bool:
    """Whether a file is a Visual C++ image whose entry is in the
    incremental linker's table."""
    image = parse(data)
    return image is not None and is_vc(image, data) and is_incremental(image, data)
