"""End-to-end tests of the notification-area icon: its menu opened with the
real mouse on the taskbar of Wine's desktop, "Mit Windows starten" writing and
removing the shortcut in the profile's Startup folder, "Datenordner öffnen",
"Beenden", and the note that only the first start shows."""

import os
import subprocess
import time

import velquor_e2e

NOTE = (b"Halten Sie die Strg-Taste gedr\xfcckt: Der Ring erscheint am Mauszeiger. "
        b"Ein Rechtsklick auf einen Button \xf6ffnet sein Men\xfc. Dateien lassen sich auf den Ring ziehen.")
# Entries of the icon's menu: the first three from its top, "Beenden" below the separator.
START_WITH_WINDOWS, OPEN_DATA_FOLDER, INFO, QUIT = range(4)
ENTRY_HEIGHT = 16
# The start of every shell link file: its header size and the link class.
LINK_HEADER = b"\x4c\x00\x00\x00\x01\x14\x02\x00\x00\x00\x00\x00\xc0\x00\x00\x00\x00\x00\x00\x46"
TIP = "ZV Velquor \u2013 Strg halten zeigt den Ring"
DEFAULT_SETTINGS = b"[General]\r\nprograms = 5\r\nradius = 100\r\nskin = skin1\r\n"


class TrayTestCase(velquor_e2e.VelquorTestCase):

    def startup_link(self):
        """The shortcut's place in the profile's Startup folder (Wine spells it StartUp)."""
        programs = os.path.join(self.profile, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs")
        startup = next(name for name in os.listdir(programs) if name.lower() == "startup")
        return os.path.join(programs, startup, "ZV Velquor.lnk")

    def start_and_wait_for_icon(self):
        self.wine.start()
        self.wine.wait_for(lambda: [w for w in self.wine.windows() if w["visible"] and w["children"]],
                           timeout=60, what="the ring window")
        return self.icon_point()

    def icon_point(self):
        """The middle of our icon: the only one, at the right end of the taskbar."""
        tray = self.wine.wait_window(cls="Shell_TrayWnd", exe="explorer.exe", timeout=30)
        left, top, right, bottom = tray["rect"]
        return right - 10, (top + bottom) // 2

    def note_windows(self):
        return [w for w in self.wine.windows("explorer.exe")
                if w["class"] == "tooltips_class32" and w["visible"] and w["text"].encode("latin-1") == NOTE]

    def menu(self):
        return next((w for w in self.wine.windows() if w["class"] == "#32768" and w["visible"]), None)

    def choose(self, entry, button=3):
        """Opens the menu with a click on the icon and clicks the entry, as a
        user does. (Keys reach a menu opened from the taskbar only now and then
        under Wine once the inspector has run.)"""
        self.wine.click(*self.icon_point(), button=button)
        self.click_entry(self.wine.wait_for(self.menu, timeout=15, what="the icon's menu"), entry)

    def click_entry(self, menu, entry):
        left, top, right, bottom = menu["rect"]
        y = bottom - 3 - ENTRY_HEIGHT // 2 if entry == QUIT else top + 3 + ENTRY_HEIGHT // 2 + ENTRY_HEIGHT * entry
        time.sleep(0.5)
        self.wine.click(left + 40, y)
        self.wine.wait_for(lambda: not self.menu(), timeout=15, what="the menu to close")

    def test_start_with_windows_on_and_off_the_data_folder_and_quit(self):
        self.start_and_wait_for_icon()
        link = self.startup_link()
        self.assertFalse(os.path.exists(link))

        # On: a shell link to this velquor.exe, named as Windows lists it.
        self.choose(START_WITH_WINDOWS)
        self.wine.wait_for(lambda: os.path.exists(link), timeout=20, what="the shortcut in the Startup folder")
        with open(link, "rb") as f:
            data = f.read()
        self.assertEqual(data[:len(LINK_HEADER)], LINK_HEADER)
        exe = self.wine.windows_path(self.wine.program)
        self.assertTrue(exe.encode("latin-1").lower() in data.lower() or
                        exe.encode("utf-16-le").lower() in data.lower(), "the link names " + exe)
        folder = os.path.dirname(link)
        self.assertEqual(os.listdir(folder), ["ZV Velquor.lnk"], "no temporary is left")

        # A left click opens the same menu; the second choice turns it off.
        self.choose(START_WITH_WINDOWS, button=1)
        self.wine.wait_for(lambda: not os.path.exists(link), timeout=20, what="the shortcut removed")
        self.assertEqual(os.listdir(folder), [])

        # The data folder in a window of Explorer.
        self.choose(OPEN_DATA_FOLDER)
        self.wine.wait_for(lambda: [w for w in self.wine.windows("explorer.exe")
                                    if w["visible"] and "velquor_ZV" in w["text"]],
                           timeout=30, what="Explorer showing the data folder")

        # Beenden ends the run as the slot menu's does: saved, exit code 0.
        self.choose(QUIT)
        self.assertEqual(self.wine.wait_exit(timeout=30), 0)
        with open(os.path.join(self.data_folder(), "data.ini"), "rb") as f:
            self.assertEqual(f.read(), DEFAULT_SETTINGS)

    def test_only_the_first_start_shows_the_note(self):
        point = self.start_and_wait_for_icon()
        self.wine.wait_for(self.note_windows, timeout=30, what="the first start's note")
        # The pointer on the icon shows its tooltip, the en dash as Windows' own.
        self.wine.move(*point)
        self.wine.wait_for(lambda: [w for w in self.wine.windows("explorer.exe")
                                    if w["class"] == "tooltips_class32" and w["visible"] and w["wtext"] == TIP],
                           timeout=20, what="the icon's tooltip")
        self.choose(QUIT)
        self.assertEqual(self.wine.wait_exit(timeout=30), 0)
        self.wine.wait_for(lambda: not self.note_windows(), timeout=30, what="the note gone with the icon")

        self.start_and_wait_for_icon()
        # Wine shows a note two seconds after it is asked for; none comes.
        deadline = time.monotonic() + 8
        while time.monotonic() < deadline:
            self.assertEqual(self.note_windows(), [])
            time.sleep(0.5)
        self.choose(QUIT)
        self.assertEqual(self.wine.wait_exit(timeout=30), 0)


if __name__ == "__main__":
    velquor_e2e.main()
