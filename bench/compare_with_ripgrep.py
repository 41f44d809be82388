#!/usr/bin/env python3
"""Runs the find benchmark and times ripgrep over the same items in the same run.

find_bench writes its device (contacts, tasks, appointments, notes) and, asked
through QUORIX_BENCH_EXPORT, the same items as one .vcf/.ics/text file each.
Right after the benchmark, ripgrep (`rg -i -F -l TEXT`) is timed six times over
the files of the kinds each find case searches; the median counts. The machine's speed drifts, so only the ratios printed here,
taken in one run, mean much.

Usage: bench/compare_with_ripgrep.py [BUILD_DIR] [find_bench flags...]
(./quorix bench installs ripgrep, builds find_bench and runs this.)
"""
import json
import os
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


def time_rg(command):
    started = time.perf_counter()
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    elapsed = time.perf_counter() - started
    return elapsed * 1000.0, done.stdout.count(b"\n")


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
        results = os.path.join(work, "bench.json")
        env = dict(os.environ, QUORIX_BENCH_EXPORT=items)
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
        print("Keystroke against a full scan of the same store (no results built)")
        print(f"{'case':28} {'keystroke ms':>13} {'scan ms':>8} {'ratio':>7}")
        for name, row in by_name.items():
            if not name.startswith("Keystroke/"):
                continue
            scan = by_name.get("Scan/" + name.split("/", 1)[1])
            if scan:
                print(f"{row['label']:28} {row['real_time']:13.1f} {scan['real_time']:8.1f} "
                      f"{row['real_time'] / scan['real_time']:7.3f}")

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
