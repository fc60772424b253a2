"""The worked example of docs/skins.md under Wine: its commands, run as they
stand in the guide, make a skin that the skin chooser lists and previews and
that the ring then shows in its own colours."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velquor_e2e  # noqa: E402
from test_editing import SKIN, RingTestCase, slot_centre  # noqa: E402

GUIDE = os.path.join(velquor_e2e.ROOT, "docs", "skins.md")
EXAMPLE_HEADING = "## Worked example"
EXAMPLE_SKIN = "greenskin"
# The colours the example draws: its disc, and white gloss at its top.
DISC = (60, 176, 67)


def example_commands():
    """The shell lines of the first code block after the worked example's heading."""
    with open(GUIDE, encoding="utf-8") as f:
        text = f.read()
    start = text.index(EXAMPLE_HEADING)
    block = text.index("```sh\n", start) + len("```sh\n")
    return text[block:text.index("```", block)]


def make_example_skin(folder):
    """Runs the guide's commands in folder and gives the paths of the layer files."""
    subprocess.run(["bash", "-e", "-c", example_commands()], cwd=folder, check=True)
    return [os.path.join(folder, "%s_l%d" % (EXAMPLE_SKIN, layer)) for layer in (1, 2, 3)]


def install_example_skin(skins_folder):
    work = tempfile.mkdtemp(prefix="skin-guide-")
    try:
        for path in make_example_skin(work):
            shutil.copy(path, skins_folder)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def close_enough(a, b, tolerance=6):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class SkinGuideTest(RingTestCase):

    def test_example_skin_is_listed_previewed_and_applied(self):
        self.seed_data_folder()
        skins = os.path.join(self.data_folder(), "Skins")
        install_example_skin(skins)
        for layer in (1, 2, 3):
            header = velquor_e2e.png_header(self.read(os.path.join("Skins", "%s_l%d" % (EXAMPLE_SKIN, layer))))
            self.assertEqual((header["width"], header["height"]), (64, 64))
        self.start_ring()

        self.choose(0, SKIN)
        chooser = self.dialog("Skin \xe4ndern...", cls=None)
        skin_list = [c for c in chooser["children"] if c["class"].lower() == "listbox"][0]
        self.assertEqual(sorted(skin_list["rows"]), [EXAMPLE_SKIN, "skin1", "skin2"])
        row = skin_list["rows"].index(EXAMPLE_SKIN)
        # A click into the list gives it the keyboard; its first letter selects the example.
        left, top, right, _ = skin_list["rect"]
        self.wine.click((left + right) // 2, top + 6)
        self.wine.key("g")

        def selected_example():
            for w in self.wine.windows():
                for child in w["children"]:
                    if child["hwnd"] == skin_list["hwnd"] and child.get("selected") == row:
                        return True
            return False
        self.wine.wait_for(selected_example, timeout=10, what="the example's row selected")

        # The preview shows the example's empty layer: its green disc below the gloss.
        preview = [c for c in chooser["children"]
                   if c["class"].lower() not in ("listbox", "button")][0]["rect"]
        self.assertEqual((preview[2] - preview[0], preview[3] - preview[1]), (64, 64))
        self.wine.wait_for(lambda: close_enough(self.wine.pixel(preview[0] + 32, preview[1] + 52), DISC),
                           timeout=10, what="the green preview")
        self.wine.screenshot(os.path.join(self.wine.artifacts, "chooser.png"))

        apply = [c for c in chooser["children"] if c["text"] == "Skin \xe4ndern"][0]["rect"]
        self.wine.click((apply[0] + apply[2]) // 2, (apply[1] + apply[3]) // 2)
        self.wine.wait_for(lambda: b"skin = " + EXAMPLE_SKIN.encode() in self.settings(), timeout=20,
                           what="the example skin saved")

        self.reveal()
        try:
            time.sleep(0.5)
            self.wine.screenshot(os.path.join(self.wine.artifacts, "ring.png"))
            picture = self.wine.grab()
            desktop = self.wine.pixel(40, 740, picture)
            for i in range(6):
                x, y = slot_centre(i)
                low = self.wine.pixel(x, y + 20, picture)
                self.assertTrue(close_enough(low, DISC), "slot %d shows the green disc: %r" % (i, low))
                high = self.wine.pixel(x, y - 16, picture)
                self.assertTrue(all(h > d + 20 for h, d in zip(high, DISC)),
                                "slot %d shows the white gloss: %r" % (i, high))
                self.assertEqual(self.wine.pixel(x - 31, y - 31, picture), desktop,
                                 "outside the disc the desktop shows")
        finally:
            self.conceal()
        self.quit()
        self.assertEqual(self.settings(), b"[General]\r\nprograms = 5\r\nradius = 100\r\nskin = greenskin\r\n")


if __name__ == "__main__":
    velquor_e2e.main()
