pli_probe_instruction() {
  if [ -f "$2" ]; then
    size=$(stat -c %s "$2" 2>/dev/null || stat -f %z "$2" 2>/dev/null || echo 0)
    mtime=$(stat -c %Y "$2" 2>/dev/null || stat -f %m "$2" 2>/dev/null || true)
    printf "present\t%s\t%s\t%s\n" "$1" "$mtime" "$size"
  else
    printf "missing\t%s\t\t\n" "$1"
  fi
}
pli_probe_instruction claude "$HOME/.claude/CLAUDE.md"
pli_probe_instruction codex "$HOME/.codex/AGENTS.md"
pli_probe_instruction gemini "$HOME/.gemini/GEMINI.md"
pli_probe_instruction qwen "$HOME/.qwen/QWEN.md"
true