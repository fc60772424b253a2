"""Folder rings and rings on the screen under Wine with real input: resting
the pointer on a folder slot fans out the folder's entries in a ring of their
own, an entry starts what it stands for, Ctrl released puts every ring away,
the data folder stays as it was, names outside the code page show and open
exactly, and a ring revealed at a corner of the screen lies wholly on it."""

import os
import shutil
import subprocess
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

    def wide_tooltip_at(self, point):
        """The program's tooltip at a point, read through the wide functions."""
        self.wine.move(*BESIDE)
        self.wine.wait_for(lambda: not self.wine.tooltips(), timeout=15, what="no tooltip")
        self.wine.move(*point)
        time.sleep(0.2)
        self.wine.move(point[0] + 1, point[1] + 1)

        def shown():
            tips = [w["wtext"] for w in self.wine.windows()
                    if w["class"] == "tooltips_class32" and w["visible"] and w["wtext"]]
            return tips[0] if tips else None
        return self.wine.wait_for(shown, timeout=15, what="a tooltip at %r" % (point,))

    def test_a_name_outside_the_code_page_shows_and_opens_exactly_its_own_file(self):
        # "Łódź.txt": the code page lacks two of its letters, whose look-alikes
        # make the name of the file beside it.
        texte = os.path.join(self.wine.prefix, "drive_c", "Texte")
        os.makedirs(texte)
        polish = "\u0141\u00f3d\u017a.txt"
        with open(os.path.join(texte, polish), "wb") as f:
            f.write(b"polnisch\r\n")
        with open(os.path.join(texte, "Lodz.txt"), "wb") as f:
            f.write(b"ascii\r\n")
        # Text files open in Notepad, as on Windows; Wine's prefix leaves .txt unbound.
        subprocess.run(["wine", "reg", "add", "HKCR\\.txt", "/ve", "/d", "txtfile", "/f"], env=self.wine.env,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.seed_data_folder()
        self.seed_slot(2, b"C:\\Texte\\", b"Texte", folder=1)
        self.start_ring()
        main = self.ring()

        self.reveal()
        try:
            self.wine.move(*slot_centre(2))
            ring = self.wine.wait_for(lambda: self.folder_rings(main), timeout=15, what="the folder's ring")[0]
            self.assertEqual(len(ring["children"]), 2)
            # Under load Wine's tooltip now and then shows the entry read
            # before once more (seen once in many runs): then all are read again.
            for _ in range(3):
                entries = {}
                for child in ring["children"]:
                    left, top, right, bottom = child["rect"]
                    centre = ((left + right) // 2, (top + bottom) // 2)
                    entries[self.wide_tooltip_at(centre)] = centre
                if len(entries) == len(ring["children"]):
                    break
                print("folder-ring tooltips read again: %r" % sorted(entries), file=sys.stderr)
            self.assertEqual(sorted(entries), sorted(["Lodz.txt", polish]), "each name as it is")
            self.wine.screenshot(os.path.join(self.wine.artifacts, "folder-ring-unicode.png"))
            self.wine.click(*entries[polish])
        finally:
            self.conceal()

        # Opened as Explorer opens a text file: Notepad, with the Polish file's text.
        def editor():
            for w in self.wine.windows("notepad.exe"):
                if w["visible"] and polish in w["wtext"]:
                    return w
            return None
        notepad = self.wine.wait_for(editor, timeout=60, what="Notepad with %r" % polish)
        edits = [c for c in notepad["children"] if c["class"].lower() == "edit"]
        self.assertTrue(edits and edits[0]["wtext"].startswith("polnisch"), [c["wtext"] for c in edits])
        self.wine.close_window(notepad["hwnd"])
        self.wine.wait_for(lambda: not editor(), timeout=30, what="Notepad closed")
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
