"""A run whose writing fails: one line and status 1, never a traceback."""
import errno

import pytest

from pipeline import main


@pytest.mark.parametrize("failure, said", [
    (OSError(errno.ENOSPC, "No space left on device"), "regenerate: No space left on device\n"),
    (OSError(errno.EIO, "Input/output error", "build/signatures/check-report.txt"),
     "regenerate: Input/output error: build/signatures/check-report.txt\n"),
    (OSError(errno.EMFILE, "Too many open files"), "regenerate: Too many open files\n"),
    (BlockingIOError(errno.EAGAIN, "Resource temporarily unavailable"),
     "regenerate: Resource temporarily unavailable\n"),
])
def test_a_failing_device_or_a_limit_is_named_in_one_line(monkeypatch, capsys, failure, said):
    def failing(argv):
        raise failure
    monkeypatch.setattr(main, "main", failing)
    assert main.run([]) == 1
    assert capsys.readouterr().err == said


def test_other_failures_keep_their_traceback(monkeypatch):
    def failing(argv):
        raise FileNotFoundError(errno.ENOENT, "No such file or directory", "VEXA.SIG")
    monkeypatch.setattr(main, "main", failing)
    with pytest.raises(FileNotFoundError):
        main.run([])


def test_a_run_that_ends_well_gives_its_own_status(monkeypatch):
    monkeypatch.setattr(main, "main", lambda argv: 0)
    assert main.run([]) == 0


def test_a_program_that_is_not_there_is_named_before_anything_is_collected(tmp_path, capsys):
    missing = tmp_path / "vexa-scan"
    assert main.run(["--check", "--scan", str(missing)]) == 2
    assert capsys.readouterr().err == (
        "regenerate: no program to run at %s (cmake --preset ci && cmake --build --preset ci builds it)\n" % missing)
