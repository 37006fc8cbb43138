pl_hop() {
  iu=$(printf "%s\n" "$1" | grep -oE "[A-Za-z0-9._-]+@localhost" | head -n 1); iu=${iu%@localhost}
  is=$(printf "%s\n" "$1" | grep -oE "tmux -L [^ |]+" | head -n 1 | cut -d" " -f3)
  ie=$(printf "%s\n" "$1" | grep -oE "new -As [^ |]+" | head -n 1 | cut -d" " -f3 | tr . _)
}
