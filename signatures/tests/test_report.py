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


def test_a_table_lines_up_under_a_title_longer_or_shorter_than_its_rows():
    from pipeline.score import table

    for title, rows in (("family (other products)", [("Go", 6, 6, 0, 0), ("Fake", 2, 0, 0, 2)]),
                        ("f", [("NSIS plug-ins", 48, 3, 45, 0)])):
        lines = table(rows, title)
        assert len({len(line) for line in lines}) == 1
        assert [line.count("|") for line in lines] == [6] * (len(rows) + 2)
        assert lines[0].startswith("| " + title + " ")
        assert lines[2].endswith("| %11d |" % rows[0][4])
