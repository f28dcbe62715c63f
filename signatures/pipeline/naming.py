"""What vexa says of files, with a signature file: the name it gives each
and the 32 bytes it dumps at the entry point, from vexa-scan's JSON
records (one process over many files; the differential tests hold every
field of a record to vexa's own report, byte for byte)."""
import json
import os
import pathlib
import tempfile
from dataclasses import dataclass
from typing import Dict, List, Mapping, Optional, Sequence

from .common import run

UNKNOWN = "Unknow!"
# The bytes of paths one vexa-scan command is given, far below the system's limit on a command line.
ARGUMENT_BYTES = 128 * 1024


@dataclass(frozen=True)
class Verdict:
    image: bool  # vexa reports on the file as a PE image
    name: str  # the name on the report's last line: a line's, Unknow!, or the failure for a file that is no image
    code: Optional[bytes]  # the entry point's 32 bytes; None without an image or with an entry address of 0


def verdict_of(record: Mapping[str, object]) -> Verdict:
    """The verdict of one vexa-scan --json record."""
    if record.get("status") != "ok":
        return Verdict(False, str(record.get("status")), None)
    if "signature_hex" in record:
        name = bytes.fromhex(str(record["signature_hex"])).decode(errors="replace")
    else:
        name = UNKNOWN if record.get("signature") is None else str(record["signature"])
    code = bytes.fromhex(str(record["code_dump"])) if record.get("entry_rva") else None
    return Verdict(True, name, code)


def path_of(record: Mapping[str, object]) -> str:
    """The path a record is of, as this process names the file (a path
    that is not UTF-8 comes in hex too)."""
    if "path_hex" in record:
        return os.fsdecode(bytes.fromhex(str(record["path_hex"])))
    return str(record["path"])


def batches(paths: Sequence[str]) -> List[List[str]]:
    """The paths in runs of at most ARGUMENT_BYTES (at least one path each)."""
    runs: List[List[str]] = []
    size = 0
    for path in paths:
        if not runs or size + len(path) + 1 > ARGUMENT_BYTES:
            runs.append([])
            size = 0
        runs[-1].append(path)
        size += len(path) + 1
    return runs


def scan(vexa_scan: pathlib.Path, paths: Sequence[pathlib.Path], text: str) -> List[Verdict]:
    """What vexa says of each file with a signature file of `text`, in the
    order of `paths`."""
    wanted = [str(pathlib.Path(p).absolute()) for p in paths]
    found: Dict[str, Verdict] = {}
    with tempfile.TemporaryDirectory() as folder:
        signatures = pathlib.Path(folder, "VEXA.SIG")
        signatures.write_bytes(text.encode())
        for part in batches(sorted(set(wanted))):
            result = run([str(vexa_scan), "--json", "--quiet", "--signatures", str(signatures), *part], cwd=folder)
            if result.returncode not in (0, 1):  # 1: some file could not be read, and has its record
                raise RuntimeError("%s: %s" % (vexa_scan, result.stderr.decode(errors="replace").strip()))
            for line in result.stdout.decode(errors="replace").splitlines():
                record = json.loads(line)
                found[path_of(record)] = verdict_of(record)
    missing = [p for p in wanted if p not in found]
    if missing:
        raise RuntimeError("%s gave no record of %s" % (vexa_scan, missing[0]))
    return [found[p] for p in wanted]


def names(vexa_scan: pathlib.Path, paths: Sequence[pathlib.Path], text: str) -> List[str]:
    """The names vexa gives the files with a signature file of `text`."""
    return [v.name for v in scan(vexa_scan, paths, text)]
