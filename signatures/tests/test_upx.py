"""The builds that pack samples with another release's UPX: one per file
picked and method, keyed by the file's machine and kind and by the method
(LZMA or NRV), run by that release's own loader."""
import pathlib

from pipeline.build import identity
from pipeline.sources import SETS, UPX_METHODS, Source
from pipeline.upx import builds
from test_label import image


def release_root(folder: pathlib.Path) -> pathlib.Path:
    """An unpacked release, as far as builds() looks at it: its loader."""
    (folder / "lib" / "x86_64-linux-gnu").mkdir(parents=True)
    (folder / "lib" / "x86_64-linux-gnu" / "ld-linux-x86-64.so.2").write_bytes(b"")
    return folder


def test_each_method_packs_each_file_picked_under_the_key_of_its_decompressor(tmp_path):
    files = {"a.exe": image(), "b.dll": image(dll=True), "c.exe": image(machine=0x8664)}
    samples = {}
    for half in SETS:
        for name, data in files.items():
            (tmp_path / half).mkdir(exist_ok=True)
            (tmp_path / half / name).write_bytes(data)
        samples[("mingw", "any", "", half)] = sorted((tmp_path / half).iterdir())
    root = release_root(tmp_path / "root")
    made = builds(Source("upx", "upx", ("upx-ucl",), ("trixie",), options=UPX_METHODS), root, ["upx-ucl=4"], samples)
    assert len(made) == len(SETS) * len(files) * len(UPX_METHODS)
    # Within a set, every method and file gives a sample of its own name.
    assert len({(b.key[-1], b.name) for b in made}) == len(made)
    assert sum("--small" in b.steps[0] for b in made) == len(SETS) * len(files)
    for build in made:
        (step,) = build.steps
        method = [m for m in UPX_METHODS if m and m in step] or [""]
        packed = step[-1]
        bits = "64-bit" if packed.endswith("c.exe") else "32-bit"
        kind = "DLL" if packed.endswith(".dll") else "program"
        # Only --lzma changes the decompressor's family; --small packs with NRV and a smaller NRV stub.
        assert build.key == ("upx", bits, kind, "lzma" if method == ["--lzma"] else "nrv", build.key[-1])
        assert step[0].endswith("ld-linux-x86-64.so.2") and step[step.index("-o") + 1] == build.name
    # Where the release is unpacked plays no part in the key; the file packed does, by its contents.
    moved = builds(Source("upx", "upx", ("upx-ucl",), ("trixie",), options=UPX_METHODS),
                   release_root(tmp_path / "elsewhere"), ["upx-ucl=4"], samples)
    assert [identity(b, "v") for b in made] == [identity(b, "v") for b in moved]
