#!/usr/bin/env python3
"""The import benchmark (not a test): times `quorix-device import`, each run on
a new device, of one calendar file of 5,000, 40,000 and 130,000 events, of a
vdir of 10,000 one-event files, and of one event whose description is a single
10 MB line; prints seconds per 1,000 events from the one run, and how the time
per event of the largest file compares with the smallest (the import should be
linear: at most twice).

    bench/import_bench.py [--tool build/bin/quorix-device] [--work DIR]
                          [--sizes 5000 40000 130000] [--vdir 10000] [--line-mb 10]

The data comes from bench/make_import_data.py (an event there is one calendar
object: a series with its changed occurrences, a single or all-day event, a rule
stored as single appointments, or a task); it is kept in the work folder
(default /tmp/quorix-import-bench) and made again only when missing."""
import argparse
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def make_data(folder, events, one_file):
    marker = os.path.join(folder, "calendar.ics" if one_file else "calendar")
    if not os.path.exists(marker):
        args = [sys.executable, os.path.join(HERE, "make_import_data.py"), folder, "--events", str(events),
                "--contacts", "0"] + (["--one-file"] if one_file else [])
        subprocess.run(args, check=True)
    return marker


def make_long_line(folder, megabytes):
    path = os.path.join(folder, "long-line.ics")
    if not os.path.exists(path):
        os.makedirs(folder, exist_ok=True)
        with open(path, "w", newline="") as out:
            out.write("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Quorix//import bench//EN\r\nBEGIN:VEVENT\r\n"
                      "UID:long-line@quorix.example\r\nDTSTART:20240601T090000Z\r\nSUMMARY:Long line\r\nDESCRIPTION:")
            out.write("lorem ipsum " * (megabytes * 1024 * 1024 // 12))
            out.write("\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")
    return path


def timed_import(tool, device, path):
    shutil.rmtree(device, ignore_errors=True)
    subprocess.run([tool, "--device", device, "create"], check=True, stdout=subprocess.DEVNULL)
    start = time.perf_counter()
    run = subprocess.run([tool, "--device", device, "import", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                         text=True)
    seconds = time.perf_counter() - start
    if run.returncode != 0:
        sys.exit(f"import of {path} failed ({run.returncode}): {run.stdout[-2000:]}{run.stderr[-2000:]}")
    return seconds, run.stdout.splitlines()[0]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tool", default=os.path.join(HERE, "..", "build", "bin", "quorix-device"))
    parser.add_argument("--work", default="/tmp/quorix-import-bench")
    parser.add_argument("--sizes", type=int, nargs="*", default=[5000, 40000, 130000])
    parser.add_argument("--vdir", type=int, default=10000)
    parser.add_argument("--line-mb", type=int, default=10)
    args = parser.parse_args()
    device = os.path.join(args.work, "device")

    per_event = {}
    for events in args.sizes:
        path = make_data(os.path.join(args.work, f"one-file-{events}"), events, True)
        seconds, report = timed_import(args.tool, device, path)
        per_event[events] = seconds / events
        print(f"one file, {events:>7,} events: {seconds:8.2f} s, {1000 * seconds / events:.3f} s per 1,000 events ({report})")
    if args.vdir:
        path = make_data(os.path.join(args.work, f"vdir-{args.vdir}"), args.vdir, False)
        seconds, report = timed_import(args.tool, device, path)
        print(f"vdir, {args.vdir:>11,} files:  {seconds:8.2f} s, {1000 * seconds / args.vdir:.3f} s per 1,000 events ({report})")
    if args.line_mb:
        seconds, report = timed_import(args.tool, device, make_long_line(args.work, args.line_mb))
        print(f"one {args.line_mb} MB line:          {seconds:8.2f} s ({report})")
    if len(per_event) > 1:
        smallest, largest = min(per_event), max(per_event)
        print(f"time per event, {largest:,} events against {smallest:,}: "
              f"{per_event[largest] / per_event[smallest]:.2f} times (at most 2 wanted)")
    shutil.rmtree(device, ignore_errors=True)


if __name__ == "__main__":
    main()
