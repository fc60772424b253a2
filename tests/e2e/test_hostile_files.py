"""Hostile files against the real program: damaged and oversized pictures as
face, captured icon and skin layer, garbage and oversized descriptor and
settings files, and extreme settings. Every time the ring comes up, a close
request ends the program with exit code 0, and the files of the good slots
stay as they were."""

import os
import random
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velquor_e2e  # noqa: E402

# Files longer than this read as unreadable (MAX_READ_SIZE).
MAX_READ_SIZE = 16 * 1024 * 1024


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png(width, height, rows=None):
    """An RGBA PNG; without rows, a few KB of image data however large it claims to be."""
    raw = rows if rows is not None else bytes(4096)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def good_png(seed):
    row = bytes([0]) + bytes((seed * 40 + i) % 256 for i in range(32 * 4))
    return png(32, 32, row * 32)


GOOD = good_png(1)
TRUNCATED = GOOD[:len(GOOD) // 2]
CORRUPTED = GOOD[:40] + bytes(b ^ 0x5A for b in GOOD[40:60]) + GOOD[60:]
OVERSIZED = png(16384, 16384)
BITMAP_OVERSIZED = (b"BM" + struct.pack("<IHHI", 54, 0, 0, 54) +
                    struct.pack("<IiiHHIIiiII", 40, 16384, 16384, 1, 24, 0, 0, 0, 0, 0, 0))
ICON_OVERSIZED = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(OVERSIZED), 22) + \
    OVERSIZED


def garbage(size, seed):
    generator = random.Random(seed)
    return bytes(generator.randrange(256) for _ in range(size))


def descriptor(path, name, folder=0):
    return path + b"\r\n" + name + b"\r\n" + bytes([folder])


def settings(programs, radius, skin=b"skin1"):
    return b"[General]\r\nprograms = %d\r\nradius = %d\r\nskin = %s\r\n" % (programs, radius, skin)


def good_slot(n):
    return {"icon_%d_p.zv" % n: descriptor(b"C:\\good%d.exe" % n, b"good%d.exe" % n),
            "icon_%d.png" % n: good_png(n), "icon_%d_org.png" % n: good_png(n + 7)}


def hostile_slots():
    """Slots 0 and 9 are good; every slot between has one hostile file."""
    files = {}
    files.update(good_slot(0))
    faces = [TRUNCATED, b"", CORRUPTED, OVERSIZED, BITMAP_OVERSIZED, ICON_OVERSIZED]
    for n, face in enumerate(faces, start=1):
        files["icon_%d_p.zv" % n] = descriptor(b"C:\\p%d.exe" % n, b"p%d.exe" % n)
        files["icon_%d.png" % n] = face
        files["icon_%d_org.png" % n] = face
    files["icon_7_p.zv"] = garbage(5000, 7) + b"\x00\xff" * 100
    files["icon_8_p.zv"] = b"C:\\" + b"p" * (MAX_READ_SIZE + 10)
    files.update(good_slot(9))
    return files


HOSTILE_SKIN = {"Skins/hostile_l1": OVERSIZED, "Skins/hostile_l2": TRUNCATED, "Skins/hostile_l3": BITMAP_OVERSIZED}

# What the data folder holds, how many slots the ring then has, and which
# files must come through unchanged.
CASES = [
    ("damaged and oversized slot files and skin layers",
     {"data.ini": settings(9, 100, b"hostile"), **hostile_slots(), **HOSTILE_SKIN}, 10,
     sorted(list(good_slot(0)) + list(good_slot(9)))),
    ("oversized icon file as skin layer", {"data.ini": settings(1, 100, b"iconic"), "Skins/iconic_l1": ICON_OVERSIZED,
                                           "Skins/iconic_l3": ICON_OVERSIZED, **good_slot(1)}, 2, sorted(good_slot(1))),
    ("garbage settings", {"data.ini": garbage(20000, 1), **good_slot(0)}, 6, sorted(good_slot(0))),
    ("oversized settings", {"data.ini": settings(2, 80) + b";" * MAX_READ_SIZE, **good_slot(0)}, 6,
     sorted(good_slot(0))),
    ("negative programs and radius", {"data.ini": settings(-7, -300), **good_slot(0)}, 1, sorted(good_slot(0))),
    ("huge radius", {"data.ini": settings(2, 2147483647), **good_slot(2)}, 3, sorted(good_slot(2))),
    ("huge programs", {"data.ini": settings(2147483647, 100), **good_slot(3)}, 5000, sorted(good_slot(3))),
]


# Far below the gigabyte that one picture of 16384 x 16384 pixels would take.
MEMORY_LIMIT_KB = 400 * 1024


def peak_memory_kb():
    """The largest peak resident size among the running velquor.exe processes."""
    peak = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/cmdline" % pid, "rb") as f:
                if b"velquor.exe" not in f.read():
                    continue
            with open("/proc/%s/status" % pid) as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak = max(peak, int(line.split()[1]))
        except OSError:
            continue
    return peak


def ring_window(wine):
    for w in wine.windows():
        if w["class"] not in velquor_e2e.SYSTEM_CLASSES and w["children"]:
            return w
    return None


class HostileFilesTest(velquor_e2e.VelquorTestCase):

    def prepare(self, files):
        """The data folder of a first run, with the given files over it."""
        data = self.data_folder()
        if not os.path.isdir(os.path.join(data, "Skins")):
            self.wine.start()
            self.wine.wait_for(lambda: ring_window(self.wine), timeout=60, what="the first run")
            self.assertEqual(self.finish_program(settle=0), 0)
        for name in os.listdir(data):
            if name != "Skins":
                os.remove(os.path.join(data, name))
        for name, content in files.items():
            with open(os.path.join(data, *name.split("/")), "wb") as f:
                f.write(content)

    def test_hostile_files_leave_the_program_working(self):
        for what, files, slots, untouched in CASES:
            with self.subTest(what):
                self.prepare(files)
                self.wine.start()
                ring = self.wine.wait_for(lambda: ring_window(self.wine), timeout=120, what="the ring: " + what)
                self.assertEqual(len(ring["children"]), slots)
                memory = peak_memory_kb()
                self.assertGreater(memory, 0, "the program's process is found")
                self.assertLess(memory, MEMORY_LIMIT_KB)
                self.assertEqual(self.finish_program(settle=0, timeout=120), 0)
                data = self.data_folder()
                for name in untouched:
                    with open(os.path.join(data, name), "rb") as f:
                        self.assertEqual(f.read(), files[name], name)
                self.assertTrue(os.path.isfile(os.path.join(data, "data.ini")), "settings written at the end")
                for name in ("hostile_l1", "hostile_l2", "hostile_l3", "iconic_l1", "iconic_l3"):
                    path = os.path.join(data, "Skins", name)
                    if os.path.exists(path):
                        os.remove(path)


if __name__ == "__main__":
    velquor_e2e.main()
