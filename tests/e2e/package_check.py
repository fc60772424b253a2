"""The zip a Windows user downloads: exactly velquor.exe, README.md and LICENSE
at its top, the program stripped, and the program from the zip runs under Wine
and ends on a close request. Run after `cmake --build BUILD --target package`:

    python3 tests/e2e/package_check.py --build build/windows
"""

import os
import re
import struct
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import velquor_e2e  # noqa: E402

CONTENTS = ["LICENSE", "README.md", "velquor.exe"]


def package_path():
    with open(os.path.join(velquor_e2e.build_dir, "CMakeCache.txt"), encoding="latin-1") as cache:
        version = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.*)$", cache.read(), re.M).group(1)
    return os.path.join(velquor_e2e.build_dir, "velquor-%s-win64.zip" % version)


def coff_symbols(exe):
    """(pointer to the symbol table, number of symbols) from a PE file's header."""
    (pe_offset,) = struct.unpack_from("<I", exe, 0x3C)
    if exe[:2] != b"MZ" or exe[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise ValueError("not a PE file")
    return struct.unpack_from("<II", exe, pe_offset + 12)


class PackageTest(velquor_e2e.VelquorTestCase):

    def setUp(self):
        self.zip_path = package_path()
        self.assertTrue(os.path.isfile(self.zip_path), self.zip_path + " is missing")
        super().setUp()

    def test_zip_holds_the_stripped_program_readme_and_licence(self):
        with zipfile.ZipFile(self.zip_path) as z:
            self.assertEqual(sorted(z.namelist()), CONTENTS)
            for name in ("README.md", "LICENSE"):
                with open(os.path.join(velquor_e2e.ROOT, name), "rb") as source:
                    self.assertEqual(z.read(name), source.read(), name)
            self.assertEqual(coff_symbols(z.read("velquor.exe")), (0, 0), "velquor.exe carries no symbols")

    def test_program_from_the_zip_runs_and_ends_on_a_close_request(self):
        folder = os.path.join(self.wine.prefix, "drive_c", "Tools", "velquor")
        with zipfile.ZipFile(self.zip_path) as z:
            z.extractall(folder)
        self.wine.start(program=os.path.join(folder, "velquor.exe"))
        ring = self.wine.wait_for(
            lambda: next((w for w in self.wine.windows()
                          if w["class"] not in velquor_e2e.SYSTEM_CLASSES and w["children"]), None),
            timeout=60, what="the ring window")
        self.assertEqual(len(ring["children"]), 6)
        self.wine.close_window(ring["hwnd"])
        self.assertEqual(self.wine.wait_exit(timeout=30), 0)
        self.assertTrue(os.path.isfile(os.path.join(self.data_folder(), "data.ini")))


if __name__ == "__main__":
    velquor_e2e.main()
