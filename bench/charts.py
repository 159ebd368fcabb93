"""Charting for the benchmark suite: the bar chart of the comparison, drawn by
gnuplot."""

import os
import shutil
import subprocess

def draw_chart(path, interps, rows, workdir, log):
    """A grouped bar chart of ns per iteration on a log scale, drawn by gnuplot."""
    gnuplot = shutil.which("gnuplot")
    if gnuplot is None:
        return "gnuplot is not installed: no chart drawn"
    shown = [i for i in interps if any(r["ns"][i.name] for r in rows)]
    if not shown:
        return "no results: no chart drawn"
    data = os.path.join(workdir, "chart.dat")
    with open(data, "w") as f:
        for r in rows:
            vals = ["%.6g" % r["ns"][i.name] if r["ns"][i.name] and r["ns"][i.name] > 0 else "?"
                    for i in shown]
            f.write('"%s" %s\n' % (r["name"], " ".join(vals)))
    colors = {"ybasic": "#d62728", "ybasic-nocache": "#ff9896", "ybasic-tokenonly": "#e377c2",
              "brandy": "#1f77b4", "bwbasic": "#7f7f7f",
              "lua": "#2ca02c", "python": "#ff7f0e"}
    plots = []
    for k, i in enumerate(shown):
        src = "'%s'" % data if k == 0 else "''"
        xt = ":xtic(1)" if k == 0 else ""
        plots.append("%s using %d%s title '%s' lc rgb '%s'" % (src, k + 2, xt, i.label, colors.get(i.name, "black")))
    script = "\n".join([
        "set terminal pngcairo size 1400,650 font 'sans,11'",
        "set output '%s'" % path,
        "set title 'Time per iteration, ns (log scale, lower is better)'",
        "set style data histograms",
        "set style histogram clustered gap 1",
        "set style fill solid 0.9 border -1",
        "set boxwidth 0.9",
        "set logscale y",
        "set yrange [1:*]",
        "set format y '10^{%L}'",
        "set grid ytics mytics",
        "set ylabel 'ns per iteration'",
        "set key top left",
        "set datafile missing '?'",
        "plot " + ", ".join(plots),
        "",
    ])
    script_path = os.path.join(workdir, "chart.gp")
    with open(script_path, "w") as f:
        f.write(script)
    try:
        subprocess.run([gnuplot, script_path], check=True, capture_output=True, timeout=120)
    except (subprocess.SubprocessError, OSError) as exc:
        return "gnuplot failed: %s" % exc
    log("chart written to %s" % path)
    return ""
