"""Names: of npm folders, of files as vexa-scan's records give them, of
header fields, and of the lines in the signature file."""
import io
import os
import pathlib
import tarfile

import pytest

from pipeline import npm, pe
from pipeline.derive import (Line, derive, drop_covered, joint_names, members_of, options_of, parse_lines,
                             signature_file, subsumes)
from pipeline.groups import Group
from pipeline.report import Report
from pipeline.naming import ARGUMENT_BYTES, UNKNOWN, Verdict, batches, names, scan, verdict_of
from pipeline.sources import NOT_COVERED


@pytest.mark.parametrize("package, folder", [
    ("@esbuild/win32-x64@0.28.2", "esbuild-win32-x64-0.28.2"),
    ("7zip-bin@5.2.0", "7zip-bin-5.2.0"),
    ("@sentry/cli-win32-i686@2.40.0", "sentry-cli-win32-i686-2.40.0"),
])
def test_npm_folder_names(package, folder):
    assert npm.file_name(package) == folder


@pytest.mark.parametrize("name, kind, expected", [
    ("package/bin/tool.exe", tarfile.REGTYPE, True),
    ("package/lib/addon.node", tarfile.REGTYPE, True),
    ("package/x.dll", tarfile.REGTYPE, True),
    ("package/readme.md", tarfile.REGTYPE, False),
    ("/etc/evil.exe", tarfile.REGTYPE, False),
    ("package/../../evil.exe", tarfile.REGTYPE, False),
    ("package/link.exe", tarfile.SYMTYPE, False),
    ("package/dir.exe", tarfile.DIRTYPE, False),
])
def test_npm_unpacks_regular_windows_files_inside_its_folder(name, kind, expected):
    member = tarfile.TarInfo(name)
    member.type = kind
    assert npm.wanted(member) == expected


def image(machine=0x14C, characteristics=0x0102, magic=0x10B, subsystem=3, clr=0, tls=0, size=None):
    """A PE header: MZ, the offset of the PE signature, COFF and optional
    header fields at their positions."""
    data = bytearray(0x40 + 24 + 240)
    data[0:2] = b"MZ"
    data[60:64] = (0x40).to_bytes(4, "little")
    data[0x40:0x44] = b"PE\0\0"
    data[0x44:0x46] = machine.to_bytes(2, "little")
    data[0x40 + 22:0x40 + 24] = characteristics.to_bytes(2, "little")
    data[0x40 + 24:0x40 + 26] = magic.to_bytes(2, "little")
    data[0x40 + 24 + 68:0x40 + 24 + 70] = subsystem.to_bytes(2, "little")
    wide = magic == 0x20B
    for index, value in ((14, clr), (9, tls)):
        at = 0x40 + pe.directory_entry(wide, index) + 4
        data[at:at + 4] = value.to_bytes(4, "little")
    return bytes(data[:size])


@pytest.mark.parametrize("data, machine, dll, clr", [
    (image(), 0x14C, False, False),
    (image(0x8664, 0x2022, 0x20B, clr=72), 0x8664, True, True),
    (image(clr=72), 0x14C, False, True),
    (image(0x20B, clr=72), 0x20B, False, True),  # a PE32 image reads its directories at PE32 places
    (image(size=0x44 + 1), None, False, False),  # cut inside the machine field
    (b"MZ", None, False, False),
    (b"", None, False, False),
])
def test_header_fields_of_whole_and_cut_images(tmp_path, data, machine, dll, clr):
    path = tmp_path / "f.exe"
    path.write_bytes(data)
    assert pe.header_field(path, 4, 2) == machine
    assert pe.machine_of(path) == (None if machine is None else "%X" % machine)
    assert pe.is_dll(path) == dll
    assert pe.is_clr(path) == clr


@pytest.mark.parametrize("data, kind", [
    (image(), "none"),
    (image(tls=24), "data"),  # a directory whose callbacks lie in no section
    (image(tls=24, size=0x40 + 100), "none"),  # the directory's size is cut off
    (b"MZ" + b"\xff" * 100, "none"),  # e_lfanew far past the end
])
def test_tls_kind(data, kind):
    assert pe.tls_kind(data) == kind


CODE = bytes(range(32))


@pytest.mark.parametrize("record, said", [
    ({"status": "ok", "entry_rva": 4096, "code_dump": CODE.hex().upper(), "signature": "Go - 64-bit program"},
     Verdict(True, "Go - 64-bit program", CODE)),
    ({"status": "ok", "entry_rva": 4096, "code_dump": CODE.hex(), "signature": None}, Verdict(True, UNKNOWN, CODE)),
    # A name with bytes that JSON does not carry as they are comes in hex.
    ({"status": "ok", "entry_rva": 4096, "code_dump": CODE.hex(), "signature": "A\\x01B", "signature_hex": "410142"},
     Verdict(True, "A\x01B", CODE)),
    # An entry address of 0: vexa dumps what follows the headers, which is no entry code.
    ({"status": "ok", "entry_rva": 0, "code_dump": CODE.hex(), "signature": None}, Verdict(True, UNKNOWN, None)),
    ({"status": "* Error: file is not a PE!", "size": 2}, Verdict(False, "* Error: file is not a PE!", None)),
    ({"status": "* Error: File not found!", "size": None, "reason": "No such file or directory"},
     Verdict(False, "* Error: File not found!", None)),
])
def test_a_vexa_scan_record_gives_the_name_and_the_entry_code(record, said):
    assert verdict_of(record) == said


def test_paths_are_given_in_runs_that_a_command_line_holds():
    paths = ["/c/%05d" % n for n in range(40000)]
    runs = batches(paths)
    assert [p for run in runs for p in run] == paths
    assert len(runs) > 1 and all(sum(len(p) + 1 for p in run) <= ARGUMENT_BYTES for run in runs)
    assert batches(["x" * (ARGUMENT_BYTES + 5)]) == [["x" * (ARGUMENT_BYTES + 5)]]  # a long path runs alone
    assert batches([]) == []


VEXA_SCAN = pathlib.Path(__file__).resolve().parents[2] / "build" / "ci" / "vexa-scan"


@pytest.mark.skipif(not VEXA_SCAN.exists(), reason="vexa-scan is not built (cmake --build --preset ci)")
def test_one_vexa_scan_names_every_file_in_the_order_given(tmp_path):
    from test_label import image as pe_image  # the labeller's images: code at the entry, 55 8B EC

    odd = os.fsdecode(b"\x01 \xff \xc3\xa9.exe")  # a control byte, a byte that is no UTF-8, an accent
    files = {"b.exe": pe_image(), "a.exe": pe_image(code=b"\x31\xc0\xc3" + b"\x90" * 29), "short.exe": b"MZ",
             "zero.exe": pe_image()[:0x80 + 24 + 16] + bytes(4) + pe_image()[0x80 + 24 + 20:], odd: pe_image()}
    for name, data in files.items():
        (tmp_path / name).write_bytes(data)
    paths = [tmp_path / n for n in ("b.exe", "short.exe", "a.exe", "zero.exe", "b.exe", "missing.exe", odd)]
    said = scan(VEXA_SCAN, paths, "Frame, 55 8B EC\r\n")
    assert [v.name for v in said[:4]] == ["Frame", "* Error: file too short to be a valid PE!", UNKNOWN, UNKNOWN]
    assert said[0].code == files["b.exe"][0x400:0x420] and said[2].code == files["a.exe"][0x400:0x420]
    assert [v.image for v in said] == [True, False, True, True, True, False, True]
    assert said[3].code is None and said[4] == said[0] == said[6]
    assert said[5] == Verdict(False, "* Error: File not found!", None)
    assert names(VEXA_SCAN, paths[:1], "Other, 55 8B\r\n") == ["Other"]


def test_sigmake_lines_and_options():
    assert parse_lines("A, 55 8B\r\nB (variant 2), E8 ?? ?? ?? ??\r\n") == [Line("A", "55 8B"),
                                                                          Line("B (variant 2)", "E8 ?? ?? ?? ??")]
    assert parse_lines("") == []
    grp = Group("G", "F", "G", (), (), "o", min_fixed=2, past_code=True, end_at_jump=True)
    assert options_of(grp) == ["--min-fixed", "2", "--past-code", "--end-at-jump"]
    assert options_of(Group("G", "F", "G", (), (), "o")) == ["--min-fixed", "8"]
    assert options_of(Group("G", "F", "G", (), (), "o", min_fixed=20, next_routine=True)) == [
        "--min-fixed", "20", "--next-routine"]
    assert options_of(Group("G", "F", "G", (), (), "o", end_at_call=True)) == ["--min-fixed", "8", "--end-at-call"]


def test_the_members_file_gives_the_samples_in_lines():
    assert members_of("A\t/s/one.exe\nA (variant 2)\t/s/two.exe\nA\t/s/three.exe\n") == {
        "/s/one.exe", "/s/two.exe", "/s/three.exe"}
    assert members_of("") == set()


VEXA_SIGMAKE = VEXA_SCAN.with_name("vexa-sigmake")


@pytest.mark.skipif(not VEXA_SIGMAKE.exists(), reason="vexa-sigmake is not built (cmake --build --preset ci)")
def test_the_samples_that_no_line_holds_go_to_the_report(tmp_path):
    from test_label import image as pe_image

    outside = bytearray(pe_image())
    outside[0x80 + 24 + 16:0x80 + 24 + 20] = (0x9000).to_bytes(4, "little")  # the entry in no section
    own = b"\x8b\x44\x24\x04\x8b\x4c\x24\x08" + bytes(range(1, 25))  # 27 fixed bytes, the rest operands
    files = {"one.exe": pe_image(), "two.exe": pe_image(extra=b"x"), "short.exe": b"MZ", "outside.exe": bytes(outside),
             "own.exe": pe_image(code=own)}
    for name, data in files.items():
        (tmp_path / name).write_bytes(data)
    report = Report(tmp_path / "report.txt", io.StringIO())
    grp = Group("Frame", "F", "Frame", (), (), "o", min_fixed=28)
    made = derive(VEXA_SIGMAKE, grp, [tmp_path / n for n in files], report)
    assert [line.name for line in made] == ["Frame"]
    # Not an image, an image without code at its entry point, and a sample whose line would be too short.
    assert report.lines == ["Frame: %s: in no line" % (tmp_path / n) for n in ("short.exe", "outside.exe", "own.exe")]


@pytest.mark.skipif(not VEXA_SCAN.exists(), reason="vexa-scan is not built (cmake --build --preset ci)")
def test_a_line_that_names_another_groups_samples_takes_the_joint_name_of_its_family(tmp_path, capsys):
    from test_label import image as pe_image

    frame = b"\x55\x8b\xec\x90"
    for name, code in (("frame.exe", frame), ("other.exe", frame), ("own.exe", b"\x31\xc0")):
        (tmp_path / name).write_bytes(pe_image(code=code.ljust(32, b"\xcc")))
    one = Group("A - one", "A", "A", (tmp_path / "frame.exe",), (), "o")
    two = Group("A - two", "A", "A", (tmp_path / "frame.exe",), (), "o")
    elsewhere = Group("B", "B", "B", (tmp_path / "other.exe", tmp_path / "own.exe"), (), "o")
    derived = [(one, [Line("A - one", "55 8B EC")]), (two, [Line("A - two", "E9"),
                                                             Line("A - two (variant 2)", "55 8B EC 90")]),
               (elsewhere, [Line("B", "31 C0")])]
    renamed = joint_names(VEXA_SCAN, derived)
    # The longer line names both groups' samples: it takes the family's joint name, with its variant's number;
    # the others keep theirs.
    assert renamed == [(one, [Line("A - one", "55 8B EC")]), (two, [Line("A - two", "E9"),
                                                                    Line("A (variant 2)", "55 8B EC 90")]),
                       (elsewhere, [Line("B", "31 C0")])]
    assert derived[1][1][1] == Line("A - two (variant 2)", "55 8B EC 90")  # new lists: those given stand
    # Another family's sample that the line names is said, not renamed into.
    assert capsys.readouterr().err == "B: a sample of it is named A - two (variant 2)\n"


def test_the_signature_file_notes_origins_and_drops_repeated_tokens():
    one = Group("One", "F", "One", ("a", "b"), (), "toolchain one")
    two = Group("Two", "F", "Two", ("c",), (), "toolchain two")
    three = Group("Three", "F", "Three", ("d",), (), "toolchain three")
    text = signature_file([(one, [Line("One", "55 8B EC"), Line("One (variant 2)", "90 90")]),
                           (two, [Line("Two", "55 8B EC")]), (three, [Line("Three", "C3")])])
    lines = text.split("\r\n")
    assert text.endswith("\r\n") and "\n" not in text.replace("\r\n", "")
    body = [l for l in lines if l and not l.startswith("#Vexa") and not l.startswith("#Each")
            and not l.startswith("#layout") and l not in NOT_COVERED]
    assert body == ["#from toolchain one: 2 samples", "One, 55 8B EC", "One (variant 2), 90 90",
                    "#from toolchain three: 1 sample", "Three, C3"]
    assert lines[-len(NOT_COVERED) - 1:-1] == list(NOT_COVERED)


@pytest.mark.parametrize("general, specific, covers", [
    ("48 8B 05 ?? C7 E9", "48 8B 05 ?? C7 E9 ?? 66 66 2E", True),  # a line that ends at the jump covers its fill
    ("48 ?? 05", "48 8B 05", True),
    ("48 8B 05", "48 8B 05", True),
    ("48 8B 05", "48 ?? 05", False),  # a byte the longer line leaves open
    ("48 8B 05 E9", "48 8B 05", False),  # longer than the line
    ("48 8B 06", "48 8B 05 E9", False),
])
def test_which_line_covers_which(general, specific, covers):
    assert subsumes(general, specific) == covers


def test_a_line_that_its_compiler_covers_is_dropped_from_a_group_it_built():
    compiler = Group("MinGW-w64 GCC/Clang - 64-bit DLL", "MinGW", "MinGW-w64 GCC/Clang - 64-bit DLL", (), (), "m")
    built = Group("Wine built-in - 64-bit DLL", "Wine", "Wine built-in - 64-bit module", (), (), "w",
                  built_by="MinGW-w64 GCC")
    other = Group("Go - 64-bit program", "Go", "Go - 64-bit program", (), (), "g")
    derived = [(compiler, [Line("MinGW-w64 GCC/Clang - 64-bit DLL", "48 8B 05 ?? C7 E9")]),
               (built, [Line("Wine built-in - 64-bit DLL", "55 48 89 E5"),
                        Line("Wine built-in - 64-bit DLL (variant 2)", "48 8B 05 ?? C7 E9 ?? 66 66")]),
               (other, [Line("Go - 64-bit program", "48 8B 05 ?? C7 E9 ?? CC")])]
    kept = drop_covered(derived)
    assert [[line.name for line in made] for _, made in kept] == [
        ["MinGW-w64 GCC/Clang - 64-bit DLL"], ["Wine built-in - 64-bit DLL"],
        ["Go - 64-bit program"]]  # only a group that the compiler built gives its lines up
