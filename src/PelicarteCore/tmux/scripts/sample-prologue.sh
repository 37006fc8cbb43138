# In the private folder of the shell that runs the commands when there is one, as the sweep works.
if [ -n "${PL_TD-}" ] && [ -d "$PL_TD" ]; then T=$PL_TD/sample; else T=$(mktemp 2>/dev/null) && trap "rm -f -- \"\$T\"" EXIT || T=""; fi
[ -n "$T" ] && ps -eo pid=,ppid=,ucomm= > "$T" 2>/dev/null
