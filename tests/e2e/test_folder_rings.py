"""Folder rings and rings on the screen under Wine with real input: resting
the pointer on a folder slot fans out the folder's entries in a ring of their
own, an entry starts what it stands for, Ctrl released puts every ring away,
the data folder stays as it was, and a ring revealed at a corner of the
screen lies wholly on it."""

import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velquor_e2e  # noqa: E402
from test_editing import ORIGIN, RingTestCase, slot_centre  # noqa: E402

# A folder ring of three entries fanned out around slot 2 of the default
# ring revealed at (500, 400), away from the ring's centre: slot 2's centre
# is (587, 450), the entries stand 102 pixels from it.
FOLDER_RING_RECT = (588, 398, 719, 579)
# The entries' corners in that window, in the order the ring counts them.
ENTRY_CORNERS = [(67, 0), (55, 71), (0, 117)]
ENTRY_NAMES = ["Sub", "liesmich.txt", "spiel.exe"]
# A point on neither ring's slots.
BESIDE = (540, 420)


class FolderRingTest(RingTestCase):

    def folder_rings(self, main):
        return [w for w in self.wine.windows()
                if w["class"] == "VelquorWindow" and w["visible"] and w["children"] and w["hwnd"] != main["hwnd"]]

    def data_snapshot(self):
        snapshot = {}
        for folder, _, files in os.walk(self.data_folder()):
            for name in files:
                path = os.path.join(folder, name)
                with open(path, "rb") as f:
                    snapshot[os.path.relpath(path, self.data_folder())] = f.read()
        return snapshot

    def tooltip_at(self, point, expected):
        # From a place beside every slot, once the last tooltip is gone, as
        # a user's pointer comes to a slot.
        self.wine.move(*BESIDE)
        self.wine.wait_for(lambda: not self.wine.tooltips(), timeout=15, what="no tooltip")
        self.wine.move(*point)
        time.sleep(0.2)
        self.wine.move(point[0] + 1, point[1] + 1)
        return self.wine.wait_for(lambda: expected in self.wine.tooltips(), timeout=15,
                                  what="the tooltip %r (shown: %r)" % (expected, self.wine.tooltips()))

    def test_resting_on_a_folder_slot_opens_its_ring_and_an_entry_starts_its_program(self):
        spiele = os.path.join(self.wine.prefix, "drive_c", "Spiele")
        os.makedirs(os.path.join(spiele, "Sub"))
        shutil.copy(self.wine.marker, os.path.join(spiele, "spiel.exe"))
        with open(os.path.join(spiele, "liesmich.txt"), "wb") as f:
            f.write(b"hallo\r\n")
        # Wine gives names that begin with a dot the hidden attribute.
        with open(os.path.join(spiele, ".versteckt.txt"), "wb") as f:
            f.write(b"geheim\r\n")
        self.seed_data_folder()
        self.seed_slot(2, b"C:\\Spiele\\", b"Spiele", folder=1)
        self.start_ring()
        main = self.ring()
        before = self.data_snapshot()

        self.reveal()
        try:
            self.assertEqual(self.folder_rings(main), [], "the main ring shows alone")
            self.wine.move(*slot_centre(2))
            rings = self.wine.wait_for(lambda: self.folder_rings(main), timeout=15, what="the folder's ring")
            self.assertEqual(len(rings), 1)
            ring = rings[0]
            self.assertEqual(ring["rect"], FOLDER_RING_RECT, "fanned out around the folder slot")
            self.assertTrue(ring["exstyle"] & 0x80000, "layered")
            self.assertTrue(ring["exstyle"] & 0x8, "topmost")
            left, top = ring["rect"][:2]
            corners = sorted((c["rect"][0] - left, c["rect"][1] - top) for c in ring["children"])
            self.assertEqual(corners, sorted(ENTRY_CORNERS), "three slots: the hidden file is left out")
            self.wine.screenshot(os.path.join(self.wine.artifacts, "folder-ring.png"))

            # Each entry's tooltip, clockwise from the top: folders first, then files.
            for (x, y), name in zip(ENTRY_CORNERS, ENTRY_NAMES):
                self.tooltip_at((left + x + 32, top + y + 32), name)

            # The program starts in its own folder.
            x, y = ENTRY_CORNERS[2]
            self.wine.click(left + x + 32, top + y + 32)
            mark = os.path.join(spiele, "mark.txt")
            self.wine.wait_for(lambda: os.path.exists(mark) and os.path.getsize(mark) > 0, timeout=30,
                               what="the program's mark")
            with open(mark, "rb") as f:
                self.assertTrue(f.read().rstrip().endswith(b"\tcwd=C:\\Spiele"), "started in its own folder")
        finally:
            self.conceal()

        # Ctrl released: every ring out of sight.
        self.wine.wait_for(lambda: not self.folder_rings(main) and self.ring()["rect"][1] < 0, timeout=10,
                           what="every ring out of sight")
        self.assertEqual(self.data_snapshot(), before, "the data folder is unchanged byte for byte")

        # The next reveal shows the main ring alone.
        self.reveal()
        try:
            self.assertEqual(self.folder_rings(main), [])
        finally:
            self.conceal()
        self.quit()

    def test_a_ring_revealed_at_a_corner_of_the_screen_lies_wholly_on_it(self):
        self.start_ring()
        width, height = velquor_e2e.DESKTOP_SIZE
        cases = [((1, 1), (0, 0)), ((width - 2, 1), (width - 264, 0)), ((1, height - 2), (0, height - 264)),
                 ((width - 2, height - 2), (width - 264, height - 264))]
        for pointer, corner in cases:
            with self.subTest(pointer=pointer):
                self.wine.move(*pointer)
                self.wine.key_down("Control_L")
                try:
                    ring = self.wine.wait_for(
                        lambda: (lambda w: w if w and w["rect"][1] >= 0 else None)(self.ring()), timeout=10,
                        what="the ring in sight")
                    self.assertEqual(ring["rect"], (corner[0], corner[1], corner[0] + 264, corner[1] + 264))
                    self.assertEqual(len(ring["children"]), 6)
                    for child in ring["children"]:
                        left, top, right, bottom = child["rect"]
                        self.assertTrue(0 <= left and right <= width and 0 <= top and bottom <= height,
                                        child["rect"])
                finally:
                    self.wine.key_up("Control_L")
                self.wine.wait_for(lambda: self.ring()["rect"][1] < 0, timeout=10, what="the ring put away")
        # In the middle of the screen the centre is exactly the pointer.
        self.reveal()
        self.assertEqual(self.ring()["rect"][:2], ORIGIN)
        self.conceal()
        self.quit()


if __name__ == "__main__":
    velquor_e2e.main()
