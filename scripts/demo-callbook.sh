# Sourced by the scripts that need the demo callbook on 127.0.0.1. Gives a fresh $work folder
# removed at exit, and start_demo_callbook BINARY STATIONS (or wine BINARY.exe STATIONS), which
# starts the server, sets $server_pid and $port, and stops it at exit.
work=$(mktemp -d)
server_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
    # A Wine prefix made in $work: its server ends before the folder goes.
    if [[ ${WINEPREFIX:-} == "$work"/* ]]; then wineserver -k 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

start_demo_callbook() {
    # Emptied first: the server's redirection happens in the background, and a second server
    # must not be taken for started by the first one's line.
    : >"$work/server.out"
    "$@" >"$work/server.out" &
    server_pid=$!
    for _ in $(seq 600); do
        # The whole line: a Windows build under Wine may write it in pieces.
        if grep -q '^PORT ' "$work/server.out" 2>/dev/null &&
            [ -z "$(tail -c 1 "$work/server.out")" ]; then
            break
        fi
        sleep 0.05
    done
    # (A Windows build ends its lines with CR LF.)
    port=$(sed -n 's/^PORT \([0-9]*\).*/\1/p' "$work/server.out")
    [ -n "$port" ] || { echo "the demo callbook did not start: $(cat "$work/server.out")" >&2; exit 1; }
}
