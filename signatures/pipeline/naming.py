"""What vexa says of a file: its entry-point bytes, and the name it gives
with a signature file."""
import pathlib
import re
import tempfile
from typing import List, Optional, Sequence

from .common import run

DUMP_LINE = re.compile(rb"Code dump      : ((?:[0-9A-F]{2} ){16})\r\n {17}((?:[0-9A-F]{2} ){16})\r\n")
FINAL = "Comp/Enc/Pack  : "


def entry_bytes(report: bytes, status: int) -> Optional[bytes]:
    """The 32 entry-point bytes of a report, or None (an image without an
    entry point shows whatever follows its headers)."""
    match = DUMP_LINE.search(report)
    if status != 0 or match is None or b"\r\nEntry Point RVA: 0h\r\n" in report:
        return None
    return bytes.fromhex((match.group(1) + match.group(2)).decode())


def dump(vexa: pathlib.Path, path: pathlib.Path) -> Optional[bytes]:
    """The 32 entry-point bytes of an image, as vexa reads them, or None."""
    with tempfile.TemporaryDirectory() as empty:
        result = run([str(vexa), str(path)], cwd=empty)
    return entry_bytes(result.stdout, result.returncode)


def final_name(report: bytes) -> str:
    """The name on a report's last line."""
    last = report.rstrip(b"\r\n").split(b"\r\n")[-1].decode(errors="replace")
    return last[len(FINAL):]


def names(vexa: pathlib.Path, paths: Sequence[pathlib.Path], text: str) -> List[str]:
    """The names vexa gives the files with a signature file of `text`."""
    with tempfile.TemporaryDirectory() as folder:
        pathlib.Path(folder, "VEXA.SIG").write_bytes(text.encode())
        return [final_name(run([str(vexa), str(p)], cwd=folder).stdout) for p in paths]
