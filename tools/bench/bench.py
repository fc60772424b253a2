"""Measures velquor.exe against the floor program side by side in one Wine
session with a virtual desktop, and prints each figure with its ratio to the
floor's. A second floor ("floor+system") also loads what velquor cannot start
without (the common-controls tooltip and the shell's profile folder): the
difference between the two floors is Wine's share, the rest is velquor's own.
Run through tools/bench.sh, which builds everything first.

    python3 tools/bench/bench.py --build build/windows [--pairs 15] [--idle 30] [--reveals 20] [--folders 10]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import velquor_e2e  # noqa: E402

PROGRAM = "velquor.exe"
FLOOR = "velquor-floor.exe"
SYSTEM = "floor+system"
ALL = (PROGRAM, FLOOR, SYSTEM)
ARGUMENTS = {PROGRAM: [], FLOOR: [], SYSTEM: ["system"]}


def in_prefix(pid, prefix):
    """Whether the process runs in the Wine prefix (other Wine sessions may run
    the same programs meanwhile)."""
    try:
        with open("/proc/%s/environ" % pid, "rb") as f:
            return ("WINEPREFIX=" + prefix).encode() in f.read().split(b"\0")
    except OSError:
        return False


def linux_pid(exe, prefix, arguments=()):
    """The pid of the Wine process in the prefix that runs exe with the
    arguments (by its command line)."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        first = args[0].decode("latin-1").replace("\\", "/")
        rest = [a.decode("latin-1") for a in args[1:] if a]
        if first.lower().endswith("/" + exe.lower()) and rest == list(arguments) and in_prefix(entry, prefix):
            found.append(int(entry))
    if len(found) != 1:
        raise RuntimeError("expected one process of %s, found %r" % (exe, found))
    return found[0]


def cpu_seconds(pid):
    """CPU time of all the process's threads, to the nanosecond (schedstat)."""
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
        except OSError:
            pass  # a thread that ended meanwhile
    return total / 1e9


def memory_kib(pid):
    """Private_Dirty, Rss and Pss in KiB from smaps_rollup."""
    values = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 3 and parts[2] == "kB":
                values[parts[0].rstrip(":")] = int(parts[1])
    return values


class Bench:
    def __init__(self, session):
        self.wine = session
        self.probe = velquor_e2e.find_program("velquor-probe.exe")
        floor = velquor_e2e.find_program(FLOOR)
        self.programs = {PROGRAM: self.wine.program, FLOOR: floor, SYSTEM: floor}
        self.processes = []
        self.lines = []

    def say(self, text=""):
        print(text, flush=True)
        self.lines.append(text)

    def run_probe(self, *args):
        result = subprocess.run(["wine", self.probe, *args], env=self.wine.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=120)
        return result.stdout.decode("latin-1").split("\n")

    def start_time(self, exe):
        """Milliseconds from process start to the ring window."""
        program = self.programs[exe]
        for line in self.run_probe("start", self.wine.windows_path(program), *ARGUMENTS[exe]):
            if line.startswith("start "):
                return float(line.split()[1])
        raise RuntimeError("no ring window from " + exe)

    def figure(self, name, values, unit, goal=None):
        """One line: velquor, both floors, and velquor's ratio to each."""
        ours, floor, system = (values[exe] for exe in ALL)
        text = "%-26s %9.2f %-3s | floor %9.2f  x%4.2f | floor+system %9.2f  x%4.2f" % (
            name, ours, unit, floor, ours / floor if floor else float("nan"),
            system, ours / system if system else float("nan"))
        if goal:
            text += "   goal: " + goal
        self.say(text)

    def starts(self, pairs):
        first = {exe: self.start_time(exe) for exe in (FLOOR, SYSTEM, PROGRAM)}
        times = {exe: [] for exe in ALL}
        for i in range(pairs):
            # Each round in another order, so that no program always comes first.
            order = ALL[i % 3:] + ALL[:i % 3]
            for exe in order:
                times[exe].append(self.start_time(exe))
        self.say("start to ring window (first start, then median of %d interleaved rounds):" % pairs)
        self.figure("  first start", first, "ms")
        self.figure("  later start, median", {exe: statistics.median(times[exe]) for exe in ALL}, "ms",
                    "x1.10 of the floor")
        for exe in ALL:
            self.say("  %-13s %s" % (exe + ":", " ".join("%.0f" % t for t in times[exe])))

    def start_all(self):
        self.wine.start()
        log = open(os.path.join(self.wine.artifacts, "floor.log"), "ab")
        for exe in (FLOOR, SYSTEM):
            self.processes.append(subprocess.Popen(["wine", self.programs[exe], *ARGUMENTS[exe]], env=self.wine.env,
                                                   cwd=os.path.dirname(self.programs[exe]), stdin=subprocess.DEVNULL,
                                                   stdout=log, stderr=subprocess.STDOUT))
        self.wine.wait_window(cls="VelquorWindow", timeout=60)
        self.wine.wait_for(lambda: len([w for w in self.wine.windows(FLOOR) if w["class"] == "VelquorFloor"
                                        and w["visible"]]) == 2, timeout=60, what="both floors")
        time.sleep(3)
        prefix = self.wine.prefix
        return {PROGRAM: linux_pid(PROGRAM, prefix), FLOOR: linux_pid(FLOOR, prefix),
                SYSTEM: linux_pid(FLOOR, prefix, ARGUMENTS[SYSTEM])}

    def idle(self, pids, seconds):
        before = {exe: cpu_seconds(pid) for exe, pid in pids.items()}
        time.sleep(seconds)
        used = {exe: (cpu_seconds(pid) - before[exe]) * 1000 for exe, pid in pids.items()}
        self.say("idle, all three running side by side:")
        self.figure("  CPU time over %d s" % seconds, used, "ms", "x1.40 of the floor")
        memory = {exe: memory_kib(pid) for exe, pid in pids.items()}
        dirty = {exe: m.get("Private_Dirty", 0) / 1024 for exe, m in memory.items()}
        self.figure("  private dirty memory", dirty, "MiB",
                    "floor + 1.5 MiB (now floor + %.2f MiB, floor+system + %.2f MiB)"
                    % (dirty[PROGRAM] - dirty[FLOOR], dirty[PROGRAM] - dirty[SYSTEM]))
        self.figure("  Rss", {exe: m.get("Rss", 0) / 1024 for exe, m in memory.items()}, "MiB")
        self.figure("  Pss", {exe: m.get("Pss", 0) / 1024 for exe, m in memory.items()}, "MiB")

    def reveals(self, count):
        probe = subprocess.Popen(["wine", self.probe, "reveal", str(count)], env=self.wine.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ready = probe.stdout.readline().decode("latin-1").strip()
        if ready != "ready":
            probe.kill()
            raise RuntimeError("probe: " + ready)
        width, height = velquor_e2e.DESKTOP_SIZE
        for i in range(count):
            self.wine.move(width // 4 + (i * 37) % (width // 2), height // 4 + (i * 53) % (height // 2))
            time.sleep(0.3)
            self.wine.key_down("Control_L")
            time.sleep(0.5)
            self.wine.key_up("Control_L")
            time.sleep(0.5)
        out, _ = probe.communicate(timeout=60)
        shown, hidden, failed = [], [], 0
        for line in out.decode("latin-1").split("\n"):
            parts = line.split()
            if len(parts) == 2 and parts[0] in ("reveal", "hide"):
                if parts[1] == "timeout":
                    failed += 1
                else:
                    (shown if parts[0] == "reveal" else hidden).append(float(parts[1]))
        self.say("reveal, median of %d (Ctrl as Wine sees it, to the ring's move), ms:" % count)
        self.say("  Ctrl down to ring at the pointer  %7.2f   (min %.1f, max %.1f)"
                 % (statistics.median(shown), min(shown), max(shown)))
        self.say("  Ctrl up to ring hidden            %7.2f   (min %.1f, max %.1f)"
                 % (statistics.median(hidden), min(hidden), max(hidden)))
        if failed:
            self.say("  %d presses timed out" % failed)

    def seed_folder_rings(self):
        """Slot 2 bound to a folder of 24 programs and documents, slot 4 to a
        folder of 10,000 documents, before velquor starts with its data."""
        drive_c = os.path.join(self.wine.prefix, "drive_c")
        small = os.path.join(drive_c, "Bench", "Ordner")
        large = os.path.join(drive_c, "Bench", "Viele")
        os.makedirs(small)
        os.makedirs(large)
        marker = velquor_e2e.find_program("velquor-mark.exe")
        for i in range(12):
            shutil.copy(marker, os.path.join(small, "Programm %d.exe" % (i + 1)))
            with open(os.path.join(small, "Dokument %d.txt" % (i + 1)), "wb") as f:
                f.write(b"velquor\r\n")
        for i in range(10000):
            with open(os.path.join(large, "Datei %d.txt" % (i + 1)), "wb") as f:
                f.write(b"v")
        data = os.path.join(self.wine.profile, "velquor_ZV")
        for slot, folder in ((2, b"C:\\Bench\\Ordner\\"), (4, b"C:\\Bench\\Viele\\")):
            with open(os.path.join(data, "icon_%d_p.zv" % slot), "wb") as f:
                f.write(folder + b"\r\n" + folder.rstrip(b"\\").rsplit(b"\\", 1)[1] + b"\r\n\x01")

    def folder_rings(self, count):
        """From the end of the submenu delay to the folder ring on the screen,
        for the folder of 24 and the folder of 10,000."""
        probe = subprocess.Popen(["wine", self.probe, "folder", str(2 * count)], env=self.wine.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        ready = probe.stdout.readline().decode("latin-1").strip()
        if ready != "ready":
            probe.kill()
            raise RuntimeError("probe: " + ready)
        width, height = velquor_e2e.DESKTOP_SIZE
        # Slot 2's centre lies (87, 50) from the ring's centre, slot 4's (-87, 50).
        for i in range(2 * count):
            x, y = width // 3 + (i * 37) % (width // 3), height // 3 + (i * 53) % (height // 4)
            self.wine.move(x, y)
            time.sleep(0.3)
            self.wine.key_down("Control_L")
            time.sleep(0.4)
            self.wine.move(x + (87 if i % 2 == 0 else -87), y + 50)
            time.sleep(1.5)
            self.wine.key_up("Control_L")
            time.sleep(0.5)
        out, _ = probe.communicate(timeout=60)
        times = [[], []]
        failed = 0
        for n, line in enumerate(l for l in out.decode("latin-1").split("\n") if l.startswith("folder ")):
            value = line.split()[1]
            if value == "timeout":
                failed += 1
            else:
                times[n % 2].append(float(value))
        self.say("folder ring, median of %d (end of the submenu delay to the ring on the screen), ms:" % count)
        for name, values in (("24 programs and documents", times[0]), ("10,000 documents", times[1])):
            if values:
                self.say("  %-30s %7.2f   (min %.1f, max %.1f)   goal: 150"
                         % (name, statistics.median(values), min(values), max(values)))
        if failed:
            self.say("  %d folder rings timed out" % failed)

    def sizes(self):
        size = {exe: os.path.getsize(self.programs[exe]) / 1024 for exe in ALL}
        self.figure("size of the .exe", size, "KiB", "velquor <= 700 KiB")


def wine_version():
    result = subprocess.run(["wine", "--version"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return result.stdout.decode().strip()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "windows"))
    parser.add_argument("--pairs", type=int, default=15)
    parser.add_argument("--idle", type=int, default=30)
    parser.add_argument("--reveals", type=int, default=20)
    parser.add_argument("--folders", type=int, default=10, help="folder rings of each folder to time (0: none)")
    options = parser.parse_args()
    velquor_e2e.build_dir = os.path.abspath(options.build)
    session = velquor_e2e.WineSession("bench")
    bench = Bench(session)
    try:
        # One Wine session for every measurement.
        subprocess.run(["wineserver", "-p"], env=session.env, check=True)
        bench.say("velquor benchmark, %s, %d cores, %s" % (time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime()),
                                                        os.cpu_count(), wine_version()))
        bench.sizes()
        bench.starts(options.pairs)
        if options.folders:
            bench.seed_folder_rings()
        pids = bench.start_all()
        bench.idle(pids, options.idle)
        bench.reveals(options.reveals)
        if options.folders:
            bench.folder_rings(options.folders)
    finally:
        session.close()
        velquor_e2e.stop_display()
        with open(os.path.join(session.artifacts, "bench.txt"), "w") as out:
            out.write("\n".join(bench.lines) + "\n")


if __name__ == "__main__":
    main()
