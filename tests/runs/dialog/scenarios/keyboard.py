"""Setup by keyboard alone."""
import subprocess
import time

from dialog_harness import (check, expect_exit, finish_page, folder, has_error_block, look, scenario, selection,
                            switches, two_buttons, wait_for)


def scope_box(pixels):
    """The install-scope box (x0, y0, x1, y1): the rows of its white fill,
    the only long runs of pure white on the selection page."""
    rows = []
    for y, row in enumerate(pixels):
        run = best = start = 0
        for x, p in enumerate(row):
            run = run + 1 if p == (255, 255, 255) else 0
            if run > best:
                best, start = run, x - run + 1
        if best >= 250:
            rows.append((y, start, start + best))
    check(rows, "no scope box on the page")
    return rows[0][1], rows[0][0], rows[0][2], rows[-1][0] + 1


def list_open(pixels, box):
    """The dropped list under the box: its fill covers the band below it."""
    x0, _, x1, y1 = box
    band = [pixels[y][x] for y in range(y1 + 8, y1 + 60) for x in range(x0 + 20, x1 - 20)]
    return sum(1 for p in band if p == (249, 249, 249)) > 0.3 * len(band)


def box_text(pixels, box):
    """The dark pixels inside the box, clear of its frame: its text and
    chevron, whatever its hover or focus look."""
    x0, y0, x1, y1 = box
    return {(x, y) for y in range(y0 + 5, y1 - 5) for x in range(x0 + 5, x1 - 5) if sum(pixels[y][x]) < 300}


def same_text(a, b):
    """Two box texts alike but for the edges of their glyphs, which the
    focus frame's and the hover's shades of the fill move a little."""
    return len(a ^ b) <= 0.15 * max(len(a), len(b), 1)


def take_focus(wine, wid):
    """Gives the window the X focus as a window manager would: XSetInputFocus
    and WM_TAKE_FOCUS (without one, Wine waits for that message before it
    activates a window, and a window shown again stays without the keys)."""
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], capture_output=True)
    import ctypes
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("message", ClientMessage), ("pad", ctypes.c_long * 24)]

    display = x11.XOpenDisplay(wine.display.encode())
    check(display, "cannot open the display")
    event = Event()
    event.message.type = 33  # ClientMessage
    event.message.window = int(wid)
    event.message.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.message.format = 32
    event.message.data[0] = x11.XInternAtom(display, b"WM_TAKE_FOCUS", 0)
    event.message.data[1] = 0  # CurrentTime
    x11.XSendEvent(display, int(wid), 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)
    time.sleep(0.3)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "150"] + list(names), check=True)
    time.sleep(0.3)


@scenario()
def scenario_keyboard_only(wine, args):
    """Setup by keyboard: the scope box opened by a click and by Alt+Down,
    Escape closing it unchanged, a choice made with the arrows and Enter that
    the installation follows, the Tab order over the page reaching the
    switches, the box, the buttons and the version text, and the finish page
    answering Enter without a click."""
    log = wine.out / "keyboard-configure.log"
    if log.exists():
        log.unlink()
    # The pointer away from the page: its hover look is not the box's own.
    subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
    process, wid, geometry = selection(wine, folder(args, "two"), env={"NORVANE_STANDIN_LOG": wine.win_path(log)})
    before = look(wine, geometry, "cards")
    box = scope_box(before)
    check(len(switches(before)) == 2, "expected two selected cards")
    take_focus(wine, wid)

    # Tab reaches the first card's switch first; Space acts on it.
    keys("Tab", "space")
    wait_for(wine, geometry, "the first card unselected by Space", lambda p: len(switches(p)) == 1, timeout=10)
    keys("space")
    wait_for(wine, geometry, "the first card selected again", lambda p: len(switches(p)) == 2, timeout=10)

    wine.click(wid, ((box[0] + box[2]) // 2, (box[1] + box[3]) // 2))
    wait_for(wine, geometry, "the list opened by a click", lambda p: list_open(p, box), timeout=10)
    look(wine, geometry, "list-open-click")
    keys("Escape")
    subprocess.run(["xdotool", "mousemove", "0", "0"], check=True)
    closed = wait_for(wine, geometry, "the list closed by Escape", lambda p: not list_open(p, box), timeout=10)
    check(same_text(box_text(closed, box), box_text(before, box)), "Escape changed the box")
    check(process.poll() is None, "Escape on the open list closed the dialog")

    # The box kept the focus: Alt+Down drops the list, Up and Enter choose
    # "all users" (the console starts on "this user only").
    keys("alt+Down")
    wait_for(wine, geometry, "the list opened by Alt+Down", lambda p: list_open(p, box), timeout=10)
    look(wine, geometry, "list-open-alt-down")
    keys("Up", "Return")
    chosen = wait_for(wine, geometry, "the list closed by Enter", lambda p: not list_open(p, box), timeout=10)
    check(not same_text(box_text(chosen, box), box_text(before, box)), "the box still shows its old choice")

    # On from the box: Install, Cancel, the version text, whose Enter opens
    # the about overlay (its 42 px title, drawn like the error block's), and
    # Escape closes it again.
    keys("Tab", "Tab", "Tab", "Return")
    wait_for(wine, geometry, "the about overlay", has_error_block, timeout=10)
    look(wine, geometry, "about")
    keys("Escape")
    wait_for(wine, geometry, "the page back", two_buttons, timeout=10)
    check(process.poll() is None, "Escape on the about overlay closed the dialog")
    # Back to Install with Shift+Tab: the focus came back to the version text.
    keys("shift+Tab", "shift+Tab", "Return")
    wine.wait_window(140, timeout=60, process=process)
    geometry, pixels = finish_page(wine)
    look(wine, geometry, "finish")
    check(not has_error_block(pixels), "the installation failed")
    check(wine.installed() == {("all", "NorvaneDialogTestbackup"), ("all", "NorvaneDialogTestbackupui")},
          "the console is not installed for all users as chosen: %s" % wine.installed())
    # The window shown again takes the keys at once: Configure, then the end.
    take_focus(wine, wine.wait_window(480)[0])
    keys("Return")
    expect_exit(wine, process, 0)
    lines = log.read_text(errors="replace").splitlines() if log.exists() else []
    check(any(line.split("|")[0].endswith("console.exe") for line in lines),
          "Enter on the finish page did not press Configure: %s" % lines)
