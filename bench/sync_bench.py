#!/usr/bin/env python3
"""The sync benchmark (not a test): quorix-device sync over a vdir of 10,000
event files and 5,000 contact files, run as a person runs it.

    bench/sync_bench.py [BUILD_DIR] [--events N] [--contacts N] [--keep DIR]

Rows: the first sync (every file read and imported), a sync with nothing
changed (only folder entries and file sizes and times read; the best of three),
and a sync after 10 event files changed; then the ratios of the last two to the
first. The data comes from make_import_data.py; its files are dated an hour
back, as files a sync tool wrote earlier are, so that none counts as just
written."""
import argparse
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))


def run(tool, device, *args):
    start = time.perf_counter()
    done = subprocess.run([tool, "--device", device, *args], capture_output=True, text=True)
    seconds = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"{' '.join(args)} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    summary = [line for line in done.stdout.splitlines() if line.startswith("synced:")]
    return seconds, summary[-1] if summary else done.stdout.strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default=os.path.join(HERE, "..", "build"))
    parser.add_argument("--events", type=int, default=10000)
    parser.add_argument("--contacts", type=int, default=5000)
    parser.add_argument("--keep", help="make the data and the device in this folder and keep them")
    args = parser.parse_args()
    tool = os.path.join(args.build, "bin", "quorix-device")
    with tempfile.TemporaryDirectory(prefix="quorix-sync-bench-") as temporary:
        work = args.keep or temporary
        data, device = os.path.join(work, "data"), os.path.join(work, "device")
        subprocess.run([sys.executable, os.path.join(HERE, "make_import_data.py"), data, "--events", str(args.events),
                        "--contacts", str(args.contacts), "--contact-files"], check=True)
        an_hour_ago = time.time() - 3600
        for folder, _, files in os.walk(data):
            for name in files:
                os.utime(os.path.join(folder, name), (an_hour_ago, an_hour_ago))
        run(tool, device, "create")
        run(tool, device, "sources", "add", os.path.join(data, "calendar"), os.path.join(data, "contacts"))

        first, first_summary = run(tool, device, "sync")
        unchanged = min(run(tool, device, "sync") for _ in range(3))
        calendar = os.path.join(data, "calendar")
        for name in sorted(os.listdir(calendar))[:10]:
            path = os.path.join(calendar, name)
            with open(path, encoding="utf-8", newline="") as file:
                text = file.read()
            with open(path, "w", encoding="utf-8", newline="") as file:
                file.write(text.replace("SUMMARY:", "SUMMARY:Changed ", 1))
        changed = run(tool, device, "sync")

        print(f"{'row':<28}{'seconds':>10}  summary")
        for name, (seconds, summary) in [("first sync", (first, first_summary)), ("nothing changed", unchanged),
                                         ("10 files changed", changed)]:
            print(f"{name:<28}{seconds:>10.3f}  {summary}")
        print(f"nothing changed / first: 1/{first / unchanged[0]:.0f} ({unchanged[0] / first:.4f})")
        print(f"10 files changed / first: 1/{first / changed[0]:.0f} ({changed[0] / first:.4f})")


if __name__ == "__main__":
    main()
