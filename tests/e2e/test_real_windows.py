"""What a real desktop asks of the ring under Wine with real input: the
window the user types in keeps the keyboard, the ring shows above a window
just clicked, programs start from their own folder, files planted beside
velquor.exe are never run, and a shortcut's start-up state cannot minimise it."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velquor_e2e  # noqa: E402
from test_editing import DEFAULT_CORNERS, RingTestCase  # noqa: E402

WS_MINIMIZE = 0x20000000
WS_MAXIMIZE = 0x01000000


class RealWindowsTest(RingTestCase):

    def start_editor(self):
        """Notepad in front with the keyboard in its edit control."""
        editor = subprocess.Popen(["wine", "notepad"], env=self.wine.env, cwd=self.wine.prefix,
                                  stdin=subprocess.DEVNULL, stdout=self.wine.log, stderr=subprocess.STDOUT)
        self.addCleanup(lambda: (editor.kill(), editor.wait()))
        return self.wine.wait_window(cls="Notepad", exe="notepad.exe", timeout=60)

    def edit_text(self, window):
        for w in self.wine.windows("notepad.exe"):
            if w["hwnd"] == window["hwnd"]:
                return next((c["text"] for c in w["children"] if c["class"].lower() == "edit"), None)
        return None

    def typed_reaches(self, window, text, expected):
        self.wine.type_text(text)
        self.wine.wait_for(lambda: self.edit_text(window) == expected, timeout=20,
                           what="%r in the editor (it shows %r, the focus is %r)"
                                % (expected, self.edit_text(window), self.wine.focus()))

    def reveal_at(self, point):
        self.wine.move(*point)
        self.wine.key_down("Control_L")
        origin = (point[0] - 132, point[1] - 132)
        self.wine.wait_for(lambda: (lambda w: w and w["rect"][:2] == origin)(self.ring()), timeout=10,
                           what="the ring at the pointer")
        return origin

    def test_the_editor_keeps_the_keyboard_and_a_right_click_over_it_opens_the_slot_menu(self):
        self.start_ring()
        editor = self.start_editor()
        left, top, right, bottom = editor["rect"]
        middle = ((left + right) // 2, (top + bottom) // 2 + 20)
        self.wine.click(*middle)
        self.wine.wait_for(lambda: self.wine.focus()[0] == editor["hwnd"], timeout=20, what="the editor in front")
        self.typed_reaches(editor, "a", "a")

        # A right click on a slot over the window just clicked opens velquor's menu...
        origin = self.reveal_at(middle)
        try:
            x, y = DEFAULT_CORNERS[2]
            self.wine.click(origin[0] + x + 32, origin[1] + y + 32, button=3)
            menu = self.wine.wait_for(self.popup_menu, timeout=10, what="the slot menu")
        finally:
            self.wine.key_up("Control_L")
        self.assertEqual(menu["exe"].lower(), "velquor.exe")
        self.assertFalse([w for w in self.wine.windows("notepad.exe") if w["class"] == "#32768" and w["visible"]],
                         "not the editor's own context menu")
        self.wine.screenshot(os.path.join(self.wine.artifacts, "slot-menu-over-editor.png"))
        # ...and once it is cancelled, what the user types reaches the editor.
        self.wine.key("Escape")
        self.wine.wait_for(lambda: not self.popup_menu(), timeout=10, what="the menu to close")
        self.typed_reaches(editor, "b", "ab")

        # So it does after a box: an empty slot reports its missing program.
        self.click_slot(0, 1)
        box = self.dialog("Error")
        self.wine.close_window(box["hwnd"])
        self.wine.wait_for(lambda: not any(w["text"] == "Error" and w["visible"] for w in self.wine.windows()),
                           timeout=10, what="the box to close")
        self.typed_reaches(editor, "c", "abc")
        self.quit()

    def test_programs_start_in_their_own_folder_and_planted_files_are_never_run(self):
        drive_c = os.path.join(self.wine.prefix, "drive_c")
        tools = os.path.join(drive_c, "Tools")
        downloads = os.path.join(drive_c, "Downloads")
        os.makedirs(tools)
        os.makedirs(downloads)
        shutil.copy(self.wine.marker, os.path.join(tools, "mark.exe"))
        # Where a zip lands: velquor.exe with an explorer.exe and a msimg32.dll beside it.
        program = os.path.join(downloads, "velquor.exe")
        shutil.copy(self.wine.program, program)
        shutil.copy(self.wine.marker, os.path.join(downloads, "explorer.exe"))
        shutil.copy(velquor_e2e.find_program("velquor-planted.dll"), os.path.join(downloads, "msimg32.dll"))

        self.seed_data_folder()
        self.seed_slot(0, b"C:\\Tools\\mark.exe", b"mark.exe")
        self.seed_slot(1, b"C:\\Tools\\", b"Tools", folder=1)
        self.wine.start(program, cwd=downloads)
        self.wine.wait_for(self.ring, timeout=60, what="the ring window")

        self.click_slot(0, 1)
        mark = os.path.join(tools, "mark.txt")
        self.wine.wait_for(lambda: os.path.exists(mark) and os.path.getsize(mark) > 0, timeout=30,
                           what="the program's mark")
        with open(mark, "rb") as f:
            self.assertTrue(f.read().rstrip().endswith(b"\tcwd=C:\\Tools"), "started in its own folder")

        self.click_slot(1, 1)
        time.sleep(5)  # time for a wrong explorer.exe to leave its mark
        self.wine.screenshot(os.path.join(self.wine.artifacts, "folder-opened.png"))
        self.assertFalse(os.path.exists(os.path.join(downloads, "mark.txt")),
                         "neither the planted explorer.exe nor the planted msimg32.dll ran")
        self.quit()

    def test_a_minimised_start_does_not_minimise_the_ring(self):
        self.wine.start("start", args=("/min", "/unix", self.wine.program), cwd=os.path.dirname(self.wine.program))
        ring = self.wine.wait_for(self.ring, timeout=60, what="the ring window")
        self.assertFalse(ring["style"] & (WS_MINIMIZE | WS_MAXIMIZE), hex(ring["style"]))
        self.assertEqual(ring["rect"], (0, -264, 264, 0), "waits above the screen")
        anchor = [w for w in self.wine.windows() if w["hwnd"] == ring["owner"]]
        self.assertTrue(anchor and not anchor[0]["visible"], "the anchor stays hidden")
        self.assertFalse(anchor[0]["style"] & (WS_MINIMIZE | WS_MAXIMIZE), hex(anchor[0]["style"]))
        origin = self.reveal_at((500, 400))
        self.wine.key_up("Control_L")
        self.assertEqual(origin, (368, 268))
        self.wine.close_window(self.ring()["hwnd"])
        self.wine.wait_for(lambda: not self.wine.windows(), timeout=30, what="the program to end")


if __name__ == "__main__":
    velquor_e2e.main()
