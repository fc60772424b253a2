"""A long life of velquor.exe under Wine: many reveals and rounds of editing
leave the windows and controls as the state needs them, and the process's
private memory where it was once everything had been used once."""

import os
import queue
import shutil
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velquor_e2e  # noqa: E402
import test_editing  # noqa: E402
from test_editing import ADD, DELETE, REASSIGN, SKIN  # noqa: E402

REVEAL_CYCLES = 200
EDIT_ROUNDS = 8
# Wine's own heaps settle in small steps; more than this is the program keeping
# something per reveal or per round (a face and its button's copy are 32 KiB).
GROWTH_LIMIT_KIB = 160


def private_dirty_kib(pid):
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            if line.startswith("Private_Dirty:"):
                return int(line.split()[1])
    raise RuntimeError("no Private_Dirty for %d" % pid)


def in_prefix(pid, prefix):
    try:
        with open("/proc/%s/environ" % pid, "rb") as f:
            return ("WINEPREFIX=" + prefix).encode() in f.read().split(b"\0")
    except OSError:
        return False


def velquor_pid(prefix):
    """The Linux pid of velquor.exe in the Wine prefix (other sessions may run
    one of their own meanwhile)."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/cmdline" % entry, "rb") as f:
                    first = f.read().split(b"\0")[0].replace(b"\\", b"/")
            except OSError:
                continue
            if first.lower().endswith(b"/velquor.exe") and in_prefix(entry, prefix):
                found.append(int(entry))
    if len(found) != 1:
        raise RuntimeError("expected one velquor.exe process, found %r" % found)
    return found[0]


def mapped_libraries(pid):
    """Lower-case file names of the libraries and drivers mapped into the process."""
    with open("/proc/%d/maps" % pid) as f:
        return {os.path.basename(line.split()[-1]).lower() for line in f
                if line.rstrip().lower().endswith((".dll", ".drv"))}


class LongLifeTest(test_editing.RingTestCase):

    def own_windows(self):
        """(class, child count) of the program's visible top-level windows."""
        return sorted((w["class"], len(w["children"])) for w in self.wine.windows()
                      if w["visible"] and w["class"] not in velquor_e2e.SYSTEM_CLASSES)

    def settled_memory(self):
        time.sleep(2)
        return private_dirty_kib(self.pid)

    def reveal_cycles(self, count):
        """Presses Ctrl `count` times. The benchmark's probe, a program of the
        same session, witnesses each press: Wine saw Ctrl go down, the ring
        came to the pointer and left it once Ctrl was up again. Each press
        lasts until the probe has seen the ring come, and the next waits until
        it has seen it go: under load a fixed rhythm outran the probe, which
        then took two presses for one."""
        probe = self.wine.probe("reveal", str(count))
        lines = queue.Queue()
        reader = threading.Thread(target=lambda: [lines.put(line.decode("latin-1").split()) for line in probe.stdout],
                                  daemon=True)
        reader.start()

        events = []

        def next_line(what, timeout=30):
            try:
                return lines.get(timeout=timeout)
            except queue.Empty:
                self.fail("the probe reported no %s (press %d of %d)" % (what, len(events) // 2 + 1, count))

        try:
            self.assertEqual(next_line("start"), ["ready"])
            for _ in range(count):
                # The probe answers a press it saw within 5 s; silence for
                # longer means Wine lost the press itself: press again.
                for _ in range(3):
                    self.wine.key_down("Control_L")
                    try:
                        events.append(lines.get(timeout=10))
                        break
                    except queue.Empty:
                        self.wine.key_up("Control_L")
                        time.sleep(0.5)
                else:
                    self.fail("Wine lost three presses of Ctrl in a row")
                self.wine.key_up("Control_L")
                events.append(next_line("ring put away"))
        finally:
            self.wine.key_up("Control_L")
            if probe.poll() is None:
                probe.kill()
            probe.wait()
            reader.join(timeout=10)
            probe.stdout.close()
        self.assertEqual([e for e in events if e[:1] not in (["reveal"], ["hide"])], [], "the probe's report")
        self.assertEqual([e for e in events if e[1:] == ["timeout"]], [], "a press that showed or hid no ring")

    def switch_skin(self):
        self.choose(0, SKIN)
        chooser = self.dialog("Skin \xe4ndern...", cls=None)
        skin_list = [c for c in chooser["children"] if c["class"].lower() == "listbox"][0]
        current = self.settings().split(b"skin = ")[1].split(b"\r")[0].decode("latin-1")
        row = [r for r in skin_list["rows"] if r != current][0]
        left, top, right, _ = skin_list["rect"]
        self.wine.click((left + right) // 2, top + 6)  # the first row
        for _ in range(skin_list["rows"].index(row)):
            self.wine.key("Down")
        apply = [c for c in chooser["children"] if c["text"] == "Skin \xe4ndern"][0]["rect"]
        self.wine.click((apply[0] + apply[2]) // 2, (apply[1] + apply[3]) // 2)
        self.wine.wait_for(lambda: b"skin = " + row.encode("latin-1") in self.settings(), timeout=20,
                           what="the skin %s saved" % row)

    def reassign(self, slot, program):
        self.choose(slot, REASSIGN)
        question = self.dialog("Frage")
        left, top, right, bottom = [c for c in question["children"] if c["class"].lower() == "button"][0]["rect"]
        self.wine.click((left + right) // 2, (top + bottom) // 2)  # Yes
        chooser = self.dialog("Programm ausw\xe4hlen")
        time.sleep(0.5)
        # The file name field: edt1 or, in the newer layout, the combo box cmb13.
        name = [c for c in chooser["children"] if c["id"] in (1152, 1148) and c["visible"]][0]["rect"]
        self.wine.click((name[0] + name[2]) // 2, (name[1] + name[3]) // 2)
        self.wine.type_text(program)
        self.wine.key("Return")
        descriptor = os.path.join(self.data_folder(), "icon_%d_p.zv" % slot)
        self.wine.wait_for(lambda: os.path.exists(descriptor) and program.encode("latin-1") in self.read(
            "icon_%d_p.zv" % slot), timeout=20, what="slot %d bound to %s" % (slot, program))

    def edit_round(self, n):
        self.reassign(n % 6, "C:\\Tools\\mark%d.exe" % (n % 3))
        self.choose(5, DELETE)
        self.wine.wait_for(lambda: b"programs = 4" in self.settings(), timeout=20, what="the deletion")
        self.wine.wait_for(lambda: (lambda w: w and len(w["children"]) == 5)(self.ring()), timeout=10,
                           what="the smaller ring")
        # The smaller ring's slot 0 lies at the same pointer offset as before.
        saved = test_editing.ORIGIN, test_editing.DEFAULT_CORNERS
        try:
            test_editing.ORIGIN = (test_editing.POINTER[0] - 122, test_editing.POINTER[1] - 122)
            test_editing.DEFAULT_CORNERS = [(90, 0), (176, 62), (143, 163), (37, 163), (4, 62)]
            self.choose(0, ADD)
        finally:
            test_editing.ORIGIN, test_editing.DEFAULT_CORNERS = saved
        self.wine.wait_for(lambda: (lambda w: w and len(w["children"]) == 6)(self.ring()), timeout=10,
                           what="the ring with six slots again")
        self.switch_skin()

    def test_reveals_and_editing_rounds_hold_nothing_more(self):
        self.seed_data_folder()
        tools = os.path.join(self.wine.prefix, "drive_c", "Tools")
        os.makedirs(tools)
        for n in range(3):
            shutil.copy(self.wine.marker, os.path.join(tools, "mark%d.exe" % n))
        self.wine.start()
        self.wine.wait_for(self.ring, timeout=60, what="the ring window")
        self.pid = velquor_pid(self.wine.prefix)
        self.wine.move(*test_editing.POINTER)

        # The file chooser's library and its print spooler come with the chooser.
        self.reveal_cycles(5)
        self.assertFalse({"comdlg32.dll", "winspool.drv"} & mapped_libraries(self.pid))
        # Everything used once first: the choosers' libraries, icons, both skins.
        self.edit_round(0)
        self.assertIn("comdlg32.dll", mapped_libraries(self.pid))
        self.edit_round(1)
        windows = self.own_windows()
        self.assertEqual([count for cls, count in windows if cls == "VelquorWindow"], [6, 0] if len(windows) > 1
                         else [6])
        start = self.settled_memory()

        self.reveal_cycles(REVEAL_CYCLES)
        after_reveals = self.settled_memory()
        self.assertEqual(self.own_windows(), windows)

        for n in range(EDIT_ROUNDS):
            self.edit_round(2 + n)
            self.assertEqual(self.own_windows(), windows, "round %d" % n)
        after_rounds = self.settled_memory()

        print("\nprivate dirty memory: %d KiB at start, %d KiB after %d reveals, %d KiB after %d rounds"
              % (start, after_reveals, REVEAL_CYCLES, after_rounds, EDIT_ROUNDS))
        self.assertLess(after_reveals - start, GROWTH_LIMIT_KIB, "memory grew over the reveals")
        self.assertLess(after_rounds - after_reveals, GROWTH_LIMIT_KIB, "memory grew over the rounds")
        self.quit()


if __name__ == "__main__":
    velquor_e2e.main()
