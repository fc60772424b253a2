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
from test_editing import ADD, DEFAULT_CORNERS, RingTestCase  # noqa: E402

WS_MINIMIZE = 0x20000000
WS_MAXIMIZE = 0x01000000


class RealWindowsTest(RingTestCase):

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

        # Windows' registry names Explorer by its full path for opening a
        # folder; Wine's shell looks for a bare "explorer.exe", beside the
        # calling program first. The prefix gets the Windows entry.
        subprocess.run(["wine", "reg", "add", "HKCR\\Folder\\shell\\open\\command", "/ve", "/t", "REG_EXPAND_SZ",
                        "/d", '"%SystemRoot%\\explorer.exe" "%1"', "/f"], env=self.wine.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        subprocess.run(["wine", "reg", "delete", "HKCR\\Folder\\shell\\open\\ddeexec", "/f"], env=self.wine.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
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
        self.wine.wait_window(title="Tools", exe="explorer.exe", timeout=30)
        self.wine.screenshot(os.path.join(self.wine.artifacts, "folder-opened.png"))
        self.assertFalse(os.path.exists(os.path.join(downloads, "mark.txt")),
                         "neither the planted explorer.exe nor the planted msimg32.dll ran")
        self.quit()

    def test_what_a_slot_starts_comes_to_the_front_and_the_keyboard_comes_back_to_the_editor(self):
        drive_c = os.path.join(self.wine.prefix, "drive_c")
        tools = os.path.join(drive_c, "Tools")
        os.makedirs(tools)
        os.makedirs(os.path.join(drive_c, "Kunden", "M\u00fcller, Hans"))
        shutil.copy(self.wine.marker, os.path.join(tools, "mark.exe"))
        self.seed_data_folder()
        self.seed_slot(0, b"C:\\Tools\\mark.exe", b"mark.exe")
        # Explorer's own command line would split this one at the comma.
        self.seed_slot(1, b"C:\\Kunden\\M\xfcller, Hans\\", b"M\xfcller, Hans", folder=1)
        editor = self.start_editor()
        left, top, right, bottom = editor["rect"]
        self.wine.click((left + right) // 2, (top + bottom) // 2 + 20)
        self.wine.wait_for(lambda: self.wine.focus()[0] == editor["hwnd"], timeout=20, what="the editor in front")
        self.typed_reaches(editor, "a", "a")

        # Starting velquor leaves the keyboard where it is.
        self.start_ring()
        self.typed_reaches(editor, "b", "ab")

        # The program started from a slot is started by the foreground process...
        self.click_slot(0, 1)
        mark = os.path.join(tools, "mark.txt")
        self.wine.wait_for(lambda: os.path.exists(mark) and os.path.getsize(mark) > 0, timeout=30,
                           what="the program's mark")
        with open(mark, "rb") as f:
            self.assertIn(b"\tfront=velquor.exe\t", f.read(), "velquor was in front as the program started")
        # ...and once it ended without a window, the editor gets typing again.
        self.wine.wait_for(lambda: self.wine.focus()[0] == editor["hwnd"], timeout=20,
                           what="the keyboard back with the editor")
        self.typed_reaches(editor, "c", "abc")

        # A folder with a comma in its name opens as it is.
        self.click_slot(1, 1)
        explorer = self.wine.wait_window(title="M\u00fcller, Hans", exe="explorer.exe", timeout=30)
        self.wine.screenshot(os.path.join(self.wine.artifacts, "folder-with-comma.png"))
        self.wine.close_window(explorer["hwnd"])
        self.wine.wait_for(lambda: not self.wine.windows("explorer.exe") or
                           not any(w["text"] == "M\u00fcller, Hans" for w in self.wine.windows("explorer.exe")),
                           timeout=20, what="the Explorer window to close")

        # Adding a slot rebuilds the ring without taking the keyboard.
        self.click_slot(3, 1)  # an empty slot: its box, then the keyboard goes back
        box = self.dialog("Error")
        self.wine.close_window(box["hwnd"])
        self.wine.wait_for(lambda: not any(w["text"] == "Error" and w["visible"] for w in self.wine.windows()),
                           timeout=10, what="the box to close")
        self.typed_reaches(editor, "d", "abcd")
        self.choose(2, ADD)
        self.wine.wait_for(lambda: self.ring() and len(self.ring()["children"]) == 7, timeout=20,
                           what="the ring with seven slots")
        self.typed_reaches(editor, "e", "abcde")
        self.assertEqual(self.finish_program(settle=1), 0)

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
