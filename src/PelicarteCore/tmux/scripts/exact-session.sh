# Prints the id of the session that the tmux call "$2"... lists under exactly the name $1, or "$",
# which tmux never resolves. tmux reads "=name" loosely ("=$1" is an id, "=a:b" is "a"), so the
# names are compared here byte for byte.
pl_session_id() {
  _want=$1; shift
  "$@" list-sessions -F '#{session_id}:#{session_name}' 2>/dev/null | {
    while IFS= read -r _l; do
      [ "${_l#*:}" = "$_want" ] && { printf %s "${_l%%:*}"; exit; }
    done
    printf %s '$'
  }
}
