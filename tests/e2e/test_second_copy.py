"""A second start while velquor runs: one message box, no file of the data
folder touched, exit code 0; the first copy goes on; a copy that has ended,
by quitting or by being killed, stops no later start."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velquor_e2e  # noqa: E402

ALREADY_RUNNING = (b"ZV Velquor l\xe4uft bereits.\r"
                   b"Der Ring erscheint am Mauszeiger, solange Sie die Strg-Taste gedr\xfcckt halten.")
POINTER = (500, 400)
OLD_TIME = 1_000_000_000  # seconds since 1970: any write would change it


def ring_windows(wine):
    return [w for w in wine.windows()
            if w["class"] not in velquor_e2e.SYSTEM_CLASSES and w["visible"] and w["children"]]


def snapshot(folder):
    """Every file below folder: its bytes and its modification time."""
    found = {}
    for base, folders, files in os.walk(folder):
        for name in folders + files:
            path = os.path.join(base, name)
            with_bytes = None
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    with_bytes = f.read()
            found[os.path.relpath(path, folder)] = (with_bytes, os.stat(path).st_mtime_ns)
    return found


class SecondCopyTest(velquor_e2e.VelquorTestCase):

    def wait_ring(self):
        return self.wine.wait_for(lambda: (lambda r: r[0] if len(r) == 1 else None)(ring_windows(self.wine)),
                                  timeout=60, what="one ring window")

    def test_second_start_shows_one_box_and_leaves_everything_alone(self):
        data = self.data_folder()
        os.makedirs(data)
        with open(os.path.join(data, "data.ini"), "wb") as f:
            f.write(b"[General]\r\nprograms = 1\r\nradius = 100\r\nskin = skin2\r\n")
        with open(os.path.join(data, "icon_0_p.zv"), "wb") as f:
            f.write(b"C:\\windows\\notepad.exe\r\nnotepad.exe\r\n\x00")
        os.makedirs(os.path.join(data, "Skins"))
        with open(os.path.join(data, "Skins", "skin2_l1"), "wb") as f:
            f.write(b"a layer that does not read")
        self.wine.start()
        first = self.wait_ring()
        # What the first copy would be writing right now.
        with open(os.path.join(data, "~vq4711-3.tmp"), "wb") as f:
            f.write(b"half")
        for base, folders, files in os.walk(data):
            for name in folders + files:
                os.utime(os.path.join(base, name), (OLD_TIME, OLD_TIME))
        os.utime(data, (OLD_TIME, OLD_TIME))
        before = snapshot(data)
        self.assertIn("~vq4711-3.tmp", before)
        self.assertIn(os.path.join("Skins", "skin2_l1"), before)

        program = self.wine.program
        log = open(os.path.join(self.wine.artifacts, "second.log"), "ab")
        self.addCleanup(log.close)
        second = subprocess.Popen(["wine", program], env=self.wine.env, cwd=os.path.dirname(program),
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        self.addCleanup(lambda: second.poll() is not None or second.kill())
        box = self.wine.wait_window(title="ZV Velquor", cls="#32770", timeout=60)
        self.wine.screenshot(os.path.join(self.wine.artifacts, "second-copy-box.png"))
        self.assertNotEqual(box["pid"], first["pid"])
        texts = [c["text"].encode("latin-1") for c in box["children"] if c["class"].lower() == "static"]
        self.assertIn(ALREADY_RUNNING, texts)
        buttons = [c for c in box["children"] if c["class"].lower() == "button" and c["visible"]]
        self.assertEqual([b["text"] for b in buttons], ["OK"])
        self.assertEqual(len(ring_windows(self.wine)), 1, "no second ring")

        left, top, right, bottom = buttons[0]["rect"]
        self.wine.click((left + right) // 2, (top + bottom) // 2)
        self.assertEqual(second.wait(timeout=30), 0)
        self.assertEqual(snapshot(data), before)
        self.assertEqual(os.stat(data).st_mtime_ns, OLD_TIME * 10**9)

        # The first copy goes on as before.
        self.wine.move(*POINTER)
        self.wine.key_down("Control_L")
        try:
            self.wine.wait_for(lambda: (lambda r: r and r[0]["rect"][:2] == (368, 268))(ring_windows(self.wine)),
                               timeout=15, what="the first copy's ring at the pointer")
        finally:
            self.wine.key_up("Control_L")
        self.wine.close_window(first["hwnd"])
        self.assertEqual(self.wine.wait_exit(timeout=30), 0)

        # Quit: the next start runs normally; killed: so does the one after.
        for ending in ("killed", "closed"):
            self.wine.start()
            ring = self.wait_ring()
            self.assertEqual(ring["rect"], (0, -264, 264, 0))
            self.assertEqual([w for w in self.wine.windows() if w["text"] == "ZV Velquor"], [], "no box")
            if ending == "killed":
                self.wine.process.kill()
                self.wine.process.wait(timeout=30)
                self.wine.wait_for(lambda: not ring_windows(self.wine), timeout=30, what="the killed copy gone")
            else:
                self.wine.close_window(ring["hwnd"])
                self.assertEqual(self.wine.wait_exit(timeout=30), 0)


if __name__ == "__main__":
    velquor_e2e.main()
