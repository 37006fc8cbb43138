import json, os, re, sys
from datetime import datetime, timezone

workspace, history = sys.argv[1], sys.argv[2]
brain = os.path.join(os.path.dirname(history), "brain")


def when(value):
    if isinstance(value, bool):
        return 0
    if isinstance(value, (int, float)):
        return value
    if isinstance(value, str):
        try:
            return float(value)
        except ValueError:
            pass
        try:
            text = value[:-1] + "+00:00" if value.endswith("Z") else value
            moment = datetime.fromisoformat(text)
            if moment.tzinfo is None:
                moment = moment.replace(tzinfo=timezone.utc)
            return moment.timestamp()
        except ValueError:
            return 0
    return 0


newest = {}
with open(history, encoding="utf-8", errors="replace") as lines:
    for line in lines:
        try:
            d = json.loads(line)
        except ValueError:
            continue
        if not isinstance(d, dict) or d.get("workspace") != workspace:
            continue
        cid = d.get("conversationId")
        if not isinstance(cid, str) or not cid:
            continue
        t = when(d.get("timestamp"))
        if cid not in newest or t > newest[cid]:
            newest[cid] = t

found = []
for cid, t in newest.items():
    path = os.path.join(brain, cid, ".system_generated", "logs", "transcript.jsonl")
    if re.fullmatch(r"[A-Za-z0-9-]+", cid) and os.path.isfile(path):
        found.append((t, path))
found.sort(key=lambda item: item[0], reverse=True)
if found and (len(found) == 1 or found[0][0] != found[1][0]):
    sys.stdout.write(found[0][1])
