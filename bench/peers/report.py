"""The tables of bench/peers/run.sh, from the figures and strace summaries it
left in its results folder.
Usage: report.py RESULTS RUNS MACHINE_NOTE"""
import collections
import math
import statistics
import sys

results, runs, machine = sys.argv[1], int(sys.argv[2]), sys.argv[3]
PROGRAMS = ["tesserak", "floor", "grafx2", "mtpaint"]
NAMES = {"tesserak": "tesserak", "floor": "SDL input floor", "grafx2": "GrafX2", "mtpaint": "mtPaint"}
PEERS = ["grafx2", "mtpaint"]
WAITS = {"poll", "ppoll", "select", "_newselect", "pselect6", "epoll_wait", "epoll_pwait", "epoll_pwait2",
         "clock_nanosleep", "nanosleep"}
IDLE_SECONDS = STRACE_SECONDS = 5.0

figures = collections.defaultdict(list)  # (program, figure) -> one value a run
for line in open(f"{results}/figures"):
    program, run, figure, value = line.split()
    figures[program, figure].append(float(value))


def strace(path):
    """strace -c's summary: {syscall: (calls, errors)} (empty when no call was made)."""
    calls = {}
    try:
        lines = open(path).read().splitlines()
    except FileNotFoundError:
        return calls
    for line in lines:
        words = line.split()
        if len(words) not in (5, 6) or words[-1] == "total" or not words[0][0].isdigit():
            continue
        calls[words[-1]] = (int(words[3]), int(words[4]) if len(words) == 6 else 0)
    return calls


# System calls per move and wake-ups per idle second, one value a run.
for p in PROGRAMS:
    for run in range(1, runs + 1):
        motion = strace(f"{results}/{p}.{run}.motion.strace")
        idle = strace(f"{results}/{p}.{run}.idle.strace")
        moves = figures[p, "strace_rate"][run - 1] * STRACE_SECONDS
        figures[p, "calls_per_move"].append(sum(c for c, _ in motion.values()) / moves)
        figures[p, "wakeups_per_s"].append(sum(c for s, (c, _) in idle.items() if s in WAITS) / IDLE_SECONDS)
        figures[p, "idle_calls_per_s"].append(sum(c for c, _ in idle.values()) / IDLE_SECONDS)

ROWS = [  # figure, label, unit, decimals
    ("mapped_ms", "window mapped after start", " ms", 1),
    ("idle_cpu", "idle CPU, 10 s (% of one core)", "%", 3),
    ("motion_cpu", "CPU, pointer moving (% of one core)", "%", 2),
    ("peak_rss_mib", "peak RSS", " MiB", 1),
    ("calls_per_move", "system calls per pointer move", "", 1),
    ("wakeups_per_s", "wake-ups per idle second", "", 1),
    ("idle_calls_per_s", "system calls per idle second", "", 1),
    ("xserver_motion_cpu", "X server's CPU, pointer moving", "%", 2),
    ("motion_rate", "pointer moves per second (motion run)", "", 0),
]


def median(p, figure):
    return statistics.median(figures[p, figure])


def quotient(a, b):
    if b == 0:
        return math.nan if a == 0 else math.inf
    return a / b


def ratios(figure, against):
    """tesserak's figure over that of `against` (a list of programs: the lowest
    counts), run by run."""
    return [quotient(figures["tesserak", figure][run], min(figures[p, figure][run] for p in against))
            for run in range(runs)]


def ratio(figure, against):
    """The median of the runs' ratios: each run takes the programs in turn, so
    a ratio compares figures measured close together."""
    values = ratios(figure, against)
    if any(math.isnan(v) for v in values):
        return "-"
    m = statistics.median(values)
    return "∞" if math.isinf(m) else f"{m:.2f}"


def fmt(v, unit, decimals):
    return f"{v:.{decimals}f}{unit}"


print(f"Medians of {runs} runs. The ratios are tesserak's figure over the floor's and over the better of the "
      "peers' in the same run, the median of the runs.")
print()
print("| | " + " | ".join(NAMES[p] for p in PROGRAMS) + " | tesserak ÷ floor | tesserak ÷ best peer |")
print("|---|" + "---|" * (len(PROGRAMS) + 2))
for figure, label, unit, decimals in ROWS:
    values = {p: median(p, figure) for p in PROGRAMS}
    cells = [fmt(values[p], unit, decimals) for p in PROGRAMS]
    if figure == "motion_rate":
        print(f"| {label} | " + " | ".join(cells) + " | | |")
        continue
    print(f"| {label} | " + " | ".join(cells) + f" | {ratio(figure, ['floor'])} | {ratio(figure, PEERS)} |")
print()
print(f"Spread of the {runs} runs (min–max):")
print()
print("| | " + " | ".join(NAMES[p] for p in PROGRAMS) + " |")
print("|---|" + "---|" * len(PROGRAMS))
for figure, label, unit, decimals in ROWS:
    cells = [f"{fmt(min(figures[p, figure]), '', decimals)}–{fmt(max(figures[p, figure]), unit, decimals)}"
             for p in PROGRAMS]
    print(f"| {label} | " + " | ".join(cells) + " |")


def keyed(path):
    """'name value unit' lines."""
    out = {}
    for line in open(path):
        words = line.split()
        if len(words) >= 2:
            out[words[0]] = float(words[1])
    return out


startup, latency, clicks = keyed(f"{results}/startup"), keyed(f"{results}/latency"), keyed(f"{results}/clicks")
back, copies = keyed(f"{results}/clicks_back"), keyed(f"{results}/clicks_copies")
converter = {}
for line in open(f"{results}/converter"):
    place, *times = line.split()
    converter[place] = dict(zip(["ico2tes", "icotool", "tes2png", "convert", "empty"], map(float, times)))

t = {figure: median("tesserak", figure) for figure, *_ in ROWS}
floor = {figure: median("floor", figure) for figure, *_ in ROWS}


def against_floor(figure, unit, limit):
    """A goal on tesserak's figure over the floor's in the same run: the median of the runs."""
    values = ratios(figure, ["floor"])
    m = statistics.median(values)
    text = f"{m:.2f}x (runs {min(values):.2f}–{max(values):.2f}; medians {t[figure]:.2f}{unit} / {floor[figure]:.2f}{unit})"
    return text, m <= limit, min(values) <= limit < max(values)


goals = [
    ("1a. idle CPU, window open, nothing happening", "<= 0.05%", f"{t['idle_cpu']:.3f}%", t["idle_cpu"] <= 0.05),
    ("1b. wake-ups per idle second", "<= 2", f"{t['wakeups_per_s']:.1f}", t["wakeups_per_s"] <= 2),
    ("2a. CPU, pointer moving, against the SDL input floor in the same run", "<= 1.10x",
     *against_floor("motion_cpu", "%", 1.1)),
    ("2b. system calls per pointer move", "<= 6", f"{t['calls_per_move']:.1f}", t["calls_per_move"] <= 6),
    ("3a. start-up to the first full frame (median of 10)", "<= 40 ms", f"{startup['frame_median']:.1f} ms",
     startup["frame_median"] <= 40),
    ("3b. window mapped, against the floor's in the same run", "<= 1.20x", *against_floor("mapped_ms", " ms", 1.2)),
    # From the XTest send: pointer motion alone is taken in when the next
    # present is due, so its arrival at the backend says little.
    (f"4a. move sent (XTest) to the present showing it, p99 ({latency['drag_rate']:.0f} moves/s, "
     f"{latency['events_measured']:.0f} moves)", "<= 16.7 ms", f"{latency['sent_to_paint_p99']:.2f} ms",
     latency["sent_to_paint_p99"] <= 16.7),
    (f"4b. isolated click sent (XTest) to its first present, p99 ({clicks['clicks_measured']:.0f} clicks)",
     "<= 2 ms", f"{clicks['sent_to_shown_p99']:.2f} ms", clicks["sent_to_shown_p99"] <= 2),

    ("5a. ico2tes against icotool -x, files on disk", "<= 0.75x",
     f"{converter['disk']['ico2tes'] / converter['disk']['icotool']:.2f}x "
     f"({converter['disk']['ico2tes']:.2f} ms / {converter['disk']['icotool']:.2f} ms)",
     converter["disk"]["ico2tes"] <= 0.75 * converter["disk"]["icotool"]),
]
if "memory" in converter:
    m = converter["memory"]
    goals.append(("5b. ico2tes against /bin/true, files in memory", "<= 1.30x",
                  f"{m['ico2tes'] / m['empty']:.2f}x ({m['ico2tes']:.2f} ms / {m['empty']:.2f} ms)",
                  m["ico2tes"] <= 1.3 * m["empty"]))
goals.append(("6. peak RSS", "<= 16 MiB", f"{t['peak_rss_mib']:.1f} MiB", t["peak_rss_mib"] <= 16))

print()
print("Goals for tesserak:")
print()
print("| goal | target | measured | |")
print("|---|---|---|---|")
for label, target, measured, ok, *straddles in goals:
    verdict = "pass" if ok else "FAIL"
    if straddles and straddles[0]:
        verdict += ", runs on both sides"
    print(f"| {label} | {target} | {measured} | {verdict} |")
print()
print(f"Also: move sent to present p50 / max {latency['sent_to_paint_p50']:.2f} / {latency['sent_to_paint_max']:.2f} ms, "
      f"from the move reaching the backend p50 / p99 {latency['paint_p50']:.2f} / {latency['paint_p99']:.2f} ms; "
      f"click sent to present p50 / max {clicks['sent_to_shown_p50']:.2f} / {clicks['sent_to_shown_max']:.2f} ms, "
      f"from the press reaching the backend p50 / p99 {clicks['click_p50']:.2f} / {clicks['click_p99']:.2f} ms; "
      f"window mapped in startup_probe's 10 starts {startup['mapped_median']:.1f} ms.")
# The same clicks with and without recovery copies written meanwhile: a write
# on the copies' own thread never holds up a click.
print(f"Clicks that each give the icon a new back colour (the whole grid repainted), sent to present "
      f"p50 / p99 / max: without recovery copies {back['sent_to_shown_p50']:.2f} / {back['sent_to_shown_p99']:.2f} / "
      f"{back['sent_to_shown_max']:.2f} ms; with {copies['copies_written']:.0f} copies written meanwhile "
      f"{copies['sent_to_shown_p50']:.2f} / {copies['sent_to_shown_p99']:.2f} / {copies['sent_to_shown_max']:.2f} ms.")

# Where the system calls go: every run's summaries added up.
for p in ["tesserak", "floor"]:
    for kind, per, scale in [("motion", "move", sum(figures[p, "strace_rate"]) * STRACE_SECONDS),
                             ("idle", "idle second", runs * IDLE_SECONDS)]:
        total = collections.Counter()
        errors = collections.Counter()
        for run in range(1, runs + 1):
            for name, (c, e) in strace(f"{results}/{p}.{run}.{kind}.strace").items():
                total[name] += c
                errors[name] += e
        shown = [f"{name} {c / scale:.2f}" + (f" ({errors[name] / scale:.2f} failed)" if errors[name] else "")
                 for name, c in total.most_common() if c / scale >= 0.01]
        print()
        print(f"{NAMES[p]}, system calls per {per}: " + (", ".join(shown) if shown else "none"))
print()
print(machine)
