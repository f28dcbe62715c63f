"""The report file and its one-line summary."""
import io

from pipeline.report import Report


def test_the_report_holds_every_line_and_the_summary_says_how_many_and_where(tmp_path):
    out = io.StringIO()
    report = Report(tmp_path / "sub" / "check.txt", out)
    report.add("a.exe: Unknow!, expected X")
    report.add("b.exe: named Y, expected X")
    report.summary("check: %d files")
    assert (tmp_path / "sub" / "check.txt").read_text() == "a.exe: Unknow!, expected X\nb.exe: named Y, expected X\n"
    assert out.getvalue() == "check: 2 files, listed in %s\n" % (tmp_path / "sub" / "check.txt")
    # The next summary starts afresh, and an empty report empties the file.
    report.summary("check: %d files")
    assert (tmp_path / "sub" / "check.txt").read_text() == ""
    assert out.getvalue().splitlines()[-1].startswith("check: 0 files, listed in ")
