"""End-to-end test harness: runs the real velquor.exe under Wine with real input.

Every test gets a fresh Wine prefix, copied from a template prefix that is made
once (VELQUOR_WINE_TEMPLATE, else BUILD/wine-template). The program runs with
`wine velquor.exe` inside a 1024x768 Wine virtual desktop on the X display in
DISPLAY; when DISPLAY is not set, an Xvfb display is started for the run.
Windows are found with velquor-inspect.exe, input is given with xdotool and
screenshots are taken with ImageMagick's import.

Texts from the inspector are str decoded as latin-1, so that every byte keeps
its value: compare with `text.encode("latin-1") == b"..."`.

Run a test file directly:  python3 tests/e2e/test_x.py --build build/windows
Environment: VELQUOR_E2E_KEEP=1 keeps each test's prefix for a look afterwards.
"""

import argparse
import fcntl
import getpass
import os
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DESKTOP_SIZE = (1024, 768)
WINE_ENV = {
    "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
    "WINEDEBUG": "-all",
    "WINEARCH": "win64",
}

# Window classes that Windows itself gives a program; a close request is meant
# for the program's own windows.
SYSTEM_CLASSES = {"IME", "MSCTFIME UI", "tooltips_class32", "#32768", "#32770", "OleMainThreadWndClass"}

build_dir = os.path.join(ROOT, "build", "windows")
_xvfb = None


# ---------------------------------------------------------------- set-up ---

def find_program(name):
    """Finds a program of the build: the build folder first, then below it."""
    direct = os.path.join(build_dir, name)
    if os.path.isfile(direct):
        return direct
    for folder, _, files in os.walk(build_dir):
        if name in files:
            return os.path.join(folder, name)
    raise FileNotFoundError("%s not found under %s" % (name, build_dir))


def ensure_display():
    """Uses DISPLAY, or starts an Xvfb of the desktop's size for this run."""
    global _xvfb
    if os.environ.get("DISPLAY"):
        return os.environ["DISPLAY"]
    # Xvfb takes a free display number itself and writes it once it accepts
    # connections: tests run side by side never share a display.
    read_end, write_end = os.pipe()
    _xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % DESKTOP_SIZE, "-nolisten", "tcp"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as reader:
        if select.select([reader], [], [], 10)[0]:
            number = reader.readline().strip()
    if not number.isdigit():
        stop_display()
        raise RuntimeError("Xvfb did not start")
    display = ":" + number.decode()
    os.environ["DISPLAY"] = display
    if subprocess.call(["xdpyinfo"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) != 0:
        raise RuntimeError("Xvfb did not answer on " + display)
    return display


def stop_display():
    global _xvfb
    if _xvfb is not None:
        _xvfb.terminate()
        _xvfb.wait()
        _xvfb = None


def wine_env(prefix):
    env = dict(os.environ)
    env.update(WINE_ENV)
    env["WINEPREFIX"] = prefix
    return env


def template_prefix():
    """The template prefix; made on first use, under a lock."""
    template = os.environ.get("VELQUOR_WINE_TEMPLATE") or os.path.join(build_dir, "wine-template")
    os.makedirs(os.path.dirname(template), exist_ok=True)
    with open(template + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not os.path.isfile(os.path.join(template, "system.reg")):
            shutil.rmtree(template, ignore_errors=True)
            env = wine_env(template)
            subprocess.run(["wineboot", "-i"], env=env, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for key, name, value in ((r"HKCU\Software\Wine\Explorer", "Desktop", "Default"),
                                     (r"HKCU\Software\Wine\Explorer\Desktops", "Default",
                                      "%dx%d" % DESKTOP_SIZE)):
                subprocess.run(["wine", "reg", "add", key, "/v", name, "/d", value, "/f"], env=env,
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=env, check=True)
            isolate_profile(template)
    return template


def isolate_profile(prefix):
    """Wine links Desktop, Documents and the like to the Unix home; tests get
    folders of their own instead."""
    users = os.path.join(prefix, "drive_c", "users")
    for user in os.listdir(users):
        home = os.path.join(users, user)
        for name in os.listdir(home):
            path = os.path.join(home, name)
            if os.path.islink(path):
                os.unlink(path)
                os.mkdir(path)


# ------------------------------------------------------------- inspector ---

def unescape(value):
    out = []
    i = 0
    while i < len(value):
        c = value[i]
        if c == "\\" and i + 1 < len(value):
            out.append({"\\": "\\", "t": "\t", "r": "\r", "n": "\n"}.get(value[i + 1], value[i + 1]))
            i += 2
        else:
            out.append(c)
            i += 1
    return "".join(out)


def parse_records(output):
    """Turns inspector output (bytes) into dicts with the record kind in 'kind'."""
    records = []
    for line in output.decode("latin-1").splitlines():
        line = line.rstrip("\r")
        if not line:
            continue
        fields = line.split("\t")
        record = {"kind": fields[0]}
        for field in fields[1:]:
            key, _, value = field.partition("=")
            record[key] = unescape(value)
        records.append(record)
    return records


def _numbers(text):
    return tuple(int(part) for part in text.split(",")) if text else ()


def wide_text(units):
    """The text of a wtext field: UTF-16 code units in hex."""
    return "".join(chr(int(unit, 16)) for unit in units.split(",") if unit)


def parse_windows(output):
    """Top-level windows, each a dict with 'children'; list boxes carry
    'rows', popup menus 'items' (empty when Wine cannot read them). 'wtext'
    is the text as read through the wide functions."""
    windows = []
    by_handle = {}
    for record in parse_records(output):
        kind = record["kind"]
        if kind in ("window", "child"):
            for key in ("hwnd", "parent", "owner", "style", "exstyle"):
                record[key] = int(record.get(key, "0"), 16)
            for key in ("pid", "id", "visible", "enabled"):
                record[key] = int(record.get(key, "0"))
            record["wtext"] = wide_text(record.get("wtext", ""))
            record["rect"] = _numbers(record.get("rect"))
            record["client"] = _numbers(record.get("client"))
            record["origin"] = _numbers(record.get("origin"))
            record["children"] = []
            record["rows"] = []
            record["items"] = []
            record["menu_count"] = None
            by_handle[record["hwnd"]] = record
            if kind == "window":
                windows.append(record)
            else:
                top = windows[-1] if windows else None
                if top is not None:
                    top["children"].append(record)
        elif kind == "row":
            owner = by_handle.get(int(record["hwnd"], 16))
            if owner is not None:
                owner["rows"].append(record["text"])
        elif kind == "listbox":
            owner = by_handle.get(int(record["hwnd"], 16))
            if owner is not None:
                owner["selected"] = int(record["selected"])
        elif kind == "menu":
            owner = by_handle.get(int(record["hwnd"], 16))
            if owner is not None:
                owner["menu_count"] = int(record["count"])
        elif kind == "menuitem":
            owner = by_handle.get(int(record["hwnd"], 16))
            if owner is not None:
                owner["items"].append({"id": int(record["id"]), "text": record["text"],
                                       "wtext": wide_text(record.get("wtext", "")),
                                       "separator": record["separator"] == "1",
                                       "grayed": record["grayed"] == "1"})
    return windows


# ------------------------------------------------------------------ PNG ---

def png_chunks(data):
    """The chunks of PNG bytes as (type, payload) pairs; raises ValueError on
    a bad signature, a truncated chunk or a wrong CRC."""
    import zlib
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG signature")
    chunks = []
    pos = 8
    while pos < len(data):
        if pos + 12 > len(data):
            raise ValueError("truncated chunk")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        payload = data[pos + 8:pos + 8 + length]
        if len(payload) != length or pos + 12 + length > len(data):
            raise ValueError("truncated chunk")
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + payload) != crc:
            raise ValueError("bad CRC in " + kind.decode("latin-1"))
        chunks.append((kind.decode("latin-1"), payload))
        pos += 12 + length
    return chunks


def png_header(data):
    """IHDR of PNG bytes as a dict: width, height, depth, colour, interlace."""
    kind, payload = png_chunks(data)[0]
    if kind != "IHDR":
        raise ValueError("first chunk is not IHDR")
    width, height, depth, colour, compression, filtering, interlace = struct.unpack(">IIBBBBB", payload)
    return {"width": width, "height": height, "depth": depth, "colour": colour,
            "compression": compression, "filter": filtering, "interlace": interlace}


# --------------------------------------------------------------- session ---

class WineSession:
    """One fresh Wine prefix with the program and its helpers."""

    def __init__(self, name):
        ensure_display()
        self.name = name
        self.program = find_program("velquor.exe")
        self.inspector = find_program("velquor-inspect.exe")
        self.marker = find_program("velquor-mark.exe")
        self.artifacts = os.path.join(build_dir, "e2e-artifacts", name)
        shutil.rmtree(self.artifacts, ignore_errors=True)
        os.makedirs(self.artifacts)
        template = template_prefix()
        self.prefix = tempfile.mkdtemp(prefix="wine-e2e-", dir=os.path.dirname(template))
        os.rmdir(self.prefix)
        subprocess.run(["cp", "-a", template, self.prefix], check=True)
        self.env = wine_env(self.prefix)
        self.profile = self._profile_folder()
        # Tests run side by side: a failure's output says where to look.
        print("\n%s: display %s, Wine prefix %s, artifacts in %s"
              % (name, os.environ["DISPLAY"], self.prefix, self.artifacts), file=sys.stderr, flush=True)
        self.process = None
        self.log = None
        self.offset = None

    def _profile_folder(self):
        users = os.path.join(self.prefix, "drive_c", "users")
        user = getpass.getuser()
        if not os.path.isdir(os.path.join(users, user)):
            user = next(name for name in sorted(os.listdir(users)) if name != "Public")
        return os.path.join(users, user) + os.sep

    def windows_path(self, unix_path):
        """The Windows name of a file inside the prefix's drive C, or on Z:."""
        drive_c = os.path.join(self.prefix, "drive_c")
        path = os.path.abspath(unix_path)
        if path.startswith(drive_c + os.sep):
            return "C:\\" + path[len(drive_c) + 1:].replace("/", "\\")
        return "Z:" + path.replace("/", "\\")

    # -- the program

    def start(self, program=None, args=(), cwd=None):
        """Starts `wine program` (velquor.exe by default) in the background."""
        if self.log is not None:
            self.log.close()
        self.log = open(os.path.join(self.artifacts, "program.log"), "ab")
        self.process = subprocess.Popen(["wine", program or self.program, *args], env=self.env,
                                        cwd=cwd or os.path.dirname(program or self.program),
                                        stdin=subprocess.DEVNULL, stdout=self.log, stderr=subprocess.STDOUT)
        return self.process

    def running(self):
        return self.process is not None and self.process.poll() is None

    def wait_exit(self, timeout=30):
        """The program's exit code; raises subprocess.TimeoutExpired."""
        return self.process.wait(timeout=timeout)

    def close(self):
        """Saves a last screenshot and the window list, then ends everything."""
        try:
            if self.running():
                self.screenshot(os.path.join(self.artifacts, "last.png"))
                with open(os.path.join(self.artifacts, "windows.txt"), "wb") as out:
                    out.write(self.inspect("windows"))
        except Exception:
            pass
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if self.process is not None:
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        subprocess.run(["wineserver", "-w"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=30)
        if self.log is not None:
            self.log.close()
        if not os.environ.get("VELQUOR_E2E_KEEP"):
            shutil.rmtree(self.prefix, ignore_errors=True)

    # -- the inspector

    def inspect(self, *args):
        """Raw output of velquor-inspect.exe with the given arguments."""
        result = subprocess.run(["wine", self.inspector, *args], env=self.env, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=60)
        return result.stdout

    def windows(self, exe="velquor.exe"):
        """Top-level windows of the given program (None: of every program)."""
        found = parse_windows(self.inspect("windows"))
        if exe is None:
            return found
        return [w for w in found if w.get("exe", "").lower() == exe.lower()]

    def wait_for(self, condition, timeout=30, interval=0.3, what="condition"):
        """Polls condition() until it gives something true, and returns that."""
        deadline = time.monotonic() + timeout
        while True:
            value = condition()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for " + what)
            time.sleep(interval)

    def wait_window(self, title=None, cls=None, visible=True, timeout=30, exe="velquor.exe"):
        """The first top-level window of the program with the title and class."""
        def match():
            for w in self.windows(exe):
                if title is not None and w["text"] != title:
                    continue
                if cls is not None and w["class"] != cls:
                    continue
                if visible and not w["visible"]:
                    continue
                return w
            return None
        return self.wait_for(match, timeout, what="window title=%r class=%r" % (title, cls))

    def close_window(self, hwnd):
        subprocess.run(["wine", self.inspector, "close", "0x%x" % hwnd], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    def ctrl_held(self):
        """Whether Wine sees Ctrl held (as every program in the session does)."""
        return parse_records(self.inspect("foreground"))[0].get("ctrl") == "1"

    def tooltip_over(self, x, y, timeout=8):
        """The text of the program's tooltip once it shows with the pointer
        resting at (x, y). A tooltip waits for the pointer to rest; if none
        shows in `timeout` seconds the pointer steps off and back once.
        None when it never showed."""
        # A tooltip of an earlier place must not be taken for this one's.
        self.wait_for(lambda: not self.tooltips(), timeout=15, what="no tooltip before the pointer rests")
        for dx in (0, 1):
            self.move(x + dx, y)
            try:
                return self.wait_for(lambda: (self.tooltips() or [None])[0], timeout=timeout,
                                     what="a tooltip at (%d, %d)" % (x + dx, y))
            except AssertionError:
                self.move(x + dx, y + 40)
                time.sleep(0.3)
        return None

    def probe(self, *args):
        """Starts the benchmark's probe (velquor-probe.exe) with the given
        arguments; it prints one line per event it follows."""
        return subprocess.Popen(["wine", find_program("velquor-probe.exe"), *args], env=self.env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

    def tooltips(self):
        """Texts of the program's visible tooltips; Explorer's (the icon's tip
        and the note of a first start) are not the program's."""
        return [w["text"] for w in self.windows() if w["class"] == "tooltips_class32" and w["visible"]]

    def focus(self):
        """(foreground window, control with the keyboard focus in its thread,
        that control's class); handles are 0 when there is none."""
        record = parse_records(self.inspect("foreground"))[0]
        return int(record["hwnd"], 16), int(record.get("focus", "0"), 16), record.get("focusclass", "")

    def type_into_edit(self, window, text, timeout=20, attempts=3):
        """Types text into the window's edit control once it is in front and the
        edit has the keyboard focus, and waits until the text shows there.
        Under load typed keys now and then get lost even then; the edit is
        then clicked, cleared and the text typed again, up to `attempts` times
        in all."""
        def focused_edit():
            foreground, focus, cls = self.focus()
            if foreground != window["hwnd"] or cls.lower() != "edit":
                return None
            return focus

        def edit_record(edit):
            for w in self.windows():
                for child in w["children"]:
                    if child["hwnd"] == edit:
                        return child
            return None

        def edit_text(edit):
            record = edit_record(edit)
            return record["text"] if record else None

        edit = None
        for attempt in range(attempts):
            edit = self.wait_for(focused_edit, timeout, what="the keyboard focus in the edit control")
            if attempt > 0:
                # A click into the edit, as a user would, gets the keys there again.
                record = edit_record(edit)
                if record:
                    left, top, right, bottom = record["rect"]
                    self.click((left + right) // 2, (top + bottom) // 2)
                self.key("End", "shift+Home", "BackSpace")
            self.type_text(text)
            try:
                self.wait_for(lambda: edit_text(edit) == text, 5, what="the typed text")
                return edit
            except AssertionError:
                pass
        raise AssertionError("the typed text did not arrive in %d attempts: the edit shows %r, the focus is %r"
                             % (attempts, edit_text(edit), self.focus()))

    def cursor(self):
        record = parse_records(self.inspect("cursor"))[0]
        return int(record["x"]), int(record["y"])

    def screen_pixel(self, x, y):
        """(r, g, b) at desktop coordinates x, y as Windows' GetPixel sees it."""
        record = parse_records(self.inspect("pixel", str(x), str(y)))[0]
        rgb = int(record.get("rgb", "0"), 16)
        return rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF

    # -- X input and pictures

    def _xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True, env=self.env)

    def desktop_offset(self):
        """Where the Wine desktop window sits on the X screen (0, 0 normally)."""
        if self.offset is None:
            tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL).stdout.decode("latin-1")
            self.offset = (0, 0)
            for line in tree.splitlines():
                if "Wine desktop" in line:
                    geometry = line.split()[-2]  # WxH+X+Y
                    _, x, y = geometry.replace("-", "+-").split("+")[:3]
                    self.offset = (int(x), int(y))
                    break
        return self.offset

    def x_focus(self):
        """The X window with the keyboard focus as xwininfo names it, for
        reports of input that did not arrive."""
        focus = subprocess.run(["xdotool", "getwindowfocus"], env=self.env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT).stdout.decode("latin-1").strip()
        if not focus.isdigit():
            return focus
        info = subprocess.run(["xwininfo", "-id", focus], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout.decode("latin-1")
        lines = [line.strip() for line in info.splitlines() if "xwininfo:" in line or "Map State" in line
                 or "Absolute upper-left" in line]
        return focus + " " + " | ".join(lines)

    def move(self, x, y):
        """Moves the pointer to desktop coordinates x, y."""
        dx, dy = self.desktop_offset()
        self._xdotool("mousemove", "--sync", str(x + dx), str(y + dy))

    def click(self, x=None, y=None, button=1, repeat=1):
        if x is not None:
            self.move(x, y)
        self._xdotool("click", "--repeat", str(repeat), str(button))

    def button_down(self, button=1):
        self._xdotool("mousedown", str(button))

    def button_up(self, button=1):
        self._xdotool("mouseup", str(button))

    def key(self, *keys):
        """Presses and releases keys, e.g. key("Return") or key("alt+F4").
        Each key's press and release go out together: a key that closes one
        of Wine's windows would otherwise have its release sent to the X
        window Wine has just destroyed, and Wine would keep the key down for
        every program (velquor's ring then stays away: Ctrl is not alone)."""
        self.keep_keys_on_the_desktop()
        self._xdotool("key", "--delay", "50", *keys)
        # When the release was lost all the same, Wine takes one sent to its
        # desktop window; one for a key that is up changes nothing.
        windows = self._desktop_x_windows()
        if windows:
            time.sleep(0.3)
            self._xdotool("keyup", "--window", str(windows[0]), *keys)

    def _desktop_x_windows(self):
        """The X window of Wine's desktop first, then every X window below it."""
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.env, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL).stdout.decode("latin-1")
        desktop = next((line.split()[0] for line in tree.splitlines() if "Wine desktop" in line), None)
        if desktop is None:
            return []
        below = subprocess.run(["xwininfo", "-id", desktop, "-tree"], env=self.env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL).stdout.decode("latin-1")
        return [int(desktop, 16)] + [int(line.split()[0], 16) for line in below.splitlines()
                                     if line.strip().startswith("0x")]

    def keep_keys_on_the_desktop(self):
        """X hands a key only to the window with its keyboard focus. When a
        popup of Wine's closes, that focus can be left outside Wine's desktop,
        and Wine never sees the next key (Ctrl stays up for every program);
        then the focus goes back to the desktop, as a click on it would."""
        windows = self._desktop_x_windows()
        focus = subprocess.run(["xdotool", "getwindowfocus"], env=self.env, stdout=subprocess.PIPE,
                               stderr=subprocess.DEVNULL).stdout.decode("latin-1").strip()
        if windows and (not focus.isdigit() or int(focus) not in windows):
            print("X keyboard focus %r was outside Wine's desktop: given back to it" % focus, file=sys.stderr)
            self._xdotool("windowfocus", "--sync", str(windows[0]))

    def release_keys(self):
        """Sends the release of every key the tests type to Wine's desktop
        window, freeing one whose release Wine lost."""
        windows = self._desktop_x_windows()
        if windows:
            keys = ["Return", "Escape", "space", "Tab", "BackSpace", "Delete", "Up", "Down", "Left", "Right",
                    "Shift_L", "Shift_R", "Alt_L", "Alt_R", "Super_L", "F4", "F10", "colon", "backslash", "period"]
            keys += list("abcdefghijklmnopqrstuvwxyz0123456789")
            self._xdotool("keyup", "--window", str(windows[0]), *keys)

    def key_down(self, key):
        self.keep_keys_on_the_desktop()
        self._xdotool("keydown", key)

    def key_up(self, key):
        self.keep_keys_on_the_desktop()
        self._xdotool("keyup", key)

    def type_text(self, text):
        self._xdotool("type", "--delay", "30", text)

    def screenshot(self, path=None):
        """Saves the whole X screen as PNG and returns the path."""
        path = path or os.path.join(self.artifacts, "shot-%d.png" % int(time.monotonic() * 1000))
        subprocess.run(["import", "-window", "root", path], check=True, env=self.env)
        return path

    def grab(self):
        """The X screen as (width, height, rgb bytes), for pixel checks."""
        data = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], check=True, env=self.env,
                              stdout=subprocess.PIPE).stdout
        return parse_ppm(data)

    def pixel(self, x, y, picture=None):
        """(r, g, b) at desktop coordinates x, y from a screen grab."""
        width, _, rgb = picture or self.grab()
        dx, dy = self.desktop_offset()
        at = ((y + dy) * width + x + dx) * 3
        return tuple(rgb[at:at + 3])


def parse_ppm(data):
    """(width, height, rgb bytes) of a binary P6 picture with maxval 255."""
    fields = []
    pos = 2
    if data[:2] != b"P6":
        raise ValueError("not a P6 picture")
    while len(fields) < 3:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(int(data[start:pos]))
    width, height, _ = fields
    pos += 1
    return width, height, data[pos:pos + width * height * 3]


class VelquorTestCase(unittest.TestCase):
    """A test with its own Wine prefix in self.wine and the profile folder
    (ending in a separator) in self.profile."""

    def setUp(self):
        self.wine = WineSession(self.id().split(".", 1)[-1])
        self.addCleanup(self.wine.close)
        self.profile = self.wine.profile

    def data_folder(self):
        return os.path.join(self.profile, "velquor_ZV")

    def finish_program(self, settle=4, timeout=30):
        """Ends the program the way a user would: when it still runs after
        `settle` seconds, its windows get WM_CLOSE. Returns the exit code."""
        try:
            return self.wine.wait_exit(timeout=settle)
        except subprocess.TimeoutExpired:
            pass
        own = [w for w in self.wine.windows() if w["class"] not in SYSTEM_CLASSES]
        for window in own:
            self.wine.close_window(window["hwnd"])
            try:
                return self.wine.wait_exit(timeout=5)
            except subprocess.TimeoutExpired:
                pass
        return self.wine.wait_exit(timeout=timeout)


def main():
    """Runs the unittest tests of the calling script; takes --build DIR."""
    global build_dir
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--build", default=build_dir)
    options, rest = parser.parse_known_args()
    build_dir = os.path.abspath(options.build)
    try:
        unittest.main(module="__main__", argv=[sys.argv[0], *rest], verbosity=2)
    finally:
        stop_display()


def run_program():
    """Runs a Windows program of the build under Wine on a display of its own
    and in a fresh prefix copied from the template, and exits with its exit
    code: velquor_e2e.py --build DIR --run PROGRAM [ARGUMENTS...]"""
    global build_dir
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=build_dir)
    parser.add_argument("--run", required=True)
    options, rest = parser.parse_known_args()
    build_dir = os.path.abspath(options.build)
    program = os.path.abspath(options.run)
    try:
        ensure_display()
        template = template_prefix()
        prefix = tempfile.mkdtemp(prefix="wine-run-", dir=os.path.dirname(template))
        os.rmdir(prefix)
        subprocess.run(["cp", "-a", template, prefix], check=True)
        env = wine_env(prefix)
        print("%s: display %s, Wine prefix %s" % (os.path.basename(program), os.environ["DISPLAY"], prefix),
              file=sys.stderr, flush=True)
        try:
            code = subprocess.call(["wine", program, *rest], env=env, stdin=subprocess.DEVNULL)
        finally:
            subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["wineserver", "-w"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=30)
            if not os.environ.get("VELQUOR_E2E_KEEP"):
                shutil.rmtree(prefix, ignore_errors=True)
    finally:
        stop_display()
    sys.exit(code)


if __name__ == "__main__":
    run_program()
