# Sourced by tools/wine-run and tools/compare-platforms: how a run under
# Wine is told to be Wine's failure rather than the program's, so that it
# is tried again instead of taken as a verdict on the program.

# What Wine says, on either stream, when it, not the program, fails: its
# own messages, its debug channels' lines, its launcher's refusal to start
# the program, wine-run's note of a run again.
wine_says='^(wine|wineserver|wine-run|wine client error[^:]*): |^[0-9a-f]{4}:(err|fixme|warn|trace):|^Application could not be started|^ShellExecuteEx failed'

# wine_lines FILE...: how many lines of the files read as Wine's.
wine_lines() {
    cat "$@" | grep -E -a -c "$wine_says" || true
}

# wine_failure STATUS STATUSES OUT ERR LINES WRITES: why a run that ended
# with STATUS and wrote the files OUT and ERR was Wine failing; nothing
# when it was the program's own run. STATUSES lists the exit statuses the
# program gives ("" for any); LINES is how many lines like Wine's the
# program writes itself (those of the same run on Linux); WRITES is 1 when
# the program always writes something.
wine_failure() {
    status=$1 statuses=$2 out=$3 err=$4 lines=$5 writes=$6
    if [ "$status" -eq 139 ]; then
        echo "Wine itself died by SIGSEGV"
        return
    fi
    if [ -n "$statuses" ]; then
        case " $statuses " in
            *" $status "*) ;;
            *) echo "exit status $status, which the program never gives"; return ;;
        esac
    fi
    if [ "$(wine_lines "$out" "$err")" -gt "$lines" ]; then
        echo "Wine said \"$(cat "$out" "$err" | grep -E -a -m 1 "$wine_says")\""
        return
    fi
    if [ "$writes" = 1 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
        echo "the run wrote nothing (exit status $status)"
    fi
}
