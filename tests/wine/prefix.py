"""How a Wine prefix for the scenarios is made, and when one made earlier may be used again.

A prefix takes tens of seconds to make, so a case uses the prefix of its CTest resource
(or a default one) again when its recipe is the one below: the recipe's digest is kept in
the prefix, and a prefix of another recipe (another DPI, another Wine, this file changed)
is made anew. One case at a time holds a prefix: the lock beside it is held for the whole
case, so that cases run without CTest's resources still never share one. The QEMU guest
keeps a prefix for later boots as long as this file and Wine are the same
(tests/vm/guest.sh).
"""

import fcntl
import hashlib
import pathlib
import shutil
import subprocess

# From Debian's fonts-wine.
MARLETT = pathlib.Path("/usr/share/wine/fonts/marlett.ttf")
RECIPE_FILE = "kt90-recipe"
JAPANESE_FONTS = ["ＭＳ Ｐゴシック", "MS PGothic", "MS UI Gothic", "ＭＳ ゴシック", "MS Gothic"]


def registry_settings(dpi):
    lines = ["Windows Registry Editor Version 5.00", ""]
    # Ports listed here are left alone by the mount manager, so the machine's own serial
    # ports go to COM100 and up and the scenarios own COM1..COM99.
    lines.append(r"[HKEY_LOCAL_MACHINE\Software\Wine\Ports]")
    lines += [f'"COM{i}"=""' for i in range(1, 100)]
    # Without a window manager Wine draws the caption bars itself, so screenshots show
    # them; unmanaged, it does not wait about 2 s for a window manager after every window
    # closes, time that would otherwise land in the program's pauses on the wire.
    lines += ["", r"[HKEY_CURRENT_USER\Software\Wine\X11 Driver]", '"Decorated"="N"', '"Managed"="N"']
    lines += ["", r"[HKEY_LOCAL_MACHINE\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes]"]
    lines += [f'"{font}"="IPAPGothic"' for font in JAPANESE_FONTS]
    # The DPI Wine gives every program, as winecfg sets it.
    lines += ["", r"[HKEY_CURRENT_USER\Control Panel\Desktop]", f'"LogPixels"=dword:{dpi:08x}']
    return "\r\n".join(lines) + "\r\n"


def recipe(wine, dpi):
    """The digest of everything a prefix is made of."""
    version = subprocess.run([wine, "--version"], capture_output=True, text=True).stdout
    digest = hashlib.sha256()
    for part in (version, registry_settings(dpi), pathlib.Path(__file__).read_text(encoding="utf-8"),
                 str(MARLETT.is_file())):
        digest.update(part.encode("utf-8") + b"\0")
    return digest.hexdigest()


def hold(folder):
    """The prefix `folder` for this process alone until it ends: an open, locked file."""
    folder.parent.mkdir(parents=True, exist_ok=True)
    lock = open(folder.with_name(folder.name + ".lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    return lock


def is_current(folder, wanted):
    stamp = folder / RECIPE_FILE
    return (folder / "drive_c").is_dir() and stamp.is_file() and stamp.read_text().strip() == wanted


def make(folder, wine, wineserver, env, dpi, log):
    """A fresh prefix in `folder`; False (and Wine's words in `log`) when Wine failed."""
    shutil.rmtree(folder, ignore_errors=True)
    run = lambda *argv: subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT).returncode == 0
    if not run(wine, "wineboot", "--init"):
        return False
    # The caption buttons' glyphs; this Wine finds its own fonts only in the prefix.
    if MARLETT.is_file():
        shutil.copy(MARLETT, folder / "drive_c/windows/Fonts/")
    settings = folder.parent / (folder.name + "-settings.reg")
    settings.write_bytes(registry_settings(dpi).encode("utf-16"))
    if not run(wine, "regedit", "/S", str(settings)):
        return False
    run(wineserver, "-k")
    run(wineserver, "-w")
    (folder / RECIPE_FILE).write_text(recipe(wine, dpi) + "\n")
    return True
