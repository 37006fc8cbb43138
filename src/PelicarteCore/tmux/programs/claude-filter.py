import json, sys
MARK = "...[middle of the conversation omitted]..."
budget = int(sys.argv[1]) if len(sys.argv) > 1 else 3000000
raw = sys.stdin.buffer.read().decode("utf-8", "replace").split("\n")
omitted = bool(raw) and raw[0].strip() != "" and not raw[0].lstrip().startswith("{")
# The input keys a tool call's line is read from, in the readable view's order of preference.
DETAIL_KEYS = ("file_path", "command", "pattern", "path", "query", "url")
# How much of a tool's output is kept: the readable view shows its first ten lines of at most 160
# characters, and outputs can run to megabytes.
OUTPUT_CHARS = 4000


# A tool call as its line in the readable view shows it: the name and the first line of each input
# that can give the detail, never the rest of the input.
def tool_call(b):
    call = {"type": "tool_use"}
    for key in ("id", "name"):
        if isinstance(b.get(key), str):
            call[key] = b[key]
    given = b.get("input") if isinstance(b.get("input"), dict) else {}
    detail = {}
    for key in DETAIL_KEYS:
        value = given.get(key)
        line = value.strip().split("\n", 1)[0][:200] if isinstance(value, str) else ""
        if line:
            detail[key] = line
    if detail:
        call["input"] = detail
    return call


# A tool's result as the readable view reads it: the call it answers, the start of its text and
# its images.
def tool_result(b):
    content = b.get("content")
    parts = content if isinstance(content, list) else []
    if isinstance(content, str):
        text = content
    else:
        texts = [p.get("text") for p in parts if isinstance(p, dict) and p.get("type") == "text"]
        text = "\n".join(t for t in texts if isinstance(t, str))
    images = [p for p in parts if isinstance(p, dict) and p.get("type") == "image"]
    result = {"type": "tool_result"}
    if isinstance(b.get("tool_use_id"), str):
        result["tool_use_id"] = b["tool_use_id"]
    kept = text[:OUTPUT_CHARS]
    if images:
        result["content"] = ([{"type": "text", "text": kept}] if kept else []) + images
    else:
        result["content"] = kept
    return result


def keep(d):
    if not isinstance(d, dict) or d.get("isSidechain") is True:
        return None
    kind = d.get("type")
    msg = d.get("message") if isinstance(d.get("message"), dict) else {}
    content = msg.get("content")
    if kind == "assistant":
        blocks = []
        for b in content if isinstance(content, list) else []:
            if not isinstance(b, dict):
                continue
            t = b.get("type")
            if t == "text":
                blocks.append({"type": "text", "text": b.get("text")})
            elif t == "thinking":
                blocks.append({"type": "thinking", "thinking": b.get("thinking")})
            elif t == "tool_use" and b.get("name") == "TodoWrite":
                blocks.append({"type": "tool_use", "name": "TodoWrite", "input": b.get("input")})
            elif t == "tool_use":
                blocks.append(tool_call(b))
        if not blocks:
            return None
        return {"type": "assistant", "message": {"content": blocks}, "timestamp": d.get("timestamp")}
    if kind == "user":
        if d.get("isMeta") is True or d.get("isCompactSummary") is True:
            return None
        if isinstance(content, str):
            kept = content
        else:
            kept = []
            for b in content if isinstance(content, list) else []:
                if not isinstance(b, dict):
                    continue
                t = b.get("type")
                if t == "text":
                    kept.append({"type": "text", "text": b.get("text")})
                elif t == "image":
                    kept.append(b)
                elif t == "tool_result":
                    kept.append(tool_result(b))
            if not kept:
                return None
        return {"type": "user", "message": {"content": kept}, "timestamp": d.get("timestamp")}
    return None


lines = []
total = 0
for line in raw:
    try:
        d = json.loads(line)
    except ValueError:
        continue
    r = keep(d)
    if r is None:
        continue
    out = json.dumps(r, separators=(",", ":"), ensure_ascii=True) + "\n"
    lines.append(out)
    total += len(out)
first = 0
while total > budget and len(lines) - first > 1:
    total -= len(lines[first])
    first += 1
    omitted = True
lines = lines[first:]
if lines:
    sys.stdout.write((MARK + "\n" if omitted else "") + "".join(lines))
