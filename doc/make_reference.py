#!/usr/bin/env python3
"""Writes the reference page of the library's functions (HTML) from quorix.h.

The header is the one source: its opening block gives the conventions, each "---- Title ----"
comment a section, and each declaration the comment written just above it. Constants (#define with
a trailing comment) are listed with their values.

usage: make_reference.py QUORIX_H OUTPUT_HTML
"""
import html
import re
import sys

SECTION = re.compile(r"/\*\s*----\s*(.*?)\s*----(.*?)\*/", re.S)
DECLARATION = re.compile(r"QX_API\s+([^;]*?)\s*\b(QX_[A-Z0-9_]+)\s*\(([^)]*)\)\s*;", re.S)
CONSTANT = re.compile(r"^#define\s+(QX_[A-Z0-9_]+)\s+(.*?)\s*/\*\s*(.*?)\s*\*/\s*$")


def comment_text(body):
    """The text of a /* */ comment body, its lines joined, indentation dropped."""
    lines = [line.strip() for line in body.strip().splitlines()]
    return " ".join(line for line in lines if line)


def conventions(header):
    """(title, text) pairs from the opening comment: a title is a line indented by 3 blanks."""
    match = re.match(r"\s*/\*(.*?)\*/", header, re.S)
    if not match:
        raise SystemExit("quorix.h: no opening comment")
    lines = match.group(1).splitlines()
    intro, parts = [], []
    for line in lines[1:]:
        if re.match(r"^   \S", line) and not line.rstrip().endswith(":"):
            parts.append((line.strip(), []))
        elif parts:
            parts[-1][1].append(line.strip())
        else:
            intro.append(line.strip())
    first = re.sub(r"^quorix\.h\s+", "", lines[0].strip())
    return first, [(title, " ".join(t for t in text if t)) for title, text in parts]


def items(header):
    """Sections and declarations in header order: ("section", title, note) or
    ("function", return type, name, parameters, comment)."""
    body = header[header.index("#define QUORIX_H"):]
    events = []
    for m in SECTION.finditer(body):
        events.append((m.start(), ("section", m.group(1), comment_text(m.group(2)))))
    previous = None
    for m in DECLARATION.finditer(body):
        before = body[:m.start()].rstrip()
        comment = ""
        if (previous and previous.end() == len(before)
                and m.group(2) == previous.group(2).replace("ENCRYPT", "DECRYPT")):
            comment = None  # the decrypting twin shares the comment of its encrypting call
        elif before.endswith("*/"):
            start = before.rfind("/*")
            text = before[start + 2:-2]
            if not text.strip().startswith("----"):
                comment = comment_text(text)
        previous = m
        params = " ".join(m.group(3).split())
        events.append((m.start(), ("function", " ".join(m.group(1).split()), m.group(2), params, comment)))
    return [e for _, e in sorted(events)]


def constants(header):
    return [m.groups() for line in header.splitlines() if (m := CONSTANT.match(line))]


def page(header):
    first, parts = conventions(header)
    out = ["<!DOCTYPE html>", '<html lang="en">', "<head>", '<meta charset="utf-8">',
           "<title>QUORIX library reference</title>",
           "<style>body{font-family:sans-serif;max-width:60em;margin:2em auto;padding:0 1em;line-height:1.4}"
           "code,pre{font-family:monospace}dt{margin-top:.8em}dt code{font-weight:bold}"
           "table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.2em .5em;text-align:left}</style>",
           "</head>", "<body>", "<h1>QUORIX library reference</h1>",
           f"<p>{html.escape(first)} Header: <code>quorix.h</code>; library: <code>libquorix.so.1</code>; "
           "pkg-config: <code>quorix</code>; CMake: <code>find_package(Quorix)</code>, target "
           "<code>Quorix::quorix</code>.</p>", "<h2>Conventions</h2>", "<dl>"]
    for title, text in parts:
        out.append(f"<dt>{html.escape(title)}</dt><dd>{html.escape(text)}</dd>")
    out += ["</dl>", "<h2>Constants</h2>", "<table>", "<tr><th>name</th><th>value</th><th>meaning</th></tr>"]
    for name, value, meaning in constants(header):
        out.append(f"<tr><td><code>{name}</code></td><td><code>{html.escape(value)}</code></td>"
                   f"<td>{html.escape(meaning)}</td></tr>")
    out.append("</table>")
    count = 0
    in_list = False
    for item in items(header):
        if item[0] == "section":
            if in_list:
                out.append("</dl>")
            out.append(f"<h2>{html.escape(item[1])}</h2>")
            if item[2]:
                out.append(f"<p>{html.escape(item[2])}</p>")
            out.append("<dl>")
            in_list = True
        else:
            _, result, name, params, comment = item
            count += 1
            signature = f'<dt id="{name}"><code>{html.escape(result)} {name}({html.escape(params)})</code></dt>'
            if comment is None and out[-1].startswith("<dd>"):
                out.insert(len(out) - 1, signature)  # one description for the group
            else:
                out.append(signature)
                out.append(f"<dd>{html.escape(comment or '')}</dd>")
    if in_list:
        out.append("</dl>")
    out += [f"<p>{count} functions.</p>", "</body>", "</html>", ""]
    declared = len(re.findall(r"^QX_API\b", header, re.M))
    if count == 0 or count != declared:
        raise SystemExit(f"quorix.h: {declared} declarations, {count} of them read for the reference page")
    return "\n".join(out)


def main():
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    with open(sys.argv[1], encoding="utf-8") as f:
        header = f.read()
    text = page(header)
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
