#!/usr/bin/python3
"""A stand-in coding agent for tests, installed under the agent's program name.

Usage: <agent> SCREENS STATE_ROOT

It draws the captured screens of SCREENS (the status fixtures) and gives them a live input box:
typed or pasted text is a draft in the box, a faint placeholder stands in an empty box; Enter
submits the draft (appended to STATE/submitted, each followed by a record separator), shows the
busy screen for a moment and then the ready screen again; C-u clears the box. STATE is
STATE_ROOT/<tmux session name>; every key it reads is noted in STATE/events, one per line, and the
CLOCK_MONOTONIC time of each read of its input in STATE/reads (nanoseconds, one per line).

Lines written to the fifo STATE/control steer it:
  <screen name>  show that captured screen as it stands (claude-exited also ends the agent)
  deaf           Enter no longer submits (the draft stays in the box)
  busy           stay busy: the busy screen with the draft in its box, Enter queues nothing
  menu           the permission menu (Codex's when installed as codex): a digit 1-9 picks (noted
                 as pick:<digit>)
  live           back to the normal input box
  renames        from now on a rename also renames the agent's tmux session to the new name
It notes its process id in STATE/pid; once the first screen is drawn with the terminal raw, it
creates STATE/listening; each control line it stays for, once applied and drawn, adds a line to
STATE/applied.
STATE/idle stands while no submission's busy time runs: a submission removes it before it is
recorded, and the screen drawn once that time has run out makes it again.
A submitted "/exit" shows the exit screen and ends the agent, leaving the shell that started it.
A submitted "/rename <name>" (or, when installed as codex, "/rename" and then the name on its own)
makes the name the conversation's title: written to STATE/title and set as the pane's title.
"""
import os
import re
import select
import subprocess
import sys
import termios
import time
import tty

# A real agent's process goes by the agent's name, which tmux reports as the pane's command; a
# script would go by its interpreter's. tmux reads the first word of the command line.
agent_name = os.path.basename(sys.argv[0])
with open("/proc/self/cmdline", "rb") as own:
    if own.read().split(b"\0")[0] != agent_name.encode():
        os.execv(sys.executable, [agent_name, os.path.abspath(sys.argv[0])] + sys.argv[1:])

screens_dir, state_root = sys.argv[1], sys.argv[2]
session = subprocess.run(["tmux", "display-message", "-p", "#{session_name}"],
                         capture_output=True, text=True).stdout.rstrip("\n")
state = os.path.join(state_root, session)
os.makedirs(state, exist_ok=True)
control_path = os.path.join(state, "control")
idle_path = os.path.join(state, "idle")
if not os.path.exists(control_path):
    os.mkfifo(control_path)
control = os.open(control_path, os.O_RDWR | os.O_NONBLOCK)
with open(os.path.join(state, "pid"), "w", encoding="utf-8") as noted:
    noted.write(str(os.getpid()))
# The captured screens are 100 columns by 41 rows; a smaller window would wrap their lines.
size = subprocess.run(["tmux", "display-message", "-p", "#{window_width} #{window_height}"],
                      capture_output=True, text=True).stdout.split()
if len(size) == 2 and (int(size[0]) < 100 or int(size[1]) < 41):
    subprocess.run(["tmux", "resize-window", "-x", str(max(int(size[0]), 100)),
                    "-y", str(max(int(size[1]), 41))], capture_output=True)
    time.sleep(0.3)  # the new size reaches the pane a moment later

PLACEHOLDER = "\x1b[2mTry \"write a test for parser.cpp\"\x1b[22m"
BUSY_SECONDS = 1.0

mode = "live"
renames_in_two_steps = agent_name == "codex"
# The screens of the agent's own permission menu and of the moment after a pick.
menu_screens = ("codex-permission", "codex-after-pick") if agent_name == "codex" else \
    ("claude-permission", "claude-after-pick")
renames_session = False
awaiting_name = False
draft = b""
busy_until = 0.0
static_screen = None
drawn = False
SGR = re.compile("\x1b\\[[0-9;]*m")


def screen(name):
    with open(os.path.join(screens_dir, name + ".ansi"), encoding="utf-8") as f:
        return f.read().split("\n")


def note(event):
    with open(os.path.join(state, "events"), "a", encoding="utf-8") as f:
        f.write(event + "\n")


def with_box(lines):
    """The screen with the draft, or the placeholder, in its input box (its last glyph line)."""
    at = max(i for i, line in enumerate(lines) if "\u276f" in line)
    text = draft.decode("utf-8", errors="replace").split("\n")
    box = ["\x1b[39m\u276f\u00a0" + (text[0] if draft else PLACEHOLDER) + "\x1b[7m \x1b[0m"]
    box += ["  " + more for more in text[1:]]
    return lines[:at] + box + lines[at + 1:]


def draw():
    global drawn
    if static_screen is not None:
        lines = screen(static_screen)
    elif mode == "menu":
        lines = screen(menu_screens[0])
    elif mode == "busy" or time.monotonic() < busy_until:
        lines = with_box(screen("claude-busy"))
    else:
        lines = with_box(screen("claude-ready-after-turn"))
    if not drawn:
        os.write(1, b"\x1b[H\x1b[2J")
        subprocess.run(["tmux", "clear-history"], capture_output=True)
        drawn = True
    os.write(1, in_place(lines))


def in_place(lines):
    """One write that paints the frame over the last one, line by line, so a capture taken while
    it is drawn never sees a blank screen. Each line is erased with plain attributes, then the
    attributes the earlier lines left set are given back before its text."""
    frame = [b"\x1b[H"]
    carried = ""
    for i, line in enumerate(lines):
        frame.append(("\x1b[0m\x1b[2K" + carried + line).encode("utf-8"))
        frame.append(b"\r\n" if i < len(lines) - 1 else b"")
        carried += "".join(SGR.findall(line))
    frame.append(b"\x1b[0m\x1b[J")
    return b"".join(frame)


def mark(name, line=""):
    with open(os.path.join(state, name), "a", encoding="utf-8") as f:
        f.write(line)


def leave():
    os.write(1, b"\x1b[H\x1b[2J")
    subprocess.run(["tmux", "clear-history"], capture_output=True)
    os.write(1, "\r\n".join(screen("claude-exited")).encode("utf-8") + b"\r\n")
    termios.tcsetattr(0, termios.TCSADRAIN, saved_tty)
    sys.exit(0)


def take_title(name):
    with open(os.path.join(state, "title"), "wb") as f:
        f.write(name)
    os.write(1, b"\x1b]2;" + name + b"\x07")
    if renames_session:
        subprocess.run(["tmux", "rename-session", name.decode("utf-8", errors="replace")],
                       capture_output=True)


def take_rename(text):
    global awaiting_name
    if awaiting_name:
        awaiting_name = False
        take_title(text)
    elif text == b"/rename" and renames_in_two_steps:
        awaiting_name = True
    elif text.startswith(b"/rename "):
        take_title(text[len(b"/rename "):])


def submit():
    global draft, busy_until
    note("enter")
    if mode in ("deaf", "busy") or not draft:
        return
    if os.path.exists(idle_path):
        os.remove(idle_path)
    with open(os.path.join(state, "submitted"), "ab") as f:
        f.write(draft + b"\x1e")
    if draft.strip() == b"/exit":
        leave()
    take_rename(draft.strip())
    draft = b""
    busy_until = time.monotonic() + BUSY_SECONDS


def take_input(chunk):
    global draft, static_screen, mode
    if chunk == b"\r":
        submit()
    elif chunk.endswith(b"\r") and chunk.count(b"\r") == 1:
        # Typed text and its Enter in one read, as one send-keys command delivers them.
        take_input(chunk[:-1])
        submit()
    elif chunk == b"\x15":
        note("C-u")
        draft = b""
    elif mode == "menu" and chunk.isdigit() and len(chunk) == 1 and chunk != b"0":
        note("pick:" + chunk.decode())
        mode = "live"
        static_screen = menu_screens[1]
    else:
        note("text")
        draft += chunk.replace(b"\r", b"\n")


def take_control(line):
    global mode, static_screen, renames_session
    if line == "renames":
        renames_session = True
    elif line in ("deaf", "busy", "menu", "live"):
        mode, static_screen = line, None
    elif line == "claude-exited":
        leave()
    elif line:
        static_screen = line


saved_tty = termios.tcgetattr(0)
tty.setraw(0)
pending_control = b""
was_busy = False
draw()
mark("idle")
mark("listening")
while True:
    ready, _, _ = select.select([0, control], [], [], 0.1)
    changed = False
    if 0 in ready:
        chunk = os.read(0, 65536)
        if not chunk:
            break
        mark("reads", "%d\n" % time.clock_gettime_ns(time.CLOCK_MONOTONIC))
        take_input(chunk)
        changed = True
    applied = []
    if control in ready:
        pending_control += os.read(control, 4096)
        while b"\n" in pending_control:
            line, pending_control = pending_control.split(b"\n", 1)
            applied.append(line.decode().strip())
            take_control(applied[-1])
            changed = True
    busy = time.monotonic() < busy_until
    if changed or busy != was_busy:
        draw()
    if was_busy and not busy:
        mark("idle")
    was_busy = busy
    for line in applied:
        mark("applied", line + "\n")
