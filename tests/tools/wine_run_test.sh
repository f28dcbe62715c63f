#!/bin/sh
# tools/wine-run and the comparison of the platforms tell Wine's failures
# from the program's alike: a stand-in for wine on the PATH fails the first
# starts the way Wine does (its launcher's messages, no output, a status no
# program of ours gives, a SIGSEGV, a start that never ends), and the run must be tried again, with
# a line saying so; a program's own failure, and one that Wine fails every
# time, must still fail. Usage: wine_run_test.sh TOOLS_FOLDER
set -u
tools=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-run-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/prefix"
touch "$work/prefix/.vexa-ready"
# The stand-in: FAILS says how many starts fail, and HOW how; every start
# is counted in the file "starts". Then it runs its program as Wine would.
cat >"$work/bin/wine" <<'STANDIN'
#!/bin/sh
n=$(($(cat "$WORK/starts" 2>/dev/null || echo 0) + 1))
echo "$n" >"$WORK/starts"
if [ "$n" -le "$FAILS" ]; then
    case $HOW in
        launcher)
            echo "Application could not be started, or no application associated with the specified file." >&2
            echo "ShellExecuteEx failed: Internal error." >&2
            exit 1 ;;
        silent) exit 0 ;;
        status) echo "some output"; exit 53 ;;
        segv) echo "partial"; exit 139 ;;
        hang) echo "started"; sleep 600 ;;
    esac
fi
exec "$@"
STANDIN
chmod +x "$work/bin/wine"
# The programs run: one that passes, one that fails as a test does.
printf '#!/bin/sh\necho "[  PASSED  ] 1 test."\n' >"$work/pass.exe"
printf '#!/bin/sh\necho "[  FAILED  ] 1 test."\nexit 1\n' >"$work/fail.exe"
chmod +x "$work/pass.exe" "$work/fail.exe"
failures=0
# check NAME WANTED_STATUS WANTED_STARTS WANTED_NOTES FAILS HOW [--test] PROGRAM
check() {
    name=$1 want_status=$2 want_starts=$3 want_notes=$4
    shift 4
    rm -f "$work/starts" "$work/prefix.retries"
    status=0
    FAILS=$1 HOW=$2 WORK=$work PATH="$work/bin:$PATH" VEXA_WINE_ATTEMPTS=3 VEXA_WINE_LIMIT=2 \
        "$tools/wine-run" $3 "$work/prefix" "$4" >"$work/out" 2>"$work/err" || status=$?
    starts=$(cat "$work/starts")
    notes=$(grep -c '^wine-run: Wine failed to run .*; running again$' "$work/err" || true)
    logged=0
    [ ! -f "$work/prefix.retries" ] || logged=$(grep -c 'running again$' "$work/prefix.retries" || true)
    if [ "$status" != "$want_status" ] || [ "$starts" != "$want_starts" ] ||
        [ "$notes" != "$want_notes" ] || [ "$logged" != "$want_notes" ]; then
        echo "FAILED: $name: status $status (wanted $want_status), $starts starts (wanted $want_starts)," \
            "$notes notes and $logged logged (wanted $want_notes)"
        cat "$work/err"
        failures=$((failures + 1))
    else
        echo "passed: $name"
    fi
}
check "a test whose first start Wine's launcher refuses passes" 0 2 1 1 launcher --test "$work/pass.exe"
check "a test that wrote nothing is started again" 0 3 2 2 silent --test "$work/pass.exe"
check "a status no test gives is Wine's" 0 2 1 1 status --test "$work/pass.exe"
check "Wine's SIGSEGV is tried again for any program" 0 2 1 1 segv "" "$work/pass.exe"
check "a test that never ends is stopped and started again" 0 2 1 1 hang --test "$work/pass.exe"
check "a start Wine fails every time still fails" 1 3 2 9 launcher --test "$work/pass.exe"
check "a test's own failure is not tried again" 1 1 0 0 launcher --test "$work/fail.exe"
check "without --test the caller judges Wine's messages" 1 1 0 1 launcher "" "$work/pass.exe"
# A test that never ends, every time, still fails, and what it started
# is stopped with it.
printf '#!/bin/sh\nsleep 600 &\necho $! >"$WORK/child"\nwait\n' >"$work/hang.exe"
chmod +x "$work/hang.exe"
check "a test that never ends at any start fails" 124 3 2 0 launcher --test "$work/hang.exe"
# Stopped, it may stay a zombie a while where nothing reaps orphans.
if ps -o stat= -p "$(cat "$work/child")" | grep -q -v '^Z'; then
    echo "FAILED: what the stopped test started is still running"
    kill "$(cat "$work/child")"
    failures=$((failures + 1))
else
    echo "passed: what a stopped test started is stopped with it"
fi
# What the program wrote, and only the attempt that counts, is handed on.
rm -f "$work/starts"
FAILS=1 HOW=segv WORK=$work PATH="$work/bin:$PATH" "$tools/wine-run" --test "$work/prefix" "$work/pass.exe" \
    >"$work/out" 2>/dev/null
if [ "$(cat "$work/out")" = "[  PASSED  ] 1 test." ]; then
    echo "passed: only the counting attempt's output is seen"
else
    echo "FAILED: the output handed on is: $(cat "$work/out")"
    failures=$((failures + 1))
fi
# The comparison's judgement: against the Linux run, a line like Wine's
# that Linux wrote too is the program's, and so is no output where Linux
# wrote none.
. "$tools/wine-failure.sh"
printf 'wine: a name the program prints\n' >"$work/o"
: >"$work/e"
judged() {
    why=$(wine_failure "$1" "0 1 2" "$work/o" "$work/e" "$2" "$3")
    if { [ -n "$why" ] && [ "$4" = wine ]; } || { [ -z "$why" ] && [ "$4" = program ]; }; then
        echo "passed: judged $5"
    else
        echo "FAILED: judged $5 as \"$why\""
        failures=$((failures + 1))
    fi
}
judged 0 1 1 program "a Wine-like line Linux wrote too as the program's"
judged 0 0 1 wine "a Wine-like line Linux did not write as Wine's"
judged 3 1 1 wine "a status the program never gives as Wine's"
: >"$work/o"
judged 0 0 0 program "no output where Linux wrote none as the program's"
judged 0 0 1 wine "no output where Linux wrote some as Wine's"
[ "$failures" -eq 0 ]
