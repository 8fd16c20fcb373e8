# Reformats CTest's report so that it stays within 100 columns: CTest pads every result line to
# its longest test name, and prints a "Start" line per test that the result line repeats.
# Output of failing tests, the summary and every other line pass through unchanged.
#
#   ctest ... | awk -f scripts/test-lines.awk
/^ *Start +[0-9]+: / { next }

match($0, /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /) {
    head = substr($0, 1, RLENGTH)
    rest = substr($0, RLENGTH + 1)
    if (match(rest, / \.+( +|\*\*\*)/)) {
        name = substr(rest, 1, RSTART - 1)
        tail = substr(rest, RSTART + RLENGTH)
        seconds = ""
        if (match(tail, / +[0-9.]+ sec$/)) {
            seconds = substr(tail, RSTART, RLENGTH)
            tail = substr(tail, 1, RSTART - 1)
            sub(/^ +/, "", seconds)
            sub(/ sec$/, " s", seconds)
        }
        split(head, parts, " ")
        printf "%7s %-7s %8s  %s\n", parts[1], tail, seconds, name
        fflush()
        next
    }
}

{ print; fflush() }
