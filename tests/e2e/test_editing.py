"""Editing the ring under Wine with real input: the slot menu and its
commands, binding and launching a slot, and the skin chooser."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velquor_e2e  # noqa: E402

POINTER = (500, 400)
# Default ring (programs 5, radius 100) revealed at POINTER: window at (368, 268).
ORIGIN = (368, 268)
DEFAULT_CORNERS = [(100, 0), (187, 50), (187, 150), (100, 200), (13, 150), (13, 50)]
MENU_TEXTS = [b"Button neu belegen", b"Diesen Button l\xf6schen", None, b"Neuen Button hinzufuegen",
              b"Skin \xe4ndern", None, b"Info", None, b"Beenden"]
MENU_IDS = {b"Button neu belegen": 0, b"Diesen Button l\xf6schen": 1, b"Neuen Button hinzufuegen": 2,
            b"Skin \xe4ndern": 5, b"Info": 4, b"Beenden": 3}
# Position of each command among the menu's entries, separators left out.
REASSIGN, DELETE, ADD, SKIN, INFO, QUIT = range(6)
COMMANDS = [t for t in MENU_TEXTS if t is not None]
PROGRAM_MISSING = b"Das Programm existiert nicht oder befindet\rsich auf einem nicht angeschlossenen Medium!"


def slot_centre(i):
    x, y = DEFAULT_CORNERS[i]
    return ORIGIN[0] + x + 32, ORIGIN[1] + y + 32


class RingTestCase(velquor_e2e.VelquorTestCase):
    """A test that works the ring and its slot menu with real input."""

    def start_ring(self):
        self.wine.start()
        self.wine.wait_for(self.ring, timeout=60, what="the ring window")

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

    def ring(self):
        for w in self.wine.windows():
            if w["class"] not in velquor_e2e.SYSTEM_CLASSES and w["children"] and w["visible"]:
                return w
        return None

    def reveal(self):
        self.wine.move(*POINTER)
        # Wine now and then keeps a key down whose release went to an X window
        # it had just destroyed (a box closed with Return): the program then
        # rightly sees Ctrl not alone. No key of the test's is down now.
        self.wine.release_keys()
        self.wine.key_down("Control_L")
        try:
            self.wine.wait_for(self.ring_at_pointer, timeout=5, what="the ring at the pointer")
            return
        except AssertionError as missed:
            keys = velquor_e2e.parse_records(self.wine.inspect("foreground"))[0]
            first = self.what_the_program_saw(missed)
        # Wine still kept a key down, or lost the press of Ctrl itself: only
        # then press again.
        if keys.get("ctrl") == "1" and not keys.get("down"):
            raise AssertionError(first)
        print("reveal, again after freeing Wine's keys: " + first, file=sys.stderr)
        self.wine.key_up("Control_L")
        self.wine.release_keys()
        time.sleep(0.3)
        self.wine.key_down("Control_L")
        try:
            self.wine.wait_for(self.ring_at_pointer, timeout=10, what="the ring at the pointer")
        except AssertionError as missed:
            raise AssertionError("%s; the first time: %s" % (self.what_the_program_saw(missed), first)) from None

    def ring_at_pointer(self):
        ring = self.ring()
        return ring and ring["rect"][:2] == ORIGIN

    def what_the_program_saw(self, missed):
        """Wine's key state, the pointer, the window in front."""
        return "%s; %s; X focus %s; pointer %r; ring %r" % (
            missed, self.wine.inspect("foreground").decode("latin-1").strip(), self.wine.x_focus(),
            self.wine.cursor(), (lambda w: w and (w["rect"], w["style"]))(self.ring()))

    def conceal(self):
        self.wine.key_up("Control_L")

    def apply_skin(self, chooser, row):
        """Clicks "Skin aendern" in the chooser, after choosing row `row` of its
        list (None: with no row chosen)."""
        if row is not None:
            skin_list = [c for c in chooser["children"] if c["class"].lower() == "listbox"][0]
            left, top, right, _ = skin_list["rect"]
            self.wine.click((left + right) // 2, top + 6)  # the first row
            for _ in range(row):
                self.wine.key("Down")
        apply = [c for c in chooser["children"] if c["text"] == "Skin \xe4ndern"][0]["rect"]
        self.wine.click((apply[0] + apply[2]) // 2, (apply[1] + apply[3]) // 2)

    def skip_unread_menu(self, menu):
        """Skips the check at hand, saying why, when the inspector could not
        read the menu's entries: Wine keeps them in the owning process."""
        if not menu["items"]:
            self.skipTest("the menu's entries are kept in velquor's process and cannot be read from another")

    def slot_tooltip(self, i):
        """The tooltip over slot i of the revealed ring; a test fails when none shows."""
        tip = self.wine.tooltip_over(*slot_centre(i))
        self.assertIsNotNone(tip, "no tooltip showed over slot %d" % i)
        return tip

    def click_slot(self, i, button):
        """Reveals the ring, clicks slot i and lets go of Ctrl again."""
        self.reveal()
        try:
            self.wine.click(*slot_centre(i), button=button)
            time.sleep(0.3)
        finally:
            self.conceal()

    def popup_menu(self):
        for w in self.wine.windows():
            if w["class"] == "#32768" and w["visible"]:
                return w
        return None

    def open_menu(self, i):
        self.click_slot(i, 3)
        return self.wine.wait_for(self.popup_menu, timeout=10, what="the slot menu")

    def choose(self, i, command):
        """Clicks the command's entry in slot i's menu. (Under Wine, keys stop
        reaching a menu once Explorer's taskbar shows, as it does with
        velquor's icon in the notification area, after the ring was rebuilt.)"""
        left, top, _, _ = self.open_menu(i)["rect"]
        # Below the menu's border, text entries are 16 pixels high, separators 9.
        y = top + 3
        for text in MENU_TEXTS[:MENU_TEXTS.index(COMMANDS[command])]:
            y += 9 if text is None else 16
        time.sleep(0.3)
        self.wine.click(left + 30, y + 8)

    def dialog(self, title, cls="#32770"):
        return self.wine.wait_window(title=title, cls=cls, timeout=20)

    def static_texts(self, window):
        return [c["text"].encode("latin-1") for c in window["children"] if c["class"].lower() == "static"]

    def read(self, name):
        with open(os.path.join(self.data_folder(), name), "rb") as f:
            return f.read()

    def settings(self):
        return self.read("data.ini")

    def quit(self):
        ring = self.ring()
        self.choose(0, QUIT)
        self.assertEqual(self.wine.wait_exit(timeout=30), 0)
        return ring

    def seed_slot(self, n, path, name, folder=0):
        os.makedirs(self.data_folder(), exist_ok=True)
        with open(os.path.join(self.data_folder(), "icon_%d_p.zv" % n), "wb") as f:
            f.write(path + b"\r\n" + name + b"\r\n" + bytes([folder]))

    def seed_data_folder(self):
        """A data folder as a first run leaves it, made by a short first run."""
        self.wine.start()
        self.wine.wait_for(self.ring, timeout=60, what="the first run")
        self.wine.close_window(self.ring()["hwnd"])
        self.assertEqual(self.wine.wait_exit(timeout=30), 0)


class EditingTest(RingTestCase):

    def test_slot_menu_entries_and_info_box(self):
        self.start_ring()
        menu = self.open_menu(2)
        cx, cy = slot_centre(2)
        self.assertEqual(menu["rect"][:2], (cx - 1, cy - 1), "the menu opens at the pointer less one")
        with self.subTest("the menu's texts"):
            self.skip_unread_menu(menu)
            texts = [None if item["separator"] else item["text"].encode("latin-1") for item in menu["items"]]
            self.assertEqual(texts, MENU_TEXTS)
        self.wine.key(*(["Down"] * (INFO + 1)), "Return")
        box = self.dialog("ZV Velquor")
        text = max(self.static_texts(box), key=len)
        lines = text.split(b"\r")
        self.assertEqual(len(lines), 17)
        self.assertEqual(lines[:3], [b"Version 1.0", b"=" * 11, b""])
        self.assertEqual(lines[7:10], [b"", b"\xb1" * 22, b""])
        self.assertEqual(lines[13:15], [b"", b"Kontakt:"])
        self.assertTrue(lines[15].startswith(b"-> ") and lines[16].startswith(b"-> "))
        self.assertNotIn(b"\n", text)
        self.wine.key("Return")
        self.wine.wait_for(lambda: not any(w["text"] == "ZV Velquor" for w in self.wine.windows()),
                           timeout=10, what="the info box to close")
        self.quit()

    def test_reassign_binds_a_program_and_left_click_starts_it(self):
        self.start_ring()
        target_folder = os.path.join(self.wine.prefix, "drive_c", "Tools")
        os.makedirs(target_folder)
        target = os.path.join(target_folder, "mark.exe")
        shutil.copy(self.wine.marker, target)

        # Left click on an empty slot: the program is missing.
        self.click_slot(1, 1)
        box = self.dialog("Error")
        self.assertIn(PROGRAM_MISSING, self.static_texts(box))
        self.wine.key("Return")
        time.sleep(0.5)

        self.choose(1, REASSIGN)
        question = self.dialog("Frage")
        self.assertIn(b"Wollen sie ein Programm hinzuf\xfcgen? (Ja)\rAnsonsten k\xf6nnen sie einen Ordner w\xe4hlen. (Nein)",
                      self.static_texts(question))
        self.wine.key("Return")  # Yes is the default button
        chooser = self.dialog("Programm ausw\xe4hlen")
        self.wine.type_into_edit(chooser, "C:\\Tools\\mark.exe")
        self.wine.key("Return")
        self.wine.wait_for(lambda: os.path.exists(os.path.join(self.data_folder(), "icon_1_p.zv")),
                           timeout=20, what="the descriptor file")
        self.assertEqual(self.read("icon_1_p.zv"), b"C:\\Tools\\mark.exe\r\nmark.exe\r\n\x00")
        for name, colour in (("icon_1_org.png", 2), ("icon_1.png", 6)):
            header = velquor_e2e.png_header(self.read(name))
            self.assertEqual(header["colour"], colour, name)
        self.assertEqual(velquor_e2e.png_header(self.read("icon_1.png"))["width"], 64)

        # The face shows on the ring, and the tooltip names the file.
        self.reveal()
        try:
            tip = self.slot_tooltip(1)
            self.wine.screenshot(os.path.join(self.wine.artifacts, "bound-slot.png"))
            picture = self.wine.grab()
            x, y = slot_centre(1)
            middle = [self.wine.pixel(x + dx, y + dy, picture) for dx in range(-8, 9, 4) for dy in range(-8, 9, 4)]
            self.assertTrue(any(abs(r - 203) > 12 or abs(g - 203) > 12 for r, g, _ in middle),
                            "the icon shows in the middle of the face")
            self.assertEqual(tip, "mark.exe")
            self.wine.click(*slot_centre(1), button=1)
        finally:
            self.conceal()
        mark = os.path.join(target_folder, "mark.txt")
        self.wine.wait_for(lambda: os.path.exists(mark), timeout=20, what="the started program's mark")
        with open(mark, "rb") as f:
            self.assertIn(b'"C:\\Tools\\mark.exe"', f.read())
        self.quit()

    def test_document_without_program_gets_the_shells_own_help(self):
        self.seed_data_folder()
        documents = os.path.join(self.wine.prefix, "drive_c", "Docs")
        os.makedirs(documents)
        with open(os.path.join(documents, "letter.vqdoc"), "wb") as f:
            f.write(b"no program opens this")
        self.seed_slot(0, b"C:\\Docs\\letter.vqdoc", b"letter.vqdoc")
        self.start_ring()

        # No program can start it; the shell says so itself, the launcher does not.
        self.click_slot(0, 1)
        box = self.wine.wait_for(
            lambda: next((w for w in self.wine.windows() if w["class"] == "#32770" and w["visible"]), None),
            timeout=20, what="the shell's window about the document")
        texts = self.static_texts(box)
        self.assertNotIn(PROGRAM_MISSING, texts)
        self.assertTrue(any(texts), "the shell's window explains itself")
        self.wine.screenshot(os.path.join(self.wine.artifacts, "shell-window.png"))
        self.wine.close_window(box["hwnd"])
        self.wine.wait_for(lambda: not any(w["hwnd"] == box["hwnd"] and w["visible"] for w in self.wine.windows()),
                           timeout=10, what="the shell's window to close")
        self.assertEqual(self.read("icon_0_p.zv"), b"C:\\Docs\\letter.vqdoc\r\nletter.vqdoc\r\n\x00")
        self.quit()

    def test_delete_renumbers_and_add_then_quit_saves_count(self):
        self.seed_data_folder()
        for n in range(4):
            self.seed_slot(n, b"C:\\p%d.exe" % n, b"p%d.exe" % n)
        self.wine.start()
        self.wine.wait_for(self.ring, timeout=60, what="the ring window")

        self.choose(1, DELETE)
        # The settings are saved after the files have been renumbered.
        self.wine.wait_for(lambda: b"programs = 4" in self.settings(), timeout=20, what="the settings saved")
        self.assertEqual(self.read("icon_2_p.zv"), b"C:\\p3.exe\r\np3.exe\r\n\x00")
        self.assertEqual(self.read("icon_1_p.zv"), b"C:\\p2.exe\r\np2.exe\r\n\x00")
        self.assertFalse(os.path.exists(os.path.join(self.data_folder(), "icon_3_p.zv")))
        self.assertEqual(self.settings(), b"[General]\r\nprograms = 4\r\nradius = 90\r\nskin = skin1\r\n")
        ring = self.wine.wait_for(lambda: (lambda w: w if w and len(w["children"]) == 5 else None)(self.ring()),
                                  timeout=10, what="the rebuilt ring")
        self.assertEqual(ring["rect"][2] - ring["rect"][0], 244)

        # The smaller ring stands elsewhere now; work from its own geometry.
        global ORIGIN, DEFAULT_CORNERS
        saved = ORIGIN, DEFAULT_CORNERS
        try:
            ORIGIN = (POINTER[0] - 122, POINTER[1] - 122)
            DEFAULT_CORNERS = [(90, 0), (176, 62), (143, 163), (37, 163), (4, 62)]
            self.choose(0, ADD)
            self.wine.wait_for(lambda: (lambda w: w and len(w["children"]) == 6)(self.ring()), timeout=10,
                               what="the ring with one more slot")
            ORIGIN = (POINTER[0] - 132, POINTER[1] - 132)
            DEFAULT_CORNERS = saved[1]
            self.choose(0, ADD)
            self.wine.wait_for(lambda: (lambda w: w and len(w["children"]) == 7)(self.ring()), timeout=10,
                               what="the ring with two more slots")
            self.assertEqual(self.settings(), b"[General]\r\nprograms = 6\r\nradius = 110\r\nskin = skin1\r\n",
                             "adding saves the settings at once")
            ORIGIN = (POINTER[0] - 142, POINTER[1] - 142)
            DEFAULT_CORNERS = [(110, 0), (196, 41), (217, 134), (158, 209), (62, 209), (3, 134), (24, 41)]
            self.quit()
        finally:
            ORIGIN, DEFAULT_CORNERS = saved
        self.assertEqual(self.settings(), b"[General]\r\nprograms = 6\r\nradius = 110\r\nskin = skin1\r\n")

    def test_skin_chooser_applies_skin2_and_ignores_close_requests(self):
        self.seed_data_folder()
        self.wine.start()
        self.wine.wait_for(self.ring, timeout=60, what="the ring window")

        # Abbrechen changes nothing.
        self.choose(0, SKIN)
        chooser = self.dialog("Skin \xe4ndern...", cls=None)
        lists = [c for c in chooser["children"] if c["class"].lower() == "listbox"]
        self.assertEqual(len(lists), 1)
        self.assertEqual(sorted(lists[0]["rows"]), ["skin1", "skin2"])
        left, top, right, bottom = lists[0]["rect"]
        self.assertEqual((right - left, bottom - top), (128, 128), "the skin list keeps its size")
        self.assertEqual((chooser["client"][0], chooser["client"][1]), (222, 144))
        self.wine.key("alt+F4")
        time.sleep(1)
        self.assertTrue(any(w["text"] == "Skin \xe4ndern..." and w["visible"] for w in self.wine.windows()),
                        "Alt+F4 does not close the chooser")
        buttons = {c["text"]: c for c in chooser["children"] if c["class"].lower() == "button"}
        self.assertEqual(set(buttons), {"Skin \xe4ndern", "Abbrechen"})
        left, top = chooser["origin"] if chooser["origin"] else chooser["rect"][:2]
        cancel = buttons["Abbrechen"]["rect"]
        self.wine.click((cancel[0] + cancel[2]) // 2, (cancel[1] + cancel[3]) // 2)
        self.wine.wait_for(lambda: not any(w["text"] == "Skin \xe4ndern..." and w["visible"]
                                           for w in self.wine.windows()), timeout=10, what="the chooser to close")
        self.assertEqual(self.settings(), b"[General]\r\nprograms = 5\r\nradius = 100\r\nskin = skin1\r\n")

        # Skin aendern without a choice applies the last listed skin. Which one
        # that is follows the folder's order; when it is the current skin1,
        # skin2 is chosen first, so that applying the last listed is a change.
        self.choose(0, SKIN)
        chooser = self.dialog("Skin \xe4ndern...", cls=None)
        rows = [c for c in chooser["children"] if c["class"].lower() == "listbox"][0]["rows"]
        last = rows[-1]
        if last == "skin1":
            self.apply_skin(chooser, rows.index("skin2"))
            self.wine.wait_for(lambda: b"skin = skin2\r\n" in self.settings(), timeout=20, what="skin2 chosen")
            self.choose(0, SKIN)
            chooser = self.dialog("Skin \xe4ndern...", cls=None)
        self.apply_skin(chooser, None)
        self.wine.wait_for(lambda: self.settings().endswith(b"skin = " + last.encode("latin-1") + b"\r\n"),
                           timeout=20, what="the last listed skin, %s, saved" % last)
        # The top slot's empty layer: skin1 a light grey disc, skin2 a blue one
        # over the desktop's blue; the bare desktop there is neither.
        expected = {"skin1": (203, 203, 203), "skin2": (92, 134, 172)}[last]
        near = lambda colour: all(abs(c - e) <= 12 for c, e in zip(colour, expected))  # noqa: E731
        desktop = self.wine.pixel(*slot_centre(0))
        self.assertFalse(near(desktop), "the hidden ring leaves the desktop there: %r" % (desktop,))
        self.reveal()
        try:
            shown = self.wine.wait_for(lambda: (lambda c: c if near(c) else None)(self.wine.pixel(*slot_centre(0))),
                                       timeout=10, what="%s's empty slot %r" % (last, expected))
            self.wine.screenshot(os.path.join(self.wine.artifacts, "last-listed-skin.png"))
            self.assertTrue(near(shown))
        finally:
            self.conceal()
        self.quit()


def cyrillic_locale():
    """Environment for a Wine whose code page is 1251, or None when this
    system cannot make the Russian locale."""
    name = "ru_RU.UTF-8"
    env = {"LANG": name, "LC_ALL": name}
    probe = subprocess.run(["locale", "charmap"], env=dict(os.environ, **env), stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL)
    if probe.stdout.strip() == b"UTF-8":
        return env
    if not os.path.exists("/usr/share/i18n/locales/ru_RU"):
        return None
    folder = tempfile.mkdtemp(prefix="velquor-locale-")
    made = subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", os.path.join(folder, name)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if made.returncode != 0:
        shutil.rmtree(folder, ignore_errors=True)
        return None
    return dict(env, LOCPATH=folder)


class CodePageTest(RingTestCase):

    def test_own_texts_read_right_through_the_wide_functions_on_a_cyrillic_code_page(self):
        env = cyrillic_locale()
        if env is None:
            self.skipTest("no Russian locale on this system")
        if "LOCPATH" in env:
            self.addCleanup(shutil.rmtree, env["LOCPATH"], True)
        self.wine.env.update(env)
        self.start_ring()

        menu = self.open_menu(2)
        with self.subTest("the menu's texts"):
            self.skip_unread_menu(menu)
            texts = [None if item["separator"] else item["wtext"] for item in menu["items"]]
            self.assertEqual(texts, [t and t.decode("cp1252") for t in MENU_TEXTS])
        self.wine.key(*(["Down"] * (INFO + 1)), "Return")
        box = self.dialog("ZV Velquor")
        # Through the system's code page (1251) the umlauts would read as
        # Cyrillic letters (0xFC as U+044C).
        text = max((c["wtext"] for c in box["children"] if c["class"].lower() == "static"), key=len)
        self.assertEqual(text.split("\r")[5:7], ["Ein Rechtsklick \u00f6ffnet das Men\u00fc: Buttons neu belegen, "
                                                  "l\u00f6schen", "und hinzuf\u00fcgen, oder den Skin \u00e4ndern."])
        self.wine.key("Return")
        self.wine.wait_for(lambda: not any(w["text"] == "ZV Velquor" for w in self.wine.windows()),
                           timeout=10, what="the info box to close")

        self.choose(0, SKIN)
        chooser = self.wine.wait_for(
            lambda: next((w for w in self.wine.windows() if w["wtext"] == "Skin \u00e4ndern..." and w["visible"]),
                         None), timeout=20, what="the skin chooser")
        buttons = {c["wtext"]: c for c in chooser["children"] if c["class"].lower() == "button"}
        self.assertEqual(set(buttons), {"Skin \u00e4ndern", "Abbrechen"})
        cancel = buttons["Abbrechen"]["rect"]
        self.wine.click((cancel[0] + cancel[2]) // 2, (cancel[1] + cancel[3]) // 2)
        self.wine.wait_for(lambda: not any(w["wtext"] == "Skin \u00e4ndern..." and w["visible"]
                                           for w in self.wine.windows()), timeout=10, what="the chooser to close")
        self.quit()


if __name__ == "__main__":
    velquor_e2e.main()
