"""Drag and drop under Wine with real input: files dragged from another X
program onto the ring's slots (Wine turns the X11 drag-and-drop protocol into
WM_DROPFILES), and slots dragged onto each other with the real mouse."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velquor_e2e  # noqa: E402
from test_editing import POINTER, PROGRAM_MISSING, RingTestCase, slot_centre  # noqa: E402,F401

NOTHING_TAKEN = b"Die abgelegten Dateien existieren nicht mehr\roder ihr Name ist zu lang oder ung\xfcltig!"


class DragAndDropTest(RingTestCase):

    def setUp(self):
        super().setUp()
        self.drive_c = os.path.join(self.wine.prefix, "drive_c")

    def make_file(self, relative, data=b"x"):
        path = os.path.join(self.drive_c, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def make_program(self, relative):
        path = os.path.join(self.drive_c, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        shutil.copy(self.wine.marker, path)
        return path

    def drag_files(self, point, paths):
        """Holds Ctrl so that the ring stands at the pointer, drags the files
        (Unix paths) from the X drag source to the desktop point and lets go
        of Ctrl; what the target answered: b"accepted" or b"refused"."""
        self.reveal()
        try:
            x, y = point
            self.wine.move(x, y)
            dx, dy = self.wine.desktop_offset()
            result = subprocess.run([velquor_e2e.find_program("xdnd-drag"), str(x + dx), str(y + dy), *paths],
                                    env=self.wine.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=90)
            self.assertEqual(result.returncode, 0, result.stderr.decode("latin-1"))
            time.sleep(0.5)
            return result.stdout.strip()
        finally:
            self.conceal()

    def drop(self, slot, paths):
        self.assertEqual(self.drag_files(slot_centre(slot), paths), b"accepted", "the slot button takes files")

    @staticmethod
    def bytes_of(path):
        with open(path, "rb") as f:
            return f.read()

    def data_file(self, name):
        return os.path.join(self.data_folder(), name)

    def wait_file(self, path, what):
        self.wine.wait_for(lambda: os.path.exists(path), timeout=30, what=what)

    def test_a_program_dropped_on_an_empty_slot_is_bound_and_starts_on_a_left_click(self):
        program = self.make_program("Tools/mark.exe")
        self.start_ring()
        # The ring's see-through middle takes nothing.
        self.assertEqual(self.drag_files(POINTER, [program]), b"refused")
        self.assertEqual(os.listdir(self.data_folder()), ["Skins"])
        self.drop(1, [program])
        self.wait_file(self.data_file("icon_1_p.zv"), "the descriptor of the bound slot")
        self.assertEqual(self.read("icon_1_p.zv"), b"C:\\Tools\\mark.exe\r\nmark.exe\r\n\x00")
        self.assertEqual(velquor_e2e.png_header(self.read("icon_1.png"))["width"], 64)
        self.assertFalse(os.path.exists(os.path.join(self.drive_c, "Tools", "mark.txt")), "a drop starts nothing")

        self.reveal()
        try:
            self.assertEqual(self.slot_tooltip(1), "mark.exe")
            self.wine.screenshot(os.path.join(self.wine.artifacts, "dropped-slot.png"))
            self.wine.click(*slot_centre(1), button=1)
        finally:
            self.conceal()
        mark = os.path.join(self.drive_c, "Tools", "mark.txt")
        self.wait_file(mark, "the started program's mark")
        with open(mark, "rb") as f:
            self.assertEqual(f.read().count(b"cmdline="), 1, "one click, one start")
        self.quit()

    def test_a_text_file_dropped_on_a_program_slot_opens_in_that_program(self):
        self.seed_data_folder()
        self.make_program("Tools/mark.exe")
        note = self.make_file("Docs/my note.txt", b"hello")
        self.seed_slot(0, b"C:\\Tools\\mark.exe", b"mark.exe")
        self.start_ring()
        self.drop(0, [note])
        mark = os.path.join(self.drive_c, "Tools", "mark.txt")
        self.wait_file(mark, "the program's mark")
        with open(mark, "rb") as f:
            self.assertIn(b'cmdline="C:\\Tools\\mark.exe" "C:\\Docs\\my note.txt"', f.read())
        self.assertEqual(self.read("icon_0_p.zv"), b"C:\\Tools\\mark.exe\r\nmark.exe\r\n\x00")
        self.quit()

    def test_three_programs_on_the_last_free_slot_bind_it_and_add_two_slots(self):
        self.seed_data_folder()
        self.make_program("Tools/mark.exe")
        for n in range(5):
            self.seed_slot(n, b"C:\\Tools\\mark.exe", b"mark.exe")
        programs = [self.make_program("New/%s.exe" % name) for name in ("one", "two", "three")]
        self.start_ring()
        self.drop(5, programs)
        # The settings are written with the drop, not at the end of the run.
        self.wine.wait_for(lambda: os.path.exists(self.data_file("data.ini")) and
                           self.settings() == b"[General]\r\nprograms = 7\r\nradius = 120\r\nskin = skin1\r\n",
                           timeout=30, what="the settings with two more slots")
        for n, name in ((5, b"one"), (6, b"two"), (7, b"three")):
            self.wait_file(self.data_file("icon_%d_p.zv" % n), "slot %d" % n)
            self.assertEqual(self.read("icon_%d_p.zv" % n), b"C:\\New\\" + name + b".exe\r\n" + name + b".exe\r\n\x00")
        self.wine.wait_for(lambda: self.ring() and len(self.ring()["children"]) == 8, timeout=20,
                           what="the ring with eight slots")
        self.wine.screenshot(os.path.join(self.wine.artifacts, "eight-slots.png"))
        # The larger ring no longer stands where quit() expects it.
        self.assertEqual(self.finish_program(settle=1), 0)

    def test_a_folder_dropped_binds_a_folder_slot_and_a_file_dropped_there_is_copied_into_it(self):
        folder = os.path.join(self.drive_c, "Target Folder")
        os.makedirs(folder)
        letter = self.make_file("Docs/letter.txt", b"dear reader")
        self.start_ring()
        self.drop(2, [folder])
        self.wait_file(self.data_file("icon_2_p.zv"), "the folder slot's descriptor")
        self.assertEqual(self.read("icon_2_p.zv"), b"C:\\Target Folder\\\r\nTarget Folder\r\n\x01")

        self.drop(2, [letter])
        copy = os.path.join(folder, "letter.txt")
        self.wait_file(copy, "the copy in the folder")
        self.wine.wait_for(lambda: self.bytes_of(copy) == b"dear reader", timeout=20, what="the whole copy")
        self.assertTrue(os.path.exists(letter), "a copy, never a move")
        self.assertFalse(os.path.exists(self.data_file("icon_0_p.zv")))
        self.quit()

    def test_a_name_outside_the_code_page_binds_by_its_short_name_and_a_vanished_one_gives_the_message(self):
        odd = self.make_program("Docs/\u0416\u4e2d.exe")
        self.start_ring()
        self.drop(3, [odd])
        self.wait_file(self.data_file("icon_3_p.zv"), "the descriptor of the bound slot")
        path, name, folder = self.read("icon_3_p.zv").split(b"\r\n")
        self.assertTrue(path.startswith(b"C:\\Docs\\") and b"~" in path and b"?" not in path, path)
        self.assertEqual((name, folder), (path[len(b"C:\\Docs\\"):], b"\x00"))

        gone = self.make_file("Docs/gone.exe")
        os.remove(gone)
        before = sorted(os.listdir(self.data_folder()))
        self.drop(4, [gone])
        box = self.dialog("Error")
        self.assertIn(NOTHING_TAKEN, self.static_texts(box))
        self.wine.screenshot(os.path.join(self.wine.artifacts, "nothing-taken.png"))
        self.wine.key("Return")
        self.wine.wait_for(lambda: not any(w["text"] == "Error" for w in self.wine.windows()), timeout=10,
                           what="the box to close")
        self.assertEqual(sorted(os.listdir(self.data_folder())), before)
        self.quit()

    def test_a_name_with_a_letter_outside_the_code_page_never_opens_its_look_alike(self):
        self.seed_data_folder()
        self.make_program("Tools/mark.exe")
        real = self.make_file("Docs/\u0141odz.txt", b"the dropped one")
        self.make_file("Docs/Lodz.txt", b"its look-alike")
        self.seed_slot(0, b"C:\\Tools\\mark.exe", b"mark.exe")
        self.start_ring()
        self.drop(0, [real])
        mark = os.path.join(self.drive_c, "Tools", "mark.txt")
        self.wait_file(mark, "the program's mark")
        line = self.bytes_of(mark)
        self.assertNotIn(b"Lodz.txt", line, "never the look-alike")
        # Wine keeps a short name for every file: the dropped file goes by it.
        argument = line.split(b'" "', 1)[1].split(b'"', 1)[0].decode("latin-1")
        self.assertTrue(argument.startswith("C:\\Docs\\") and "~" in argument, argument)
        unix = os.path.join(self.drive_c, "Docs", argument[len("C:\\Docs\\"):])
        found = [name for name in os.listdir(os.path.join(self.drive_c, "Docs"))
                 if name.lower() == os.path.basename(unix).lower()]
        self.assertFalse(found, "a short name, not a second file")
        self.quit()

    def drag_slot(self, source, target_point, ctrl_first=False):
        """Holds Ctrl, drags slot `source` with the left button to the desktop
        point and lets go of the button, then of Ctrl (or of Ctrl first)."""
        self.reveal()
        try:
            x, y = slot_centre(source)
            self.wine.move(x, y)
            self.wine.button_down(1)
            if ctrl_first:
                self.conceal()
                time.sleep(0.5)
            # Past the drag distance first, so that a way back to the same
            # slot is a drag too.
            x, y = x + 20, y + 20
            self.wine.move(x, y)
            time.sleep(0.1)
            tx, ty = target_point
            for step in range(1, 9):
                self.wine.move(x + (tx - x) * step // 8, y + (ty - y) * step // 8)
                time.sleep(0.1)
            self.wine.screenshot(os.path.join(self.wine.artifacts, "dragging.png"))
            self.wine.button_up(1)
            time.sleep(1)
        finally:
            self.conceal()

    def tooltip_at(self, slot):
        """The tooltip shown over a slot of the revealed ring."""
        self.reveal()
        try:
            return self.slot_tooltip(slot)
        finally:
            self.conceal()

    def bind_two_programs(self):
        """Slots 0 and 2 bound by drops to first.exe and second.exe; their files."""
        programs = [self.make_program("Tools/%s.exe" % name) for name in ("first", "second")]
        self.start_ring()
        self.drop(0, [programs[0]])
        self.drop(2, [programs[1]])
        self.wait_file(self.data_file("icon_2_p.zv"), "the second binding")
        files = {name: self.read(name) for name in os.listdir(self.data_folder()) if name.startswith("icon_")}
        self.assertEqual(len(files), 6)
        return files

    def test_a_slot_dragged_nowhere_changes_nothing_and_starts_nothing(self):
        before = self.bind_two_programs()
        # Onto the same slot, the ring's middle, beside the ring, and after Ctrl
        # was let go.
        self.drag_slot(0, slot_centre(0))
        self.drag_slot(0, POINTER)
        self.drag_slot(2, (900, 700))
        self.drag_slot(0, slot_centre(2), ctrl_first=True)
        self.assertEqual({name: self.read(name) for name in before}, before)
        # A drag is never a click: neither program has started.
        self.assertFalse(os.path.exists(os.path.join(self.drive_c, "Tools", "mark.txt")))
        self.quit()


    def test_a_slot_dragged_onto_another_swaps_them_files_and_tooltips(self):
        before = self.bind_two_programs()
        self.drag_slot(0, slot_centre(2))
        swapped = {name.replace("_0", "_X").replace("_2", "_0").replace("_X", "_2"): data
                   for name, data in before.items()}
        self.wine.wait_for(lambda: all(os.path.exists(self.data_file(n)) and self.read(n) == d
                                       for n, d in swapped.items()), timeout=30, what="the swapped files")
        self.assertEqual(self.read("icon_0_p.zv"), b"C:\\Tools\\second.exe\r\nsecond.exe\r\n\x00")
        self.assertEqual(sorted(n for n in os.listdir(self.data_folder()) if n != "Skins"), sorted(before))
        self.wine.screenshot(os.path.join(self.wine.artifacts, "swapped.png"))
        for slot, name in ((0, "second.exe"), (2, "first.exe")):
            self.assertEqual(self.tooltip_at(slot), name)
        self.assertFalse(os.path.exists(os.path.join(self.drive_c, "Tools", "mark.txt")), "a drag starts nothing")
        self.quit()


if __name__ == "__main__":
    velquor_e2e.main()
