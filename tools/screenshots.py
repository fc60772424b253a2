"""Makes the pictures under docs/ from the real velquor.exe under Wine, each
session in a fresh prefix, with the end-to-end harness's input and windows.
Run through tools/screenshots.sh; every picture is cropped to what it shows
and stored as a small PNG."""

import os
import shutil
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import velquor_e2e  # noqa: E402
from test_editing import ORIGIN, REASSIGN, SKIN, RingTestCase, slot_centre  # noqa: E402
from test_skin_guide import EXAMPLE_SKIN, install_example_skin  # noqa: E402
from test_tray import TrayTestCase  # noqa: E402

DOCS = os.path.join(ROOT, "docs")
MARGIN = 12
# Programs with icons of their own (Wine's shell gives its own programs one
# generic icon), copied into the prefix as these names, and the folder that
# the folder chooser offers first (the Desktop), for the slots of the pictures.
OWN_ICONS = {"Stern.exe": "velquor-star.exe", "Blatt.exe": "velquor-leaf.exe", "Welle.exe": "velquor-wave.exe",
             "Gipfel.exe": "velquor-peak.exe", "velquor.exe": "velquor.exe"}
PROGRAMS = ["C:\\Programme\\Stern.exe", "C:\\Programme\\velquor.exe", "C:\\Programme\\Blatt.exe"]
HOVERED = 1


def union(*rects):
    return (min(r[0] for r in rects), min(r[1] for r in rects),
            max(r[2] for r in rects), max(r[3] for r in rects))


class Screenshots(RingTestCase):

    def install_programs(self, folder):
        """The programs with icons of their own, in a folder of the prefix.
        This Wine's prefix lacks the link from ".exe" to "exefile" that every
        Windows has, and without it the shell shows a document's icon for a
        program instead of the program's own."""
        subprocess.run(["wine", "reg", "add", r"HKCR\.exe", "/ve", "/d", "exefile", "/f"], env=self.wine.env,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.makedirs(folder, exist_ok=True)
        for name, built in OWN_ICONS.items():
            shutil.copy(velquor_e2e.find_program(built), os.path.join(folder, name))

    def unix_path(self, windows_path):
        """Where a path on drive C of the prefix lies."""
        return os.path.join(self.wine.prefix, "drive_c", *windows_path[3:].rstrip("\\").split("\\"))

    def save(self, name, rect, margin=MARGIN):
        """Crops a screenshot to rect (desktop coordinates) and a margin into docs/name."""
        shot = self.wine.screenshot(os.path.join(self.wine.artifacts, name))
        dx, dy = self.wine.desktop_offset()
        left = max(rect[0] - margin, 0) + dx
        top = max(rect[1] - margin, 0) + dy
        right = min(rect[2] + margin, velquor_e2e.DESKTOP_SIZE[0]) + dx
        bottom = min(rect[3] + margin, velquor_e2e.DESKTOP_SIZE[1]) + dy
        target = os.path.join(DOCS, name)
        subprocess.run(["convert", shot, "-crop", "%dx%d+%d+%d" % (right - left, bottom - top, left, top),
                        "+repage", "-strip", "-define", "png:compression-level=9", target], check=True)
        if os.path.getsize(target) > 40 * 1024:
            subprocess.run(["convert", target, "-strip", "-colors", "256", "PNG8:" + target], check=True)
        print("%s: %d bytes" % (target, os.path.getsize(target)))

    def save_layers(self, name, pictures):
        """Pictures side by side at twice their size, over a checkerboard that
        shows where they are transparent."""
        args = ["convert"]
        for picture in pictures:
            args += ["(", "-size", "128x128", "tile:pattern:checkerboard", "+level", "25%,55%",
                     "(", picture, "-scale", "200%", ")", "-composite", ")"]
        target = os.path.join(DOCS, name)
        args += ["-background", "white", "-splice", "16x0", "+append", "-chop", "16x0", "-strip", "-depth", "8", target]
        subprocess.run(args, check=True)
        print("%s: %d bytes" % (target, os.path.getsize(target)))

    def shown_ring(self):
        return self.wine.wait_for(lambda: (lambda w: w if w and w["rect"][:2] == ORIGIN else None)(self.ring()),
                                  timeout=10, what="the ring at the pointer")

    def visible(self, cls):
        return next((w for w in self.wine.windows() if w["class"] == cls and w["visible"]), None)

    def settings_text(self):
        """data.ini as bytes; empty while it has not been written."""
        try:
            return self.settings()
        except FileNotFoundError:
            return b""

    def bind(self, slot, path=None):
        """Binds a slot through its menu, as a user does: a program through the
        file chooser, or (without a path) the folder that the folder chooser
        offers first."""
        self.choose(slot, REASSIGN)
        question = self.dialog("Frage")
        # Yes (6) for a program, No (7) for a folder.
        button = [c for c in question["children"] if c["id"] == (6 if path else 7)][0]["rect"]
        self.wine.click((button[0] + button[2]) // 2, (button[1] + button[3]) // 2)
        if path:
            self.wine.type_into_edit(self.dialog("Programm ausw\xe4hlen"), path)
            self.wine.key("Return")
        else:
            browser = self.wine.wait_for(
                lambda: next((w for w in self.wine.windows() if w["class"] == "#32770" and w["visible"]
                              and any(c["text"] == "Ordner ausw\xe4hlen" for c in w["children"])), None),
                timeout=20, what="the folder chooser")
            ok = [c for c in browser["children"] if c["id"] == 1][0]["rect"]
            self.wine.click((ok[0] + ok[2]) // 2, (ok[1] + ok[3]) // 2)
        self.wine.wait_for(lambda: os.path.exists(os.path.join(self.data_folder(), "icon_%d_p.zv" % slot)),
                           timeout=30, what="slot %d bound" % slot)

    def open_chooser(self):
        self.choose(0, SKIN)
        return self.dialog("Skin \xe4ndern...", cls=None)

    def select_skin(self, chooser, name):
        """Selects a skin's row with the keyboard: Home, then Down to its row."""
        skin_list = [c for c in chooser["children"] if c["class"].lower() == "listbox"][0]
        left, top, right, _ = skin_list["rect"]
        self.wine.click((left + right) // 2, top + 6)
        self.wine.key("Home", *(["Down"] * skin_list["rows"].index(name)))
        time.sleep(1)

    def apply_skin(self, chooser, name):
        apply = [c for c in chooser["children"] if c["text"] == "Skin \xe4ndern"][0]["rect"]
        self.wine.click((apply[0] + apply[2]) // 2, (apply[1] + apply[3]) // 2)
        self.wine.wait_for(lambda: b"skin = " + name.encode() in self.settings_text(), timeout=30,
                           what="the skin %s saved" % name)

    def test_first_run_in_both_skins(self):
        self.start_ring()
        self.reveal()
        try:
            time.sleep(1)
            self.save("ring-skin1.png", self.shown_ring()["rect"])
        finally:
            self.conceal()
        chooser = self.open_chooser()
        self.select_skin(chooser, "skin2")
        self.apply_skin(chooser, "skin2")
        self.reveal()
        try:
            time.sleep(1)
            self.save("ring-skin2.png", self.shown_ring()["rect"])
        finally:
            self.conceal()
        self.quit()

    def test_bound_slots_menu_and_chooser(self):
        self.install_programs(self.unix_path("C:\\Programme"))
        self.start_ring()
        for slot, path in enumerate(PROGRAMS):
            self.bind(slot, path)
        self.bind(len(PROGRAMS))

        # The pointer rests on a slot until its tooltip shows.
        self.reveal()
        try:
            self.wine.move(*slot_centre(HOVERED))
            tip = self.wine.wait_for(lambda: self.visible("tooltips_class32"), timeout=20, what="the tooltip")
            time.sleep(1)
            self.save("ring-programs.png", union(self.shown_ring()["rect"], tip["rect"]))
        finally:
            self.conceal()

        # The ring stays where it was while the menu is open.
        menu = self.open_menu(2)
        time.sleep(1)
        self.save("slot-menu.png", union(self.shown_ring()["rect"], menu["rect"]))
        self.wine.key("Escape")
        self.wine.wait_for(lambda: not self.visible("#32768"), timeout=10, what="the menu to close")

        # skin1's base, gloss and empty layer, and the face of the first slot.
        self.save_layers("skin-layers.png", [os.path.join(self.data_folder(), "Skins", "skin1_l%d" % layer)
                                             for layer in (1, 2, 3)] + [os.path.join(self.data_folder(), "icon_0.png")])

        install_example_skin(os.path.join(self.data_folder(), "Skins"))
        chooser = self.open_chooser()
        self.select_skin(chooser, EXAMPLE_SKIN)
        self.save("skin-chooser.png", chooser["rect"], margin=0)
        self.apply_skin(chooser, EXAMPLE_SKIN)
        self.reveal()
        try:
            time.sleep(1)
            self.save("skin-example.png", self.shown_ring()["rect"])
        finally:
            self.conceal()
        self.quit()

    def test_folder_ring(self):
        self.install_programs(self.unix_path("C:\\Programme"))
        self.start_ring()
        for slot, path in enumerate(PROGRAMS):
            self.bind(slot, path)
        self.bind(len(PROGRAMS))
        # The folder slot's folder gets programs, a folder and a document.
        folder = self.unix_path(self.read("icon_%d_p.zv" % len(PROGRAMS)).split(b"\r\n")[0].decode("latin-1"))
        self.install_programs(folder)
        os.makedirs(os.path.join(folder, "Werkzeuge"), exist_ok=True)
        with open(os.path.join(folder, "Notizen.txt"), "wb") as f:
            f.write(b"velquor\r\n")

        self.reveal()
        try:
            self.wine.move(*slot_centre(len(PROGRAMS)))
            ring = self.wine.wait_for(
                lambda: next((w for w in self.wine.windows() if w["class"] == "VelquorWindow" and w["visible"]
                              and len(w["children"]) == 7), None), timeout=20, what="the folder ring")
            # The pointer then rests on the folder ring's first program: the
            # arc below the folder slot runs clockwise from its right end,
            # the folder first.
            entry = sorted(ring["children"], key=lambda c: -c["rect"][0])[1]["rect"]
            self.wine.move((entry[0] + entry[2]) // 2, (entry[1] + entry[3]) // 2)
            tip = self.wine.wait_for(lambda: self.visible("tooltips_class32"), timeout=20, what="the tooltip")
            time.sleep(1)
            main = (ORIGIN[0], ORIGIN[1], ORIGIN[0] + 264, ORIGIN[1] + 264)
            self.save("folder-ring.png", union(main, ring["rect"], tip["rect"]))
        finally:
            self.conceal()
        self.quit()

    def test_notification_area(self):
        tray = TrayTestCase.__new__(TrayTestCase)
        tray.wine = self.wine
        tray.profile = self.profile
        point = tray.start_and_wait_for_icon()
        taskbar_end = (point[0] - 60, point[1] - 10, velquor_e2e.DESKTOP_SIZE[0], velquor_e2e.DESKTOP_SIZE[1])

        # The first start's note over the icon.
        note = self.wine.wait_for(tray.note_windows, timeout=30, what="the first start's note")[0]
        time.sleep(1)
        self.save("tray-note.png", union(note["rect"], taskbar_end), margin=4)
        self.wine.wait_for(lambda: not tray.note_windows(), timeout=60, what="the note to go")

        # The icon's menu, opened with a right click, with start with Windows
        # on and the pointer on the next entry.
        tray.choose(0)
        self.wine.wait_for(lambda: os.path.exists(tray.startup_link()), timeout=20, what="the shortcut")
        self.wine.click(*point, button=3)
        menu = self.wine.wait_for(tray.menu, timeout=15, what="the icon's menu")
        self.wine.move(menu["rect"][0] + 40, menu["rect"][1] + 3 + 16 + 8)
        time.sleep(1.5)
        self.save("tray-menu.png", union(menu["rect"], taskbar_end), margin=4)
        tray.click_entry(menu, 3)
        self.assertEqual(self.wine.wait_exit(timeout=30), 0)


if __name__ == "__main__":
    velquor_e2e.main()
