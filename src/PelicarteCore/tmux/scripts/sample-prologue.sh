T=$(mktemp 2>/dev/null) || T=""
if [ -n "$T" ]; then trap "rm -f -- \"\$T\"" EXIT; ps -eo pid=,ppid=,ucomm= > "$T" 2>/dev/null; fi
