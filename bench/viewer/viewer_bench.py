#!/usr/bin/env python3
"""The viewer's start and memory against a minimal Qt WebEngine program, in interleaved pairs.

Run on a display (under Xvfb: xvfb-run -a -s "-screen 0 1280x1024x24" python3 viewer_bench.py --build DIR),
with DIR a Release build made with -DWD_BENCH=ON holding bin/template/default.tpl, bin/wd_minimal_browser,
bin/wd_bench_make_ebook and bin/wd_bench_res_stream. Prints:
  start      viewer (main -> home page loaded) / minimal program on the same page   goal <= 1.15
  big book   start of a 300 MB e-book / start of a 1 MB e-book                     goal <= 1.05
  many       start of an e-book of 100,000 resources / start of a 1 MB e-book       goal <= 1.1
  memory     peak RSS of the process tree while a video of about 200 MB plays and
             seeks / the minimal program on the same file                           goal <= 1.1
  streaming  res scheme / plain file reply of the same 200 MB                       goal >= 0.9
Runs are interleaved in pairs (the order turns each pair); each figure is the median of the pair ratios,
printed with their range.
"""
import argparse
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

PAGE = """<html><head><title>Start</title><link rel=stylesheet href="style.css"></head>
<body><h1>A page to start on</h1><p>Some text, a picture and a style sheet.</p><img src="pic.svg"></body></html>"""
STYLE = "body { background: #e0f0e0; font-family: sans-serif; } h1 { color: #204020; }"
PICTURE = '<svg xmlns="http://www.w3.org/2000/svg" width="120" height="80"><rect width="120" height="80" fill="#48c"/></svg>'
VIDEO_PAGE = """<html><head><title>Video</title></head><body>
<video id=v src="movie.webm" autoplay muted loop width=640 height=360></video>
<script>
const v = document.getElementById('v');
setInterval(() => { if (v.duration) v.currentTime = (v.currentTime + 7.3) % v.duration; }, 1000);
</script></body></html>"""


def environment():
    env = dict(os.environ)
    env.pop("WD_LOAD_PROBE", None)
    if os.geteuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"  # Chromium refuses its sandbox as root
    return env


def tree_rss_kb(root):
    """Resident memory of a process and all its descendants, in kB."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents[int(entry)] = int(fields[1])
            except (OSError, IndexError, ValueError):
                pass
    members, frontier = {root}, [root]
    while frontier:
        pid = frontier.pop()
        for child, parent in parents.items():
            if parent == pid and child not in members:
                members.add(child)
                frontier.append(child)
    total = 0
    for pid in members:
        try:
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def run(command, cwd, watch_seconds=0.0, timeout=120.0):
    """Starts a program, waits for its wd-load-finished line; returns (wall ms, reported ms, peak kB)."""
    env = environment()
    env["WD_LOAD_PROBE"] = "1" if watch_seconds else "quit"
    started = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               start_new_session=True)
    buffer, wall, reported, peak = b"", None, None, 0
    try:
        while time.monotonic() - started < timeout and wall is None:
            ready, _, _ = select.select([process.stderr], [], [], 0.05)
            if ready:
                chunk = os.read(process.stderr.fileno(), 65536)
                if not chunk:
                    break
                buffer += chunk
                for line in buffer.split(b"\n"):
                    if line.startswith(b"wd-load-finished ") and line.count(b" ") == 2:
                        wall = (time.monotonic() - started) * 1000.0
                        reported = float(line.split()[1])
                        if line.split()[2] != b"ok":
                            raise RuntimeError(f"the page failed to load in {command}")
        if wall is None:
            raise RuntimeError(f"no wd-load-finished line from {command}:\n{buffer.decode(errors='replace')[-2000:]}")
        end = time.monotonic() + watch_seconds
        while time.monotonic() < end:
            peak = max(peak, tree_rss_kb(process.pid))
            os.read(process.stderr.fileno(), 65536) if select.select([process.stderr], [], [], 0.1)[0] else None
        if not watch_seconds:
            process.wait(timeout=30)
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGTERM)
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
    return wall, reported, peak


def pairs(label, first, second, count, pick, goal, higher_is_better=False):
    a_values, b_values, ratios = [], [], []
    for i in range(count):
        order = [(0, first), (1, second)] if i % 2 == 0 else [(1, second), (0, first)]
        got = {}
        for which, launch in order:
            got[which] = pick(launch())
        a_values.append(got[0])
        b_values.append(got[1])
        ratios.append(got[0] / got[1])
    ratio = statistics.median(ratios)
    ok = ratio >= goal if higher_is_better else ratio <= goal
    print(f"{label}: ratio {ratio:.3f} (min {min(ratios):.3f}, max {max(ratios):.3f}; median of {count} pair "
          f"ratios) goal {'>=' if higher_is_better else '<='} {goal} {'ok' if ok else 'MISSED'}; "
          f"medians {statistics.median(a_values):.0f} vs {statistics.median(b_values):.0f}", flush=True)
    return ratio


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True, help="a Release build directory made with -DWD_BENCH=ON")
    parser.add_argument("--pairs", type=int, default=5)
    parser.add_argument("--watch", type=float, default=12.0, help="seconds of video per memory run")
    parser.add_argument("--skip-stream", action="store_true")
    parser.add_argument("--movie", help="the video file to use, made there first when it does not exist")
    args = parser.parse_args()
    bin_dir = os.path.join(os.path.abspath(args.build), "bin")
    template = os.path.join(bin_dir, "template", "default.tpl")
    minimal = os.path.join(bin_dir, "wd_minimal_browser")
    make_ebook = os.path.join(bin_dir, "wd_bench_make_ebook")
    for needed in (template, minimal, make_ebook):
        if not os.path.exists(needed):
            sys.exit(f"missing {needed}: build the templates and the benchmarks first")
    if not os.environ.get("DISPLAY"):
        sys.exit("no display: run under xvfb-run -a")

    with tempfile.TemporaryDirectory() as work:
        site = os.path.join(work, "site")
        os.mkdir(site)
        for name, text in (("index.htm", PAGE), ("style.css", STYLE), ("pic.svg", PICTURE),
                           ("video.htm", VIDEO_PAGE)):
            with open(os.path.join(site, name), "w") as f:
                f.write(text)
        # About 200 MB of video: noise does not compress, so the bit rate holds. Making it takes minutes;
        # --movie keeps it in a file of one's choice for the next run.
        movie = args.movie or os.path.join(site, "movie.webm")
        if not os.path.exists(movie):
            subprocess.run(["ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "yuv420p",
                            "-s", "640x360", "-r", "25", "-i", "/dev/urandom", "-t", "40",
                            "-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "40M",
                            "-minrate", "40M", "-maxrate", "40M", "-bufsize", "40M", "-qmin", "0", "-qmax", "4",
                            "-g", "25", movie], check=True)
        if args.movie:
            shutil.copy(movie, os.path.join(site, "movie.webm"))
            movie = os.path.join(site, "movie.webm")
        page_files = [os.path.join(site, n) for n in ("index.htm", "style.css", "pic.svg")]

        def book(name, home, files, filler, many=0):
            path = os.path.join(work, name)
            subprocess.run([make_ebook, template, path, home, *files, "--filler", "FILLER.BIN", str(filler),
                            "--many", str(many), "64"], check=True)
            return path

        small = book("small.exe", "index.htm", page_files, 1 << 20)
        big = book("big.exe", "index.htm", page_files, 300 << 20)
        many = book("many.exe", "index.htm", page_files, 0, 100000)
        video = book("video.exe", "video.htm", [os.path.join(site, "video.htm"), movie], 0)
        print(f"e-books: small {os.path.getsize(small) >> 20} MB, big {os.path.getsize(big) >> 20} MB, "
              f"many {os.path.getsize(many) >> 20} MB; video {os.path.getsize(movie) >> 20} MB", flush=True)

        # Warm the page cache and the engine's files once for every program.
        for command in ([small], [big], [many], [minimal, os.path.join(site, "index.htm")]):
            run(command, work)

        wall = lambda result: result[0]
        pairs("start, viewer / minimal program (ms, spawn to home page loaded)",
              lambda: run([small], work), lambda: run([minimal, os.path.join(site, "index.htm")], work),
              args.pairs, wall, 1.15)
        pairs("start, 300 MB e-book / 1 MB e-book (ms)",
              lambda: run([big], work), lambda: run([small], work), args.pairs, wall, 1.05)
        pairs("start, e-book of 100,000 resources / 1 MB e-book (ms)",
              lambda: run([many], work), lambda: run([small], work), args.pairs, wall, 1.1)
        pairs("peak memory while a video plays and seeks, viewer / minimal program (kB, process tree)",
              lambda: run([video], work, args.watch),
              lambda: run([minimal, os.path.join(site, "video.htm")], work, args.watch),
              args.pairs, lambda result: result[2], 1.1)

    stream = os.path.join(bin_dir, "wd_bench_res_stream")
    if not args.skip_stream and os.path.exists(stream):
        result = subprocess.run([stream, "200", str(max(args.pairs, 5))], env=environment(), capture_output=True,
                                text=True)
        print("\n".join(line for line in result.stdout.splitlines() if line.startswith(("pair", "streaming"))))


if __name__ == "__main__":
    main()
