#!/usr/bin/env python3
"""Runs the find benchmark and times ripgrep over the same items in the same run.

find_bench writes its device (contacts, tasks, appointments, notes) and, asked
through QUORIX_BENCH_EXPORT, the same items as one .vcf/.ics/text file each.
Right after the benchmark, ripgrep (`rg -i -F -l TEXT`) is timed six times over
the files of the kinds each find case searches; the median counts. Then the
program itself (quorix-find-snapshot --timings) types "margit" and taps Find on
the same device, five times at once and five times with a pause after typing as
long as a person takes to type it: the median time from typing (and from the
tap) to the complete list and the longest single step of its window are printed.
Last, the floor: every item of a case's kinds in one file, read once by
`rg -i -F -c TEXT onefile`, against quorix-search (the engine as a whole
process, start-up included) over the same kinds on the same device, and against
the engine's full find, with each process's peak resident memory. With
QUORIX_SEARCH_BEFORE naming another quorix-search (an older build), that one is
timed in turn with the others, for a before and after from one run. The
machine's speed drifts, so only the ratios printed here, taken in one run, mean
much.

Usage: bench/compare_with_ripgrep.py [BUILD_DIR] [find_bench flags...]
(./quorix bench installs ripgrep, builds find_bench and runs this.)
"""
import glob
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The files a find case's kinds are exported to, by the label's first word.
GLOBS = {
    "contacts+tasks": ["contact-*.vcf", "task-*.ics"],
    "appointments": ["appointment-*.ics"],
    "notes": ["note-*.txt"],
}


def rg_command(text, globs, folder):
    command = ["rg", "-i", "-F", "-l", "--no-messages", text]
    for glob in globs:
        command += ["-g", glob]
    return command + [folder]


def time_rg(command, env=None):
    """(ms the command took as a whole process, the lines it printed)."""
    started = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False, env=env)
    elapsed = time.perf_counter() - started
    return elapsed * 1000.0, done.stdout.count(b"\n")


def peak_mib(command, env):
    """The command's peak resident memory in MiB, from /usr/bin/time in a run of its own (a child of this
    process would start with this process's own peak), or None without /usr/bin/time."""
    if not os.path.exists("/usr/bin/time"):
        return None
    done = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True, check=False, env=env)
    last = done.stderr.strip().splitlines()[-1:] or [""]
    return int(last[0]) / 1024.0 if last[0].isdigit() else None


def mib_cell(mib):
    return f"{mib:6.1f}" if mib is not None else f"{'-':>6}"


# quorix-search's scope for a find case's kinds, and a text that no item holds.
SEARCH_SCOPES = {"contacts+tasks": "contacts,tasks", "appointments": "appointments", "notes": "notes"}
NO_HIT = "zqxjvw"
FLOOR_RUNS = 7


def one_file(items, kinds, work):
    """Every exported item of the kinds in one file, written once: what reading the data once costs."""
    path = os.path.join(work, "onefile-" + kinds.replace("+", "-") + ".txt")
    if not os.path.exists(path):
        with open(path, "wb") as out:
            for pattern in GLOBS[kinds]:
                for name in sorted(glob.glob(os.path.join(items, pattern))):
                    with open(name, "rb") as item:
                        out.write(item.read())
    return path


def print_floor(build, device, items, work, rows):
    """quorix-search as a whole process and the engine's full find, each against rg over one file."""
    search = os.path.join(build, "bin", "quorix-search")
    if not os.path.exists(search):
        print("quorix-search was not built: the floor is not compared.")
        return
    before = os.environ.get("QUORIX_SEARCH_BEFORE")
    engine_ms = {(kinds, text): row["real_time"] for row in rows if row["name"].startswith("FullFind/")
                 for kinds, text in [row.get("label", " ").rsplit(" ", 1)]}
    cases = sorted({(kinds, text) for kinds, text in engine_ms} | {(kinds, NO_HIT) for kinds in SEARCH_SCOPES})
    env = dict(os.environ, QUORIX_DEVICE=device)
    print()
    print(f"The floor: rg -i -F -c over every item of the kinds in one file, medians of {FLOOR_RUNS} runs")
    before_head = f" {'before ms':>10} {'ratio':>7} {'MiB':>6}" if before else ""
    print(f"{'case':28} {'rg 1 file ms':>12} {'search ms':>10} {'rows':>8} {'ratio':>7} {'MiB':>6}{before_head} "
          f"{'engine ms':>10} {'ratio':>7}")
    for kinds, text in cases:
        onefile = one_file(items, kinds, work)
        rg, whole, older = [], [], []
        args = ["--scope", SEARCH_SCOPES[kinds], text]
        for _ in range(FLOOR_RUNS):  # in turn, so that a drift of the machine's speed hits all alike
            rg.append(time_rg(["rg", "-i", "-F", "-c", text, onefile])[0])
            whole.append(time_rg([search] + args, env))
            if before:
                older.append(time_rg([before] + args, env)[0])
        rg_ms = statistics.median(rg)
        search_ms = statistics.median(ms for ms, _ in whole)
        peak = peak_mib([search] + args, env)
        before_cells = ""
        if before:
            before_ms = statistics.median(older)
            before_cells = f" {before_ms:10.1f} {before_ms / rg_ms:7.2f} {mib_cell(peak_mib([before] + args, env))}"
        engine = engine_ms.get((kinds, text))
        engine_cells = f"{engine:10.1f} {engine / rg_ms:7.2f}" if engine else f"{'-':>10} {'-':>7}"
        label = f"{kinds} {text if text != NO_HIT else '(no hit)'}"
        print(f"{label:28} {rg_ms:12.1f} {search_ms:10.1f} {whole[0][1]:8d} {search_ms / rg_ms:7.2f} {mib_cell(peak)}"
              f"{before_cells} {engine_cells}")


# The program's own run, typing and Find on the benchmark's device.
PROGRAM_TEXT = "margit"
PROGRAM_RUNS = 5
PROGRAM_PAUSE_MS = 1500  # about the time a person takes to type the text
TIMINGS = re.compile(r"found \d+ ms \((\d+) ms after typing, (\d+) ms after the tap\).* "
                     r"longest step while finding ([\d.]+) ms")


def time_program(build, device, pause_ms):
    """Medians over the runs of quorix-find-snapshot --timings: (ms from typing to the complete list, ms from
    the tap on Find to it, the longest step of the window, what it said), or None when it did not run."""
    program = os.path.join(build, "bin", "quorix-find-snapshot")
    if not os.path.exists(program):
        return None
    from_typing, from_tap, steps, said = [], [], [], ""
    for run in range(PROGRAM_RUNS):
        shot = os.path.join(device, "bench-shot.png")
        done = subprocess.run([program, "--timings", "--pause", str(pause_ms), shot, PROGRAM_TEXT],
                              env=dict(os.environ, QUORIX_DEVICE=device), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, text=True, check=False)
        match = TIMINGS.search(done.stderr)
        if done.returncode != 0 or not match:
            return None
        from_typing.append(float(match.group(1)))
        from_tap.append(float(match.group(2)))
        steps.append(float(match.group(3)))
        said = done.stdout.strip()
    return statistics.median(from_typing), statistics.median(from_tap), max(steps), said


def find_cases(benchmarks):
    """(label, text, kinds) of every FullFind row."""
    cases = []
    for row in benchmarks:
        if row["name"].startswith("FullFind/") and row.get("label"):
            kinds, text = row["label"].rsplit(" ", 1)
            cases.append((row["label"], text, kinds))
    return cases


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    extra = sys.argv[2:]
    bench = os.path.join(build, "bin", "find_bench")
    if shutil.which("rg") is None:
        sys.exit("ripgrep (rg) is not installed: ./quorix bench installs it")
    work = tempfile.mkdtemp(prefix="quorix-compare-")
    try:
        items = os.path.join(work, "items")
        device = os.path.join(work, "device")
        results = os.path.join(work, "bench.json")
        env = dict(os.environ, QUORIX_BENCH_EXPORT=items, QUORIX_BENCH_DEVICE=device)
        command = [bench, "--benchmark_out=" + results, "--benchmark_out_format=json"] + extra
        if subprocess.run(command, env=env, check=False).returncode != 0:
            sys.exit("find_bench failed")
        with open(results) as f:
            rows = json.load(f)["benchmarks"]
        by_name = {row["name"]: row for row in rows}

        rg_times = {}
        for _ in range(6):
            for label, text, kinds in find_cases(rows):
                ms, files = time_rg(rg_command(text, GLOBS[kinds], items))
                rg_times.setdefault(label, []).append((ms, files))

        print()
        print("Full find, engine (wall) against ripgrep over the same items")
        print(f"{'case':28} {'engine ms':>10} {'cpu ms':>8} {'hits':>8} {'rg ms':>8} {'rg files':>9} {'ratio':>7}")
        for label, text, kinds in find_cases(rows):
            row = next(r for r in rows if r.get("label") == label and r["name"].startswith("FullFind/"))
            rg_ms = statistics.median(ms for ms, _ in rg_times[label])
            files = rg_times[label][0][1]
            print(f"{label:28} {row['real_time']:10.1f} {row['cpu_time']:8.1f} {row.get('hits', 0):8.0f} "
                  f"{rg_ms:8.1f} {files:9d} {row['real_time'] / rg_ms:7.2f}")

        print()
        print("Keystroke against a full find of its longer text in the same store (results built and posted)")
        print("and against a full scan of it (no results built)")
        print(f"{'case':28} {'keystroke ms':>13} {'find ms':>8} {'ratio':>7} {'scan ms':>8} {'ratio':>7}")
        def case_row(family, case):
            """The row of family ("Scan", ...) for the keystroke case number, whatever its name's suffix."""
            return next((r for n, r in by_name.items() if n.split("/")[:2] == [family, case]), None)

        def times(row, against):
            if not against:
                return f"{'-':>8} {'-':>7}"
            return f"{against['real_time']:8.1f} {row['real_time'] / against['real_time']:7.3f}"

        for name, row in by_name.items():
            if not name.startswith("Keystroke/"):
                continue
            case = name.split("/")[1]
            find, scan = case_row("KeystrokeFind", case), case_row("Scan", case)
            print(f"{row['label']:28} {row['real_time']:13.1f} {times(row, find)} {times(row, scan)}")

        print()
        all_kinds = [glob for globs in GLOBS.values() for glob in globs]
        rg_ms = statistics.median(time_rg(rg_command(PROGRAM_TEXT, all_kinds, items))[0] for _ in range(PROGRAM_RUNS))
        typed_at_once = time_program(build, device, 0)
        typed_before = time_program(build, device, PROGRAM_PAUSE_MS)
        if typed_at_once and typed_before:
            print(f"The program on the same device ({typed_at_once[3]}), median of {PROGRAM_RUNS} runs each; "
                  f"rg over every exported item {rg_ms:.0f} ms:")
            print(f"  \"{PROGRAM_TEXT}\" typed at once, then Find: {typed_at_once[0]:.0f} ms from typing to the "
                  f"complete list (ratio to rg {typed_at_once[0] / rg_ms:.2f}); longest step of the window "
                  f"{typed_at_once[2]:.1f} ms")
            print(f"  Find tapped {PROGRAM_PAUSE_MS} ms after typing: {typed_before[1]:.0f} ms from the tap to the "
                  f"complete list (ratio to rg {typed_before[1] / rg_ms:.2f}); longest step of the window "
                  f"{typed_before[2]:.1f} ms")
        else:
            print("The program's run was not timed (quorix-find-snapshot --timings did not run).")

        print_floor(build, device, items, work, rows)

        print()
        peaks = [row.get("peak_MiB", 0) for row in rows]
        for row in rows:
            if row["name"].startswith("Startup/"):
                print(f"start-up to ready, {row['label']}: {row['real_time']:.1f} ms")
        print(f"peak resident memory: {max(peaks):.1f} MiB")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
