#!/usr/bin/env python3
"""Turns the language reference (docs/language.md) into help.json for the
playground's Help panel: one entry per section (## and ###) with its title,
its anchor and its text as HTML, the rows of the error table and of the
checker's warning table carrying ids (error-57, warning-W3) that the page
links to from an error or a finding.

    make_help.py docs/language.md build-wasm/playground/help.json
"""
import html
import json
import re
import sys


def anchor(title):
    """The anchor a heading gets, as the project's documents link to them."""
    text = re.sub(r"[^\w\- ]", "", title.lower()).strip()
    return re.sub(r" +", "-", text)


def inline(text):
    """Inline Markdown: code, strong, emphasis and links (links into the
    reference stay links; links to other documents keep their text)."""
    parts = re.split(r"(`[^`]*`)", text)
    out = []
    for part in parts:
        if part.startswith("`") and part.endswith("`") and len(part) >= 2:
            out.append("<code>" + html.escape(part[1:-1], quote=False) + "</code>")
            continue
        part = html.escape(part, quote=False)
        part = re.sub(r"\*\*(.+?)\*\*", r"<strong>\1</strong>", part)
        part = re.sub(r"(?<![\w*])\*(?!\s)(.+?)(?<!\s)\*(?![\w*])", r"<em>\1</em>", part)

        def link(match):
            label, target = match.group(1), match.group(2)
            if target.startswith("#"):
                return '<a href="#help-%s" data-help="%s">%s</a>' % (target[1:], target[1:], label)
            return label
        part = re.sub(r"\[([^\]]+)\]\(([^)]+)\)", link, part)
        out.append(part)
    return "".join(out)


def row_id(section, cells):
    """The id of a table row the page links to: error-N for each code of
    the error table's row, warning-WN for the warnings' table."""
    first = re.sub(r"[`*]", "", cells[0]).strip()
    if section == "errors":
        numbers = [int(n) for n in re.findall(r"\d+", first)]
        if " to " in first and len(numbers) == 2:
            numbers = list(range(numbers[0], numbers[1] + 1))
        return ["error-%d" % n for n in numbers]
    if re.fullmatch(r"W\d+", first):
        return ["warning-" + first]
    return []


def convert(lines, section):
    """The HTML of one section's body, and the ids of the rows it holds."""
    out = []
    ids = []
    i = 0
    paragraph = []
    items = []

    def flush():
        if paragraph:
            out.append("<p>" + inline(" ".join(paragraph)) + "</p>")
            paragraph.clear()
        if items:
            out.append("<ul>" + "".join("<li>" + inline(item) + "</li>" for item in items) + "</ul>")
            items.clear()

    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            flush()
            block = []
            i += 1
            while i < len(lines) and not lines[i].startswith("```"):
                block.append(lines[i])
                i += 1
            out.append("<pre><code>" + html.escape("\n".join(block), quote=False) + "</code></pre>")
        elif line.startswith("    ") and not paragraph and not items:
            flush()
            block = []
            while i < len(lines) and (lines[i].startswith("    ") or lines[i] == ""):
                block.append(lines[i][4:])
                i += 1
            while block and block[-1] == "":
                block.pop()
            out.append("<pre><code>" + html.escape("\n".join(block), quote=False) + "</code></pre>")
            continue
        elif line.startswith("|"):
            flush()
            rows = []
            while i < len(lines) and lines[i].startswith("|"):
                rows.append([cell.strip() for cell in re.split(r"(?<!\\)\|", lines[i].strip())[1:-1]])
                i += 1
            table = ["<table><thead><tr>" + "".join("<th>" + inline(c) + "</th>" for c in rows[0]) + "</tr></thead><tbody>"]
            for cells in rows[2:]:
                cells = [c.replace("\\|", "|") for c in cells]
                found = row_id(section, cells)
                ids.extend(found)
                attrs = ' id="%s"' % found[0] if found else ""
                if len(found) > 1:
                    attrs += ' data-ids="%s"' % " ".join(found)
                table.append("<tr%s>" % attrs + "".join("<td>" + inline(c) + "</td>" for c in cells) + "</tr>")
            out.append("".join(table) + "</tbody></table>")
            continue
        elif re.match(r"^[-*] ", line):
            if paragraph:
                flush()
            items.append(line[2:].strip())
        elif line.startswith("  ") and items:
            items[-1] += " " + line.strip()
        elif line.strip() == "":
            flush()
        else:
            if items:
                flush()
            paragraph.append(line.strip())
        i += 1
    flush()
    return "".join(out), ids


def main():
    source, target = sys.argv[1], sys.argv[2]
    lines = open(source, encoding="utf-8").read().split("\n")
    sections = []
    current = None
    body = []
    in_code = False

    def close():
        if current is not None:
            current["html"], current["ids"] = convert(body, current["id"])
            current["text"] = re.sub(r"<[^>]+>", " ", current["html"])
            current["text"] = html.unescape(re.sub(r"\s+", " ", current["text"])).strip()
            sections.append(current)

    for line in lines:
        if line.startswith("```"):
            in_code = not in_code
        match = None if in_code else re.match(r"^(##|###) (.+)$", line)
        if match:
            close()
            current = {"title": match.group(2).strip(), "id": anchor(match.group(2)), "level": len(match.group(1))}
            body = []
        elif current is not None:
            body.append(line)
    close()
    # The contents list repeats the headings.
    sections = [s for s in sections if s["id"] != "contents"]
    with open(target, "w", encoding="utf-8") as out:
        json.dump(sections, out, ensure_ascii=False, separators=(",", ":"))


if __name__ == "__main__":
    main()
