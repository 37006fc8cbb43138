
# Copies a session's folder beside it (a git worktree on a new branch when it is one), forks
# the Claude Code transcript, starts the copy in a new tmux session and reports one marker line.
PROJ_ROOT="$HOME/.claude/projects"
enc() { printf '%s' "$1" | sed 's#[/.]#-#g'; }

N=1
NEW_DIR=""
while [ "$N" -le 99 ]; do
  CAND="${ORIG_CWD}-dup${N}"
  if [ ! -e "$CAND" ]; then NEW_DIR="$CAND"; break; fi
  N=$((N + 1))
done
if [ -z "$NEW_DIR" ]; then echo "DUP_ERR reason=too_many_copies"; exit 0; fi

IS_GIT=0
git -C "$ORIG_CWD" rev-parse --is-inside-work-tree >/dev/null 2>&1 && IS_GIT=1
NEW_BRANCH=""
RSYNC_EXCLUDE=""
if [ "$IS_GIT" = 1 ]; then
  OB=$(git -C "$ORIG_CWD" rev-parse --abbrev-ref HEAD 2>/dev/null)
  [ "$OB" = "HEAD" ] && OB="detached"
  M=1
  while [ "$M" -le 99 ]; do
    BC="${OB}-dup${M}"
    if ! git -C "$ORIG_CWD" show-ref --verify --quiet "refs/heads/$BC" >/dev/null 2>&1; then
      NEW_BRANCH="$BC"; break
    fi
    M=$((M + 1))
  done
  if [ -z "$NEW_BRANCH" ]; then echo "DUP_ERR reason=too_many_branches"; exit 0; fi
  if ! git -C "$ORIG_CWD" worktree add -b "$NEW_BRANCH" "$NEW_DIR" HEAD >/dev/null 2>&1; then
    echo "DUP_ERR reason=worktree_add_failed"; exit 0
  fi
  RSYNC_EXCLUDE="--exclude=.git"
else
  if ! mkdir -p "$NEW_DIR" >/dev/null 2>&1; then echo "DUP_ERR reason=mkdir_failed"; exit 0; fi
fi

# Pass 1 while the source agent keeps working.
# shellcheck disable=SC2086
rsync -a $RSYNC_EXCLUDE "$ORIG_CWD"/ "$NEW_DIR"/ >/dev/null 2>&1

# Pass 2 with the pane's process group and its terminal's foreground group (where an agent runs
# under job control) stopped; the trap and a watchdog resume both on every way out.
ORIG_ID=$(pl_session_id "$ORIG_TMUX" tmux -u)
PANE_PID=$(tmux -u list-panes -t "$ORIG_ID" -F '#{pane_pid}' 2>/dev/null | head -n 1)
pane_tpgid() { ps -o tpgid= -p "$PANE_PID" 2>/dev/null | tr -d ' '; }
PGID=""
FGID=""
if [ -n "$PANE_PID" ]; then
  PGID=$(ps -o pgid= -p "$PANE_PID" 2>/dev/null | tr -d ' ')
  FGID=$(pane_tpgid)
  case "$FGID" in ''|-*|0|"$PGID") FGID="" ;; esac
fi
WPID=""
if [ -n "$PGID" ]; then
  ( sleep 60; kill -CONT -"$PGID" ${FGID:+-"$FGID"} 2>/dev/null ) >/dev/null 2>&1 &
  WPID=$!
  trap 'kill -CONT -'"$PGID"' '"${FGID:+-$FGID}"' 2>/dev/null; [ -n "'"$WPID"'" ] && kill "'"$WPID"'" 2>/dev/null' EXIT INT TERM HUP
  kill -STOP -"$PGID" ${FGID:+-"$FGID"} 2>/dev/null || true
fi
# shellcheck disable=SC2086
rsync -a $RSYNC_EXCLUDE "$ORIG_CWD"/ "$NEW_DIR"/ >/dev/null 2>&1
if [ -n "$PGID" ]; then
  # A job-control shell takes the terminal back from a job it sees stopped, and tmux resumes the
  # shell itself at once; let it finish doing so before the job resumes.
  W=0
  while [ -n "$FGID" ] && [ "$W" -lt 5 ] && [ "$(pane_tpgid)" != "$PGID" ]; do
    sleep 0.1
    W=$((W + 1))
  done
  kill -CONT -"$PGID" ${FGID:+-"$FGID"} 2>/dev/null
  kill "$WPID" 2>/dev/null
  trap - EXIT INT TERM HUP
  # The resumed job would now run in the background and the shell would take what is typed into
  # the pane: bring it back to the foreground.
  if [ -n "$FGID" ] && [ "$(pane_tpgid)" = "$PGID" ] && kill -0 -"$FGID" 2>/dev/null; then
    tmux send-keys -t "$ORIG_ID:" -l fg >/dev/null 2>&1
    tmux send-keys -t "$ORIG_ID:" Enter >/dev/null 2>&1
  fi
fi

# Virtual environments name their folder in their scripts; best effort.
if ! printf '%s' "${ORIG_CWD}${NEW_DIR}" | grep -q '[#&\]'; then
  find "$NEW_DIR" -name pyvenv.cfg -not -path '*/node_modules/*' 2>/dev/null | while IFS= read -r cfg; do
    vbin="$(dirname "$cfg")/bin"
    [ -d "$vbin" ] || continue
    grep -rIl "$ORIG_CWD" "$vbin" 2>/dev/null | while IFS= read -r vf; do
      sed -i "s#${ORIG_CWD}#${NEW_DIR}#g" "$vf" >/dev/null 2>&1
    done
  done
fi

TRANSCRIPT="fresh"
case "$ORIG_UUID" in
  ''|*[!0-9a-fA-F-]*) ;;
  *)
    SRC=$(find -L "$PROJ_ROOT" -name "${ORIG_UUID}.jsonl" 2>/dev/null | head -n 1)
    if [ -n "$SRC" ] && [ -f "$SRC" ] && [ -d "$PROJ_ROOT/$(enc "$ORIG_CWD")" ]; then
      DST_DIR="$PROJ_ROOT/$(enc "$NEW_DIR")"
      if mkdir -p "$DST_DIR" >/dev/null 2>&1 &&
        sed "s/${ORIG_UUID}/${NEW_UUID}/g" "$SRC" > "$DST_DIR/${NEW_UUID}.jsonl" 2>/dev/null; then
        TRANSCRIPT="forked"
      fi
    fi
    ;;
esac

if [ "$TRANSCRIPT" = "forked" ]; then RUN="$RESUME_CMD"; else RUN="$FRESH_CMD"; fi
# The new session is addressed by the id tmux gives it, never by its name.
if ! NEW_ID=$(tmux -u new-session -d -P -F '#{session_id}' -s "$NEW_TMUX_ARG" -c "${NEW_DIR_ARG_STEM}${N}" 2>/dev/null) ||
  [ -z "$NEW_ID" ]; then
  echo "DUP_ERR reason=new_session_failed"; exit 0
fi
tmux send-keys -t "$NEW_ID:" -l "$RUN" >/dev/null 2>&1
tmux send-keys -t "$NEW_ID:" Enter >/dev/null 2>&1
echo "DUP_DIR ${NEW_DIR}"
echo "DUP_OK tmux=${NEW_TMUX} branch=${NEW_BRANCH} uuid=${NEW_UUID} transcript=${TRANSCRIPT}"
