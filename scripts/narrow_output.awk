#!/usr/bin/awk -f
# Narrows the build's progress lines ("[ 45%] Building CXX object ...") and
# CTest's result lines ("  3/120 Test  #7: name ....   Passed  0.01 sec") to
# at most 100 columns: the dot padding goes, and a name still too long is cut
# in its middle; a progress or "Start" line too long is cut at its end.
# Other lines (compiler messages, a failing test's output) pass unchanged.
BEGIN { width = 100 }
/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    line = $0
    gsub(/ \.\.+ */, "  ", line)
    if (length(line) > width && match(line, /: .*  +/)) {
        head = substr(line, 1, RSTART + 1)
        name = substr(line, RSTART + 2, RLENGTH - 2)
        sub(/ +$/, "", name)
        tail = "  " substr(line, RSTART + RLENGTH)
        room = width - length(head) - length(tail)
        if (room > 3 && length(name) > room) {
            keep = room - 3
            name = substr(name, 1, int(keep / 2)) "..." substr(name, length(name) - (keep - int(keep / 2)) + 1)
        }
        line = head name tail
    }
    print line
    fflush()
    next
}
(/^ *Start +[0-9]+: / || /^\[ *[0-9]+%\] /) && length($0) > width {
    print substr($0, 1, width - 3) "..."
    fflush()
    next
}
{ print; fflush() }
