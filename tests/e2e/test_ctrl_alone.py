"""When the ring comes, under Wine with real keys and Notepad in front: Ctrl
held alone brings it; shortcuts and AltGr never do, not even for one pass of
the loop, and what they type arrives in Notepad; a key pressed while the ring
shows puts it away."""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velquor_e2e  # noqa: E402
from test_editing import ORIGIN, POINTER, RingTestCase  # noqa: E402


class CtrlAloneTest(RingTestCase):

    def watch(self, milliseconds, act):
        """Runs act() while the benchmark's probe, a program of the same
        session, looks at Ctrl and at the ring every millisecond; returns how
        long Wine saw Ctrl down and how long the ring stood on the screen."""
        probe = self.wine.probe("watch", str(milliseconds))
        self.assertEqual(probe.stdout.readline().strip(), b"ready")
        act()
        out, _ = probe.communicate(timeout=60)
        seen = dict(line.split() for line in out.decode("latin-1").splitlines() if len(line.split()) == 2)
        return int(seen["ctrl"]), int(seen["shown"])

    def test_shortcuts_and_altgr_type_into_notepad_and_never_bring_the_ring(self):
        self.start_ring()
        editor = self.start_editor()
        left, top, right, bottom = editor["rect"]
        self.wine.click((left + right) // 2, (top + bottom) // 2 + 20)
        self.wine.wait_for(lambda: self.wine.focus()[0] == editor["hwnd"], timeout=20, what="Notepad in front")
        self.wine.move(*POINTER)
        self.typed_reaches(editor, "ab", "ab")

        def shortcuts():
            # Ctrl+A, Ctrl+C, then End and Ctrl+V three times, at a typing
            # pace: the second key 80 to 150 ms after Ctrl, which stays
            # down a while after it.
            for letter in ("a", "c"):
                self.wine.key_down("Control_L")
                time.sleep(0.08)
                self.wine.key_down(letter)
                time.sleep(0.06)
                self.wine.key_up(letter)
                time.sleep(0.15)
                self.wine.key_up("Control_L")
                time.sleep(0.3)
            self.wine.key("End")
            for _ in range(3):
                self.wine.key_down("Control_L")
                time.sleep(0.15)
                self.wine.key_down("v")
                time.sleep(0.06)
                self.wine.key_up("v")
                time.sleep(0.4)
                self.wine.key_up("Control_L")
                time.sleep(0.3)

        ctrl, shown = self.watch(4500, shortcuts)
        self.assertGreater(ctrl, 800, "Wine saw Ctrl held")
        self.assertEqual(shown, 0, "the ring came for a shortcut")
        self.wine.wait_for(lambda: self.wine.windows("notepad.exe") and self.edit_text(editor) == "ab" * 4,
                           timeout=20, what="the pasted text in Notepad (it shows %r)" % self.edit_text(editor))

        def altgr():
            # AltGr as Windows reports it: left Ctrl and right Alt together,
            # a letter with them, once briefly and once held for a second.
            for held in (0.15, 1.0):
                self.wine.key_down("Control_L")
                self.wine.key_down("Alt_R")
                time.sleep(0.04)
                self.wine.key_down("q")
                time.sleep(0.06)
                self.wine.key_up("q")
                time.sleep(held)
                self.wine.key_up("Alt_R")
                self.wine.key_up("Control_L")
                time.sleep(0.3)

        ctrl, shown = self.watch(3000, altgr)
        self.assertGreater(ctrl, 900, "Wine saw Ctrl held")
        self.assertEqual(shown, 0, "the ring came for AltGr")
        self.assertEqual(self.wine.focus()[0], editor["hwnd"], "Notepad kept the keyboard")

        # Ctrl alone brings it; a key while it shows puts it away at once,
        # and it stays away while Ctrl is held.
        self.reveal()
        self.assertEqual(self.ring()["rect"][:2], ORIGIN)
        try:
            self.wine.key("shift")
            self.wine.wait_for(lambda: self.ring()["rect"][1] < 0, timeout=5, what="the ring put away by a key")
            time.sleep(1)
            self.assertLess(self.ring()["rect"][1], 0, "it stays away while Ctrl is held")
        finally:
            self.conceal()
        self.reveal()
        self.conceal()
        self.wine.screenshot(os.path.join(self.wine.artifacts, "after.png"))
        self.wine.close_window(self.ring()["hwnd"])
        self.assertEqual(self.wine.wait_exit(timeout=30), 0)


if __name__ == "__main__":
    velquor_e2e.main()
