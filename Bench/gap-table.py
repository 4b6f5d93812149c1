#!/usr/bin/env python3
"""Prints the gap between each measured path and its floor, from the JSON results that
Bench/run.sh keeps of every benchmark program: the pair, their ratio, the goal and whether it is
met. A pair whose benchmark did not run (or reported an error) shows as not measured.

    Bench/gap-table.py RESULTS_FOLDER
"""
import json
import pathlib
import sys

# Each row: what is measured, then the agent's figure and its floor as (program, benchmark name,
# field[, factor]), field being a counter's name or a time (real_time or cpu_time, then :us or
# :ms, the unit it is shown in); a floor may be a number instead. The goal is the largest ratio
# that meets it.
ROWS = [
    ("resident memory at rest (KiB)",
     ("rest_bench", "BM_AgentAtRestBesideBareTray", "agent_rss_KiB"),
     ("rest_bench", "BM_AgentAtRestBesideBareTray", "bare_rss_KiB"), 1.0),
    ("processor time at rest (%)",
     ("rest_bench", "BM_AgentAtRestBesideBareTray", "agent_cpu_percent"),
     ("rest_bench", "BM_AgentAtRestBesideBareTray", "bare_cpu_percent"), 1.0),
    ("wake-ups a second at rest",
     ("rest_bench", "BM_AgentAtRestBesideBareTray", "agent_wakeups_per_s"),
     ("rest_bench", "BM_AgentAtRestBesideBareTray", "bare_wakeups_per_s"), 1.0),
    ("idle with PerchSANE.ds, beside scanbd (%)",
     ("sane_bench", "BM_IdleAgentWithSaneBesideScanbd", "agent_cpu_percent"),
     ("sane_bench", "BM_IdleAgentWithSaneBesideScanbd", "scanbd_cpu_percent"), 1.0),
    ("start-up to first tick, against 2.5 ms (us)",
     ("menu_bench", "BM_StartUpToFirstTick", "cpu_time:us"), 2500.0, 1.0),
    ("status query round trip (us)",
     ("link_bench", "BM_StatusQueryRoundTrip", "real_time:us"),
     ("link_bench", "BM_BareMethodCall", "real_time:us"), 1.5),
    ("menu refresh, 10 jobs (us)",
     ("menu_bench", "BM_MenuRefresh/10", "cpu_time:us"),
     ("menu_bench", "BM_MenuRefreshFloor/10", "cpu_time:us"), 2.0),
    ("menu refresh, 100 jobs (us)",
     ("menu_bench", "BM_MenuRefresh/100", "cpu_time:us"),
     ("menu_bench", "BM_MenuRefreshFloor/100", "cpu_time:us"), 2.0),
    ("choosing a job while the main application runs (us)",
     ("menu_bench", "BM_ChooseJobWhileMainAppRuns", "cpu_time:us"),
     ("menu_bench", "BM_BareNoReplyCall", "cpu_time:us"), 1.5),
    ("settings read, 1,000 jobs, binary (us)",
     ("settings_bench", "BM_AgentSettingsRead/0", "cpu_time:us"),
     ("settings_bench", "BM_BarePlistParse/0", "cpu_time:us"), 1.3),
    ("settings read, 1,000 jobs, XML (us)",
     ("settings_bench", "BM_AgentSettingsRead/1", "cpu_time:us"),
     ("settings_bench", "BM_BarePlistParse/1", "cpu_time:us"), 1.3),
    ("memory growth of 500 rounds of a long session, against 1 MiB (KiB)",
     ("soak_bench", "BM_PressAndCrashSoak", "growth_per_round_KiB", 500), 1024.0, 1.0),
    ("PerchScan, 10 pages, against scanimage + img2pdf (ms)",
     ("perchscan_bench", "BM_PerchScanFeederJob/10/", "real_time:ms"),
     ("perchscan_bench", "BM_ScanimageAndImg2pdf", "real_time:ms"), 1.1),
    ("PerchScan's PDF of 10 pages, against img2pdf's (bytes)",
     ("perchscan_bench", "BM_PerchScanFeederJob/10/", "pdf_bytes"),
     ("perchscan_bench", "BM_ScanimageAndImg2pdf", "pdf_bytes"), 1.2),
    ("PerchScan's peak memory, 10 pages against 2 (KiB)",
     ("perchscan_bench", "BM_PerchScanFeederJob/10/", "peak_rss_kib"),
     ("perchscan_bench", "BM_PerchScanFeederJob/2/", "peak_rss_kib"), 1.2),
]


# Microseconds in each of Google Benchmark's time units.
MICROSECONDS = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def load(folder):
    """The benchmarks of each program's results, by program."""
    results = {}
    for path in pathlib.Path(folder).glob("*.json"):
        try:
            results[path.stem] = json.loads(path.read_text())["benchmarks"]
        except (OSError, ValueError, KeyError):
            results[path.stem] = []
    return results


def figure(results, measured):
    """The figure a (program, name, field[, factor]) names, or a number as it is; None when that
    benchmark did not run or failed."""
    if isinstance(measured, float):
        return measured
    program, name, field, *factor = measured
    for run in results.get(program, []):
        if run.get("run_type", "iteration") != "iteration" or run.get("error_occurred"):
            continue
        if run["name"] == name or (name.endswith("/") and run["name"].startswith(name)) \
                or run["name"].startswith(name + "/"):
            counter, _, unit = field.partition(":")
            value = run.get(counter)
            if value is None:
                return None
            if unit:
                value = float(value) * MICROSECONDS[run.get("time_unit", "ns")] / MICROSECONDS[unit]
            return float(value) * (factor[0] if factor else 1)
    return None


def shown(number):
    return f"{number:,.0f}" if abs(number) >= 100 else f"{number:.3g}"


def main():
    results = load(sys.argv[1])
    rows = [("path", "agent", "floor", "ratio", "goal", "met")]
    for title, measured, floor, goal in ROWS:
        value, base = figure(results, measured), figure(results, floor)
        if value is None or base is None or base <= 0:
            rows.append((title, "-", "-", "-", f"<= {goal:g}x", "not measured"))
            continue
        ratio = value / base
        rows.append((title, shown(value), shown(base), f"{ratio:.2f}x", f"<= {goal:g}x",
                     "yes" if ratio <= goal else "no"))
    widths = [max(len(row[i]) for row in rows) for i in range(len(rows[0]))]
    for index, row in enumerate(rows):
        print(" | ".join(cell.ljust(width) for cell, width in zip(row, widths)).rstrip())
        if index == 0:
            print("-+-".join("-" * width for width in widths))


if __name__ == "__main__":
    main()
