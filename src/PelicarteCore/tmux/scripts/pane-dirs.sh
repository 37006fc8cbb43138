# The working folder of every pane of every socket as socket, session and folder, split by the
# unit separator; idx holds what pl_index added of every socket, each pane with its folder and
# state.
[ "$idx" = "$NL" ] && exit 0
printf "%s" "${idx#"$NL"}" | LC_ALL=C awk "$PL_PANE_AWK"'pane($0) { printf "%s\037%s\037%s\n", sock, sess, dir }'
true
