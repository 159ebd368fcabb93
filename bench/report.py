"""Reporting for the benchmark suite: the targets with their verdicts, the
Markdown report (bench/results/results.md) and the plain-text table printed at
the end of a run."""

from measure import STATEMENT_CACHE_MB, TOKEN_CACHE_MB, YBASIC_NAMES


def fmt_ns(v):
    if v is None:
        return "-"
    if v < 100:
        return "%.1f" % v
    return "{:,}".format(int(round(v)))


def cell(bench, interp, value, results, failures):
    if (bench, interp) in failures:
        return "FAIL"
    r = results.get((bench, interp))
    if r and r.get("noisy"):
        return "noisy"
    return fmt_ns(value)


def fmt_ratio(v):
    return "-" if v is None else "%.2f" % v


def verdict(ok):
    if ok is None:
        return "not measured"
    return "met" if ok else "MISSED"


RATIO_TARGETS = 4       # the first entries of targets(): the geometric means of the comparison


def targets(geo, scale):
    """(name, wanted, measured, verdict) of every target; the ratio targets come first.
    The stretch targets only say met or missed; no target changes the exit status."""
    t = []
    # the ratio targets are about all nine benchmarks; a partial run says nothing on them
    full = not geo.get("partial")
    yb = geo.get("ybasic_over_brandy") if full else None
    py = geo.get("ybasic_over_python") if full else None
    bw = geo.get("bwbasic_over_ybasic") if full else None
    means = "geometric mean of BM1-BM8 and the sieve"
    t.append(("ybasic / brandy, %s" % means, "at most 1.0",
              fmt_ratio(yb), verdict(None if yb is None else yb <= 1.0)))
    t.append(("ybasic / Python 3, %s" % means, "at most 1.0",
              fmt_ratio(py), verdict(None if py is None else py <= 1.0)))
    t.append(("bwbasic / ybasic, %s" % means, "at least 100",
              fmt_ratio(bw), verdict(None if bw is None else bw >= 100.0)))
    t.append(("ybasic / brandy, %s (stretch)" % means, "at most 0.5",
              fmt_ratio(yb), verdict(None if yb is None else yb <= 0.5)))
    if scale is not None:
        rss = scale.get("rss")
        if rss:
            big = rss["big"]["peak_rss_mb"]
            t.append(("peak RSS, %.0f MB program" % rss["big"]["program_mb"], "under 32 MB",
                      "%.1f MB" % big, verdict(big < 32.0)))
            t.append(("peak RSS growth, %.0f MB program over %.0f MB program"
                      % (rss["big"]["program_mb"], rss["small"]["program_mb"]),
                      "at most %.2f MB (2 MB + the 1 MiB token cache + the 256 KiB statement cache)"
                      % (2.0 + TOKEN_CACHE_MB + STATEMENT_CACHE_MB),
                      "%.2f MB" % rss["difference_mb"],
                      verdict(rss["difference_mb"] <= 2.0 + TOKEN_CACHE_MB + STATEMENT_CACHE_MB)))
        load = scale.get("load")
        if load:
            v = load["mb_per_s"]
            t.append(("load throughput, %.0f MB program" % load["program_mb"], "at least 150 MB/s",
                      "-" if v is None else "%.1f MB/s" % v, verdict(None if v is None else v >= 150.0)))
        g = scale.get("goto")
        if g:
            v = g.get("ratio")
            t.append(("one GOTO, 10 000 numbered lines over 10 lines", "at most 2.0",
                      fmt_ratio(v), verdict(None if v is None else v <= 2.0)))
        j = scale.get("joins")
        if j and j["joins"] == 5000:
            t.append(("one statement of 5 000 joins of a 4 000-character text", "under 1 s",
                      "%.3f s" % j["seconds"], verdict(j["seconds"] < 1.0)))
    return t


def markdown(meta, benches, interps, rows, geo, results, failures, scale, notes, with_times=True,
             cache_note=""):
    L = []
    L.append("# ybasic benchmark results")
    L.append("")
    L.append("%s mode, %s; %s clock (user + system time of the interpreter process); "
             "each point is the median of %d runs; time per iteration is the slope between two "
             "loop counts." % (meta["mode"], meta["date"], meta["clock"], meta["runs"]))
    L.append("Machine: %s, %d cores, %s." % (meta["cpu"], meta["cores"], meta["system"]))
    if meta.get("source"):
        L.append("Source tree: commit %s." % meta["source"])
    L.append("")
    if with_times:
        time_table(L, interps, rows, geo, results, failures, cache_note)
    if scale is not None:
        scale_table(L, scale)
    L.append("## Targets")
    L.append("")
    L.append("| Target | Wanted | Measured | |")
    L.append("|---|---|---:|---|")
    for name, wanted, got, ok in targets(geo, scale):
        L.append("| %s | %s | %s | %s |" % (name, wanted, got, ok))
    L.append("")
    L.append("## Interpreters and loop counts")
    L.append("")
    for i in interps:
        state = i.version or ("available" if i.available else "unavailable")
        if i.name in YBASIC_NAMES and i.available:
            state += ", `%s`" % i.argv[0]
        L.append("- %s: %s%s" % (i.label, state, (" (%s)" % i.note) if i.note else ""))
    L.append("")
    if with_times:
        count_table(L, benches, interps, results)
    if notes:
        L.append("## Notes")
        L.append("")
        for n in notes:
            L.append("- " + n)
        L.append("")
    if failures:
        failure_sections(L, failures)
    return "\n".join(L) + "\n"


# the ratio columns of the time table: (row key, heading)
RATIO_COLUMNS = (("ybasic_over_brandy", "ybasic/brandy"), ("bwbasic_over_ybasic", "bwbasic/ybasic"),
                 ("nocache_over_ybasic", "caches off / both"), ("tokenonly_over_ybasic", "token only / both"))
# the console a cache column needs
CACHE_COLUMN_CONSOLES = {"nocache_over_ybasic": "ybasic-nocache", "tokenonly_over_ybasic": "ybasic-tokenonly"}


def ratio_columns(interps):
    """The cache columns only when their consoles have columns."""
    names = {i.name for i in interps}
    return [c for c in RATIO_COLUMNS if CACHE_COLUMN_CONSOLES.get(c[0], "ybasic") in names]


def time_table(L, interps, rows, geo, results, failures, cache_note=""):
    L.append("## Time per iteration (ns)")
    L.append("")
    cols = ratio_columns(interps)
    heads = ["Benchmark"] + [i.label for i in interps] + [h for _, h in cols]
    L.append("| " + " | ".join(heads) + " |")
    L.append("|" + "---|" + "---:|" * (len(heads) - 1))
    for r in rows:
        cells = [r["title"]]
        for i in interps:
            cells.append(cell(r["name"], i.name, r["ns"][i.name], results, failures))
        cells += [fmt_ratio(r[k]) for k, _ in cols]
        L.append("| " + " | ".join(cells) + " |")
    title = "selected ones of BM1-BM8 and sieve" if geo["partial"] else "BM1-BM8 and sieve"
    cells = ["**Geometric mean, %s**" % title] + [fmt_ns(geo["ns"][i.name]) for i in interps]
    cells += [fmt_ratio(geo[k]) for k, _ in cols]
    L.append("| " + " | ".join(cells) + " |")
    L.append("")
    names = {i.name for i in interps}
    L.append("The sieve and the matrix product count one whole pass as an iteration; the strings and "
             "the matrix product are shown but left out of the geometric means."
             + (" \"caches off / both\" is the time of the console whose token and compiled-statement "
                "caches are off over that of the default console (both caches on), \"token only / both\" "
                "that of the console with the token cache only; the other ratios use the default console."
                if "ybasic-nocache" in names or "ybasic-tokenonly" in names else ""))
    L.append("")
    means = [(key, what) for key, what, peer in (
        ("ybasic_over_brandy", "ybasic / brandy", "brandy"),
        ("bwbasic_over_ybasic", "bwbasic / ybasic", "bwbasic"),
        ("ybasic_over_python", "ybasic / Python 3", "python"),
        ("nocache_over_ybasic", "ybasic caches off / both caches", "ybasic-nocache"),
        ("tokenonly_over_ybasic", "ybasic token cache only / both caches", "ybasic-tokenonly")) if peer in names]
    if "ybasic" in names and means:
        L.append("### Geometric means of the ratios, %s" % title)
        L.append("")
        for key, what in means:
            L.append("- %s: %s" % (what, fmt_ratio(geo[key])))
        L.append("")
    L.append("## Caches")
    L.append("")
    over = "the selected ones of BM1-BM8 and the sieve" if geo["partial"] else "BM1-BM8 and the sieve"
    for key, console, what in (("nocache_over_ybasic", "ybasic-nocache", "both caches off"),
                               ("tokenonly_over_ybasic", "ybasic-tokenonly", "the token cache only")):
        v = geo.get(key)
        it = next((i for i in interps if i.name == console), None)
        if v is not None:
            L.append("- With %s, ybasic takes %.2f times as long per iteration as with both caches "
                     "(geometric mean over %s)." % (what, v, over))
        else:
            why = (it.note if it is not None else cache_note) or "no complete set of times"
            L.append("- The time with %s was not measured: %s." % (what, why))
    L.append("")


def scale_table(L, scale):
    L.append("## Scale figures (ybasic)")
    L.append("")
    L.append("| Figure | Value |")
    L.append("|---|---:|")
    load = scale.get("load")
    if load:
        L.append("| Load throughput, %.1f MB program, loading (labels and DATA) | %s MB/s |"
                 % (load["program_mb"], "-" if load["mb_per_s"] is None else "%.1f" % load["mb_per_s"]))
    rss = scale.get("rss")
    if rss:
        for k in ("small", "big"):
            L.append("| Peak resident memory, %.0f MB program | %.1f MB |"
                     % (rss[k]["program_mb"], rss[k]["peak_rss_mb"]))
        L.append("| Peak resident memory growth, big over small | %.2f MB |" % rss["difference_mb"])
    g = scale.get("goto")
    if g:
        for key, title in (("goto_ns_small", "%d-line program" % g["lines_small"]),
                           ("goto_ns_big", "program of %s numbered lines"
                            % "{:,}".format(g["numbered_lines_big"]))):
            L.append("| One GOTO, %s | %s ns |" % (title, fmt_ns(g.get(key))))
        L.append("| GOTO cost ratio, big over small | %s |" % fmt_ratio(g.get("ratio")))
    j = scale.get("joins")
    if j:
        L.append("| One statement of %s joins of a %s-character text | %.3f s |"
                 % ("{:,}".format(j["joins"]), "{:,}".format(j["text_chars"]), j["seconds"]))
    for k, v in scale.get("errors", {}).items():
        L.append("| %s | FAIL: %s |" % (k, v))
    L.append("")
    L.append("MB = 10^6 bytes. Load throughput: the generated program jumps from its first line to "
             "its last, so its run time is essentially loading (labels and DATA, one pass over the "
             "text); the time of the same program "
             "without its body is subtracted. One GOTO costs a fifth of the difference between a "
             "FOR loop whose body is a chain of five GOTOs, each to the next label line, and the "
             "same loop with bare label lines (median of twice as many runs). The joins: "
             "the elapsed time of programs/joins.bas, whose one statement joins the text to "
             "itself that many times, less that of the same program without the joins.")
    L.append("")


def count_table(L, benches, interps, results):
    L.append("Loop counts (smaller / larger) of each slope:")
    L.append("")
    L.append("| Benchmark | " + " | ".join(i.label for i in interps) + " |")
    L.append("|---|" + "---:|" * len(interps))
    for b in benches:
        cells = []
        for i in interps:
            r = results.get((b.name, i.name))
            cells.append("%s / %s" % ("{:,}".format(r["n1"]), "{:,}".format(r["n2"])) if r else "-")
        L.append("| %s | %s |" % (b.name, " | ".join(cells)))
    L.append("")


def failure_sections(L, failures):
    L.append("## Failures")
    L.append("")
    for (b, i), f in sorted(failures.items()):
        L.append("### %s on %s: %s" % (b, i, f["what"]))
        L.append("")
        L.append("Expected check values: %s; exit status %s." % (", ".join(f["expected"]), f["status"]))
        L.append("")
        L.append("Program:")
        L.append("")
        L.append("```")
        L.append(f["program"].rstrip("\n"))
        L.append("```")
        L.append("")
        L.append("Output:")
        L.append("")
        L.append("```")
        L.append(f["output"].rstrip("\n"))
        L.append("```")
        if f["stderr"].strip():
            L.append("")
            L.append("Standard error:")
            L.append("")
            L.append("```")
            L.append(f["stderr"].rstrip("\n"))
            L.append("```")
        L.append("")


def text_table(benches, interps, rows, geo, results, failures):
    short = {"ybasic_over_brandy": "yb/brandy", "bwbasic_over_ybasic": "bwb/yb",
             "nocache_over_ybasic": "off/both", "tokenonly_over_ybasic": "tok/both"}
    cols = [k for k, _ in ratio_columns(interps)]
    heads = ["benchmark"] + [i.name for i in interps] + [short[k] for k in cols]
    lines = []
    data = []
    for r in rows:
        cells = [r["name"]]
        for i in interps:
            cells.append(cell(r["name"], i.name, r["ns"][i.name], results, failures))
        cells += [fmt_ratio(r[k]) for k in cols]
        data.append(cells)
    data.append(["geomean*"] + [fmt_ns(geo["ns"][i.name]) for i in interps]
                + [fmt_ratio(geo[k]) for k in cols])
    widths = [max(len(h), *(len(row[k]) for row in data)) for k, h in enumerate(heads)]
    lines.append("  ".join(h.rjust(w) if k else h.ljust(w) for k, (h, w) in enumerate(zip(heads, widths))))
    for row in data:
        lines.append("  ".join(c.rjust(w) if k else c.ljust(w) for k, (c, w) in enumerate(zip(row, widths))))
    lines.append("ns per iteration; * geometric mean over %sBM1-BM8 and the sieve"
                 % ("the selected ones of " if geo["partial"] else ""))
    if "python" in {i.name for i in interps}:
        lines.append("ybasic / Python 3 geometric mean: %s" % fmt_ratio(geo["ybasic_over_python"]))
    return "\n".join(lines)
