"""What the user has set up survives under Wine: the end of the session,
a settings file held open by another program, and a deletion or a
reassignment while a slot file is held open by another program."""

import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velquor_e2e  # noqa: E402
import test_editing  # noqa: E402


class KeepingDataTest(test_editing.RingTestCase):

    def commands_done(self):
        """Waits until velquor has carried out every command chosen so far: it
        runs them one after the other, so once the info box chosen now shows,
        the earlier ones are done."""
        self.choose(0, test_editing.INFO)
        box = self.dialog("ZV Velquor")
        self.wine.close_window(box["hwnd"])
        self.wine.wait_for(lambda: not any(w["text"] == "ZV Velquor" and w["visible"] for w in self.wine.windows()),
                           timeout=10, what="the info box to close")

    def slot_count(self, count, what):
        return self.wine.wait_for(lambda: (lambda w: w if w and len(w["children"]) == count else None)(self.ring()),
                                  timeout=20, what=what)

    def hold(self, name):
        """Holds a data file open without sharing until release() is called."""
        flag = os.path.join(self.wine.prefix, "drive_c", "release-%s" % name)
        holder = subprocess.Popen(
            ["wine", velquor_e2e.find_program("velquor-hold.exe"),
             self.wine.windows_path(os.path.join(self.data_folder(), name)), self.wine.windows_path(flag)],
            env=self.wine.env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.assertEqual(holder.stdout.readline().strip(), b"held")

        def release():
            open(flag, "w").close()
            holder.wait(timeout=30)
            holder.stdout.close()

        def cleanup():
            if holder.poll() is None:
                release()
        self.addCleanup(cleanup)
        return release

    def data_files(self):
        folder = self.data_folder()
        found = {}
        for name in os.listdir(folder):
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    found[name] = f.read()
        return found

    # ------------------------------------------------------------ tests ---

    def test_the_end_of_the_session_saves_the_settings(self):
        self.seed_data_folder()
        self.wine.start()
        self.slot_count(6, "the ring window")
        self.choose(0, test_editing.ADD)
        self.slot_count(7, "the ring with one more slot")
        # Adding saves at once; the end of the session writes the file again.
        self.assertEqual(self.settings(), b"[General]\r\nprograms = 6\r\nradius = 110\r\nskin = skin1\r\n")
        os.remove(os.path.join(self.data_folder(), "data.ini"))

        subprocess.run(["wineboot", "--end-session", "--force", "--shutdown"], env=self.wine.env, timeout=120,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wine.wait_for(lambda: not self.wine.running(), timeout=60, what="the program to be ended")
        self.assertEqual(self.settings(), b"[General]\r\nprograms = 6\r\nradius = 110\r\nskin = skin1\r\n")
        self.assertEqual([n for n in os.listdir(self.data_folder()) if n.startswith("~vq")], [])

    def test_a_settings_file_held_by_another_program_is_not_overwritten(self):
        self.seed_data_folder()
        kept = b"[General]\r\nprograms = 7\r\nradius = 120\r\nskin = skin2\r\n"
        with open(os.path.join(self.data_folder(), "data.ini"), "wb") as f:
            f.write(kept)
        self.seed_slot(7, b"C:\\p7.exe", b"p7.exe")
        release = self.hold("data.ini")
        self.wine.start()
        # The defaults while the file cannot be read.
        self.slot_count(6, "the ring on the defaults")
        release()
        self.quit()
        self.assertEqual(self.settings(), kept)

        # The next start reads it again, slot 7 included.
        self.wine.start()
        self.slot_count(8, "the ring of eight slots")
        self.wine.close_window(self.ring()["hwnd"])
        self.assertEqual(self.wine.wait_exit(timeout=30), 0)
        self.assertEqual(self.settings(), kept)

    def test_a_deletion_with_a_slot_file_held_changes_nothing_until_it_is_free(self):
        self.seed_data_folder()
        layer = self.read(os.path.join("Skins", "skin2_l1"))
        for n in range(4):
            self.seed_slot(n, b"C:\\p%d.exe" % n, b"p%d.exe" % n)
            with open(os.path.join(self.data_folder(), "icon_%d_org.png" % n), "wb") as f:
                f.write(layer + b"%d" % n)
        before = self.data_files()
        release = self.hold("icon_2_org.png")
        self.wine.start()
        self.slot_count(6, "the ring window")

        self.choose(1, test_editing.DELETE)
        self.commands_done()
        self.slot_count(6, "the ring as it was")
        release()
        self.assertEqual(self.data_files(), before)

        # Once the file is free the same deletion goes through.
        self.choose(1, test_editing.DELETE)
        self.wine.wait_for(lambda: b"programs = 4" in self.settings(), timeout=20, what="the settings saved")
        self.slot_count(5, "the smaller ring")
        after = self.data_files()
        self.assertEqual(after["icon_1_p.zv"], before["icon_2_p.zv"])
        self.assertEqual(after["icon_1_org.png"], before["icon_2_org.png"])
        self.assertEqual(after["icon_2_p.zv"], before["icon_3_p.zv"])
        self.assertEqual(after["icon_2_org.png"], before["icon_3_org.png"])
        self.assertNotIn("icon_3_p.zv", after)
        self.assertNotIn("icon_3_org.png", after)
        self.assertEqual([n for n in after if n.startswith("~vq")], [])

    def test_a_settings_file_without_any_key_is_not_written_and_adding_says_so(self):
        self.seed_data_folder()
        keyless = b"[Other]\r\nprograms = 40\r\n"
        with open(os.path.join(self.data_folder(), "data.ini"), "wb") as f:
            f.write(keyless)
        self.wine.start()
        self.slot_count(6, "the ring on the defaults")
        self.choose(0, test_editing.ADD)
        box = self.dialog("Error")
        self.wine.screenshot(os.path.join(self.wine.artifacts, "settings-not-saved.png"))
        self.assertIn(b"data.ini l\xe4sst sich nicht speichern.\r"
                      b"Diese \xc4nderung wurde nicht ausgef\xfchrt.", self.static_texts(box))
        self.wine.key("Return")
        self.wine.wait_for(lambda: not any(w["text"] == "Error" for w in self.wine.windows()), timeout=20,
                           what="the message to close")
        self.slot_count(6, "the ring as it was")
        self.quit()
        self.assertEqual(self.settings(), keyless)

    def test_a_deletion_left_half_done_through_a_start_is_taken_back_before_the_next_command(self):
        # A deletion of slot 1 of six (the default ring, slots 4 and 5 empty) that
        # ended once slot 2's files had moved down.
        self.seed_data_folder()
        with open(os.path.join(self.data_folder(), "data.ini"), "wb") as f:
            f.write(b"[General]\r\nprograms = 5\r\nradius = 100\r\nskin = skin1\r\n")
        layer = self.read(os.path.join("Skins", "skin2_l1"))
        lying = {"icon_0_p.zv": 0, "icon_0_org.png": 0, "~vqgone_p.zv": 1, "~vqgone_org.png": 1,
                 "icon_1_p.zv": 2, "icon_1_org.png": 2, "icon_3_p.zv": 3, "icon_3_org.png": 3}
        for name, n in lying.items():
            with open(os.path.join(self.data_folder(), name), "wb") as f:
                f.write(b"C:\\p%d.exe\r\np%d.exe\r\n\x00" % (n, n) if name.endswith(".zv") else layer + b"%d" % n)
        moves = [("icon_1_p.zv", "~vqgone_p.zv"), ("icon_1_org.png", "~vqgone_org.png"),
                 ("icon_2_org.png", "icon_1_org.png"), ("icon_2_p.zv", "icon_1_p.zv"),
                 ("icon_3_org.png", "icon_2_org.png"), ("icon_3_p.zv", "icon_2_p.zv")]
        with open(os.path.join(self.data_folder(), "~vqchange.zv"), "wb") as f:
            f.write(b"velquor file change 1\r\nundo\r\nsettings\r\n5\r\n100\r\nskin1\r\n" +
                    b"".join(b"move\r\n%s\r\n%s\r\n" % (a.encode(), b.encode()) for a, b in moves))

        # Held through the start: the ring shows the files as they lie, slot 2 empty.
        release = self.hold("icon_1_p.zv")
        self.wine.start()
        self.slot_count(6, "the ring as the files lie")
        self.assertIn("~vqchange.zv", self.data_files())
        release()

        # Deleting the slot that showed empty takes the deletion back first;
        # slot 2 then holds p2 again, and the command does nothing more.
        self.choose(2, test_editing.DELETE)
        self.wine.wait_for(lambda: "~vqchange.zv" not in self.data_files(), timeout=20, what="the change taken back")
        self.commands_done()
        files = self.data_files()
        for n in range(4):
            self.assertEqual(files["icon_%d_p.zv" % n], b"C:\\p%d.exe\r\np%d.exe\r\n\x00" % (n, n))
        self.assertEqual(files["icon_2_org.png"], layer + b"2")
        self.assertIn(b"programs = 5", self.settings())
        self.slot_count(6, "the ring as it is on disk")

        # The same command now deletes what the ring shows: p2.
        self.choose(2, test_editing.DELETE)
        self.wine.wait_for(lambda: b"programs = 4" in self.settings(), timeout=20, what="the deletion saved")
        self.slot_count(5, "the smaller ring")
        files = self.data_files()
        self.assertEqual(files["icon_1_p.zv"], b"C:\\p1.exe\r\np1.exe\r\n\x00")
        self.assertEqual(files["icon_2_p.zv"], b"C:\\p3.exe\r\np3.exe\r\n\x00")
        self.assertEqual([n for n in files if n.startswith("~vq")], [])
        self.wine.close_window(self.ring()["hwnd"])
        self.assertEqual(self.wine.wait_exit(timeout=30), 0)

    def reassign(self, slot, path):
        """Binds a slot to a program through the menu, the question and the file chooser."""
        self.choose(slot, test_editing.REASSIGN)
        self.dialog("Frage")
        self.wine.key("Return")  # Yes is the default button
        chooser = self.dialog("Programm ausw\xe4hlen")
        self.wine.type_into_edit(chooser, path)
        self.wine.key("Return")
        self.wine.wait_for(lambda: not any(w["text"] == "Programm ausw\xe4hlen" for w in self.wine.windows()),
                           timeout=20, what="the file chooser to close")

    def tooltip_of(self, slot):
        self.reveal()
        try:
            return self.slot_tooltip(slot)
        finally:
            self.conceal()

    def test_a_reassignment_with_a_slot_file_held_keeps_one_binding_with_its_own_files(self):
        self.seed_data_folder()
        tools = os.path.join(self.wine.prefix, "drive_c", "Tools")
        os.makedirs(tools)
        shutil.copy(self.wine.marker, os.path.join(tools, "mark.exe"))
        layer = self.read(os.path.join("Skins", "skin2_l1"))
        for held in ("icon_1.png", "icon_1_org.png", "icon_1_p.zv"):
            with self.subTest(held=held):
                for n in range(3):
                    self.seed_slot(n, b"C:\\p%d.exe" % n, b"p%d.exe" % n)
                    for name in ("icon_%d.png" % n, "icon_%d_org.png" % n):
                        with open(os.path.join(self.data_folder(), name), "wb") as f:
                            f.write(layer + name.encode())
                before = self.data_files()
                self.wine.start()
                self.slot_count(6, "the ring window")
                # Held once the slot is read, as a viewer opens a picture later.
                release = self.hold(held)
                self.reassign(1, "C:\\Tools\\mark.exe")
                self.commands_done()
                # Nothing changed, in this run and on disk.
                self.assertEqual(self.data_files(), before)
                self.assertEqual(self.tooltip_of(1), "p1.exe")
                release()

                # Once the file is free the same reassignment binds the slot, whole.
                self.reassign(1, "C:\\Tools\\mark.exe")
                self.wine.wait_for(lambda: self.read("icon_1_p.zv").startswith(b"C:\\Tools\\mark.exe"),
                                   timeout=20, what="the new descriptor")
                after = self.data_files()
                self.assertEqual(after["icon_1_p.zv"], b"C:\\Tools\\mark.exe\r\nmark.exe\r\n\x00")
                for name, colour in (("icon_1_org.png", 2), ("icon_1.png", 6)):
                    self.assertNotEqual(after[name], before[name], name)
                    self.assertEqual(velquor_e2e.png_header(after[name])["colour"], colour, name)
                for name in before:
                    if not name.startswith("icon_1"):
                        self.assertEqual(after[name], before[name], name)
                self.assertEqual([n for n in after if n.startswith("~vq")], [])
                self.assertEqual(self.tooltip_of(1), "mark.exe")
                self.quit()

                # The next start shows the same binding with the same files.
                self.wine.start()
                self.slot_count(6, "the ring at the next start")
                self.assertEqual(self.tooltip_of(1), "mark.exe")
                self.quit()
                self.assertEqual(self.data_files(), after)


if __name__ == "__main__":
    velquor_e2e.main()
