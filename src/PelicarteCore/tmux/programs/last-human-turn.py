import json, sys
from datetime import datetime, timezone

SKIP = ("<command-name>", "<local-command", "[keepalive]", "<task-notification>",
        "<system-reminder>", "Caveat:", "<bash-", "Stop hook")


def human_time(line):
    try:
        d = json.loads(line)
    except ValueError:
        return None
    if not isinstance(d, dict) or d.get("type") != "user":
        return None
    if d.get("isMeta") is True or d.get("isSidechain") is True:
        return None
    message = d.get("message")
    content = message.get("content") if isinstance(message, dict) else None
    if not isinstance(content, str) or content.lstrip().startswith(SKIP):
        return None
    stamp = d.get("timestamp")
    return stamp if isinstance(stamp, str) and stamp else None


def seconds(stamp):
    if stamp.endswith("Z"):
        stamp = stamp[:-1] + "+00:00"
    try:
        t = datetime.fromisoformat(stamp)
        if t.tzinfo is None:
            t = t.replace(tzinfo=timezone.utc)
        return int(t.timestamp())
    except (ValueError, OverflowError, OSError):
        return 0


def lines_newest_first(f):
    chunk = 1024 * 1024
    f.seek(0, 2)
    pos = f.tell()
    rest = b""
    while pos > 0:
        size = min(chunk, pos)
        pos -= size
        f.seek(pos)
        parts = (f.read(size) + rest).split(b"\n")
        rest = parts.pop(0)
        for part in reversed(parts):
            yield part
    yield rest


with open(sys.argv[1], "rb") as f:
    for raw in lines_newest_first(f):
        stamp = human_time(raw.decode("utf-8", "replace").strip()) if raw.strip() else None
        if stamp:
            value = seconds(stamp)
            if value > 0:
                sys.stdout.write(str(value))
            break
