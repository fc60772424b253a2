"""The ring stays away over a full-screen program in front and shows as
usual once it is gone, and over a maximised window."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velquor_e2e  # noqa: E402

POINTER = (500, 400)
HIDDEN = (0, -264, 264, 0)
SHOWN = (368, 268, 632, 532)


def ring_window(wine):
    for w in wine.windows():
        if w["class"] not in velquor_e2e.SYSTEM_CLASSES and w["visible"] and w["children"]:
            return w
    return None


class FullScreenTest(velquor_e2e.VelquorTestCase):

    def front(self, mode):
        """Starts velquor-front in the given mode and waits until its window
        is the foreground window; returns (process, window)."""
        program = velquor_e2e.find_program("velquor-front.exe")
        process = subprocess.Popen(["wine", program, mode], env=self.wine.env, cwd=os.path.dirname(program),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(lambda: process.poll() is not None or process.kill())
        window = self.wine.wait_window(title="velquor-front", exe="velquor-front.exe", timeout=60)
        self.wine.wait_for(lambda: self.wine.focus()[0] == window["hwnd"], timeout=30,
                           what="velquor-front in the foreground")
        return process, window

    def close_front(self, process, window):
        self.wine.close_window(window["hwnd"])
        self.assertEqual(process.wait(timeout=30), 0)

    def hold_ctrl(self, expected, settle=3, look=True):
        """Holds Ctrl at the pointer; the ring's rectangle once it is `expected`,
        or, for the hidden place, after `settle` seconds of passes. With `look`,
        the shown ring is checked on the screen too."""
        self.wine.move(*POINTER)
        self.wine.key_down("Control_L")
        try:
            if expected == HIDDEN:
                # Many passes of the loop: the ring never leaves its hidden place,
                # while Wine is seen to hold Ctrl for every program.
                self.wine.wait_for(self.wine.ctrl_held, timeout=10, what="Wine seeing Ctrl held")
                deadline = time.monotonic() + settle
                while time.monotonic() < deadline:
                    self.assertEqual(ring_window(self.wine)["rect"], HIDDEN)
                    time.sleep(0.2)
                self.assertTrue(self.wine.ctrl_held(), "Ctrl was held through the quiet seconds")
            rect = self.wine.wait_for(
                lambda: (lambda w: w["rect"] if w and w["rect"] == expected else None)(ring_window(self.wine)),
                timeout=15, what="the ring at %r" % (expected,))
            if expected == SHOWN and look:
                # Drawn on top: the top slot's empty layer, a light grey disc.
                time.sleep(0.5)
                self.wine.screenshot()
                centre = self.wine.pixel(POINTER[0], POINTER[1] - 100)
                self.assertTrue(all(abs(c - 203) <= 6 for c in centre), centre)
            else:
                self.wine.screenshot()
            return rect
        finally:
            self.wine.key_up("Control_L")
            self.wine.wait_for(lambda: (lambda w: w and w["rect"] == HIDDEN)(ring_window(self.wine)),
                               timeout=15, what="the ring back in its hidden place")

    def test_no_ring_over_a_full_screen_program_but_over_a_maximised_window(self):
        self.wine.start()
        ring = self.wine.wait_for(lambda: ring_window(self.wine), timeout=60, what="the ring window")
        self.assertEqual(ring["rect"], HIDDEN)

        process, window = self.front("borderless")
        self.assertEqual(window["rect"], (0, 0) + velquor_e2e.DESKTOP_SIZE)
        self.assertEqual(window["style"] & 0x00C00000, 0, "no caption")
        self.hold_ctrl(HIDDEN)
        self.assertEqual(self.wine.focus()[0], window["hwnd"], "the full-screen program stays in front")

        self.close_front(process, window)
        self.hold_ctrl(SHOWN)

        process, window = self.front("maximised")
        self.assertTrue(window["style"] & 0x01000000, "maximised")
        left, top, right, bottom = window["rect"]
        self.assertTrue(left <= 0 and top <= 0, window["rect"])
        # Under Wine the maximised window is drawn over the ring although the
        # window list has the topmost ring first: its place is what counts here.
        self.hold_ctrl(SHOWN, look=False)
        self.close_front(process, window)

        self.wine.close_window(ring_window(self.wine)["hwnd"])
        self.assertEqual(self.wine.wait_exit(timeout=30), 0)


if __name__ == "__main__":
    velquor_e2e.main()
