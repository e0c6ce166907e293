#!/usr/bin/env python3
"""The setup's dialogs end to end: setup.exe under wine64 on the build's test
display, driven with xdotool as a user would, watched through screenshots
and what it leaves in the test prefix.

  dialog_test.py <scenario> --build B --sources S --limited L --agent A --out O
                 --package-server P [--language fr]

Screenshots land in O/<scenario>-<step>.png. The scenarios install into the
test prefix and remove what they installed again, before and after. With
--language the setup runs in that language. What a scenario leaves running
is ended at its end, and only that: other runs may use the same build.
"""
import argparse
import http.server
import importlib.util
import json
import os
import pathlib
import re
import secrets
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "common"))
import own_processes  # noqa: E402

# The windows' title, UI text 0, and the environment that picks the language.
TITLES = {"en": "Norvane installer", "fr": "Installation Norvane"}
LANGUAGES = {"en": {}, "fr": {"LANG": "fr_FR.UTF-8", "LC_ALL": "fr_FR.UTF-8"}}
TITLE = TITLES["en"]
PUBLISHER = "Norvane Dialog Test"
PACKAGE_KEYS = ["NorvaneDialogTestbackup", "NorvaneDialogTestbackupui", "NorvaneDialogTestbackuptools",
                "NorvaneDialogTestbackupalone", "NorvaneDialogTestbackupboth", "NorvaneDialogTestbackupbothuser",
                "NorvaneDialogTestbackupsystem"]
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"

# The button rows of the selection and finish pages lie along the bottom edge.
BUTTON_STRIP = (400, 472)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Wine:
    def __init__(self, args):
        self.build = pathlib.Path(args.build)
        self.run_script = str(self.build / "wine-run.sh")
        self.setup = self.build / "setup.exe"
        self.limited = args.limited
        self.outside = getattr(args, "outside", None)
        self.agent = args.agent
        self.prefix = self.build / "wineprefix"
        # The display the runner started for this build (it also prepares
        # the prefix and the detached server).
        self.display = subprocess.run([self.run_script, "--display"], stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, check=True).stdout.strip()
        os.environ["DISPLAY"] = self.display
        self.out = pathlib.Path(args.out)
        self.out.mkdir(parents=True, exist_ok=True)
        self.language = getattr(args, "language", "en")
        self.scenario = args.scenario + ("" if self.language == "en" else "-" + self.language)
        self.title = TITLES[self.language]
        # Handed to everything this scenario starts, and by Wine to their
        # Windows children: what end_leftovers may end.
        self.mark = "%s-%d-%s" % (self.scenario, os.getpid(), secrets.token_hex(8))
        self.shots = 0
        self.started = []
        self.copies = []  # setup.exe under other file names
        # Starts the display, the prefix and the detached server once.
        subprocess.run([self.run_script, "cmd", "/c", "exit"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)

    def win_path(self, path):
        return "Z:" + str(path).replace("/", "\\")

    def start(self, arguments, env=None, limited=False, name="setup", setup=None):
        """setup.exe (or a copy of it) with the argument list; output into files."""
        command = [self.run_script]
        if limited:
            command.append(self.limited)
        if setup is not None and setup not in self.copies:
            self.copies.append(setup)
        command += [str(setup or self.setup)] + arguments
        stdout = open(self.out / ("%s-%s.out" % (self.scenario, name)), "wb")
        stderr = open(self.out / ("%s-%s.err" % (self.scenario, name)), "wb")
        full_env = dict(os.environ)
        full_env.update(LANGUAGES[self.language])
        full_env.update(env or {})
        full_env[own_processes.MARK] = self.mark
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr, env=full_env,
                                   start_new_session=True)
        self.started.append(process)
        process.out_path = stdout.name
        process.err_path = stderr.name
        return process

    def own_setups(self, *texts):
        """The setup.exe processes of this scenario, the Windows children of
        those it started among them (they carry its mark and its prefix),
        whose command line also holds each of the texts (any case)."""
        setups = own_processes.own(str(self.prefix), self.mark, self.setup_forms())
        return [pid for pid in setups if all(t.lower() in own_processes.command_line(pid).lower() for t in texts)]

    def end_leftovers(self):
        """Ends, by process id, what a failed scenario left running: the
        setup.exe processes it started and the workers they started."""
        for process in self.started:
            if process.poll() is None:
                process.kill()
                process.wait()
        for pid in self.own_setups():
            own_processes.signal_own(pid, str(self.prefix), self.mark)

    def setup_forms(self):
        """setup.exe's path as Linux shows it for processes started from a
        shell and for those Windows started."""
        forms = []
        for setup in [self.setup] + self.copies:
            forms += [str(setup).lower(), self.win_path(setup).lower()]
        return tuple(forms)

    def wait_exit(self, process, timeout=60):
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("setup.exe did not end within %d s" % timeout)

    def windows(self):
        """Our windows on the display: id -> (x, y, width, height)."""
        found = subprocess.run(["xdotool", "search", "--name", "^%s$" % re.escape(self.title)], capture_output=True,
                               text=True)
        result = {}
        for wid in found.stdout.split():
            info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True).stdout
            values = {}
            for line in info.splitlines():
                line = line.strip()
                for key in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height", "Map State"):
                    if line.startswith(key + ":"):
                        values[key] = line.split(":", 1)[1].strip()
            if values.get("Map State") != "IsViewable":
                continue
            result[wid] = (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                           int(values["Width"]), int(values["Height"]))
        return result

    def wait_window(self, height, timeout=60, process=None, other_than=()):
        """The first viewable window of the title with that client height,
        made by none of the Linux processes other_than."""
        end = time.time() + timeout
        while time.time() < end:
            for wid, geometry in self.windows().items():
                if geometry[3] == height and geometry[0] >= 0 and \
                        (not other_than or self.window_pid(wid) not in other_than):
                    return wid, geometry
            if process is not None and process.poll() is not None:
                raise Failure("setup.exe ended (exit %s) before its window showed" % process.returncode)
            time.sleep(0.1)
        raise Failure("no %s window of height %d within %d s" % (self.title, height, timeout))

    def window_pid(self, wid):
        """The Linux process that made the window (Wine sets _NET_WM_PID);
        X hands a new client the window ids of one that left, so an id alone
        does not say whose window it is."""
        found = subprocess.run(["xprop", "-id", wid, "_NET_WM_PID"], capture_output=True, text=True).stdout
        value = found.rsplit("=", 1)[-1].strip()
        return int(value) if value.isdigit() else None

    def showing(self, wid, pid):
        """Whether that process's window of that id still shows."""
        return wid in self.windows() and self.window_pid(wid) == pid

    def wait_no_window(self, height, timeout=60):
        end = time.time() + timeout
        while time.time() < end:
            if not any(g[3] == height for g in self.windows().values()):
                return
            time.sleep(0.1)
        raise Failure("the window of height %d stayed" % height)

    def screenshot(self, step, geometry=None):
        """The display (or one window of it) as a PNG; returns its path."""
        self.shots += 1
        path = self.out / ("%s-%02d-%s.png" % (self.scenario, self.shots, step))
        subprocess.run(["import", "-window", "root", str(path)], check=True, capture_output=True)
        if geometry is not None:
            x, y, w, h = geometry
            subprocess.run(["convert", str(path), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", str(path)],
                           check=True)
        return path

    def pixels(self, png):
        """Rows of (r, g, b) of a PNG."""
        raw = subprocess.run(["convert", str(png), "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
        size = subprocess.run(["identify", "-format", "%w %h", str(png)], capture_output=True, text=True,
                              check=True).stdout.split()
        w, h = int(size[0]), int(size[1])
        return [[tuple(raw[(y * w + x) * 3:(y * w + x) * 3 + 3]) for x in range(w)] for y in range(h)]

    def click(self, wid, point):
        subprocess.run(["xdotool", "mousemove", "--sync", "--window", wid, str(point[0]), str(point[1])], check=True)
        subprocess.run(["xdotool", "click", "1"], check=True)

    def close_window(self, wid):
        """The title bar's close: Alt+F4 reaches Wine as SC_CLOSE."""
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], capture_output=True)
        subprocess.run(["xdotool", "key", "--window", wid, "alt+F4"], check=True)

    def outside_input(self, command, height):
        """outside_input.exe: 0 when Windows shows a window of the title and
        that height (and the command went to it)."""
        return subprocess.run([self.run_script, self.outside, command, str(height), self.title],
                              stdin=subprocess.DEVNULL, capture_output=True).returncode

    def clipboard(self, text=None):
        """Sets the prefix's clipboard text, or reads it."""
        words = ["clipboard-set", text] if text is not None else ["clipboard", "-"]
        done = subprocess.run([self.run_script, self.outside] + words, stdin=subprocess.DEVNULL, capture_output=True)
        check(done.returncode == 0, "the clipboard cannot be used")
        return done.stdout.decode("utf-8", errors="replace")

    def result_file(self, number):
        """An empty result file of the form a parent makes, in the user's
        temporary folder; returns its Linux path and its Windows path."""
        # The child writes only into GetTempPathW's folder, which is %TEMP%.
        temp = subprocess.run([self.run_script, "cmd", "/c", "echo %TEMP%"], capture_output=True,
                              stdin=subprocess.DEVNULL, text=True, errors="replace").stdout.strip()
        check(temp[:3].upper() == "C:\\", "TEMP is not on drive C: %r" % temp)
        windows = temp.rstrip("\\") + "\\norvane-%d-process-result.txt" % number
        path = self.drive_c().joinpath(*pathlib.PureWindowsPath(windows).parts[1:])
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text("")
        return path, windows

    def reg_query(self, key):
        result = subprocess.run([self.run_script, "reg", "query", key, "/reg:64"], capture_output=True,
                                stdin=subprocess.DEVNULL)
        return result.returncode == 0

    def reg_value(self, key, name):
        result = subprocess.run([self.run_script, "reg", "query", key, "/v", name, "/reg:64"], capture_output=True,
                                stdin=subprocess.DEVNULL, text=True, errors="replace")
        for line in result.stdout.splitlines():
            parts = line.split()
            if len(parts) >= 3 and parts[0] == name:
                return parts[-1]
        return None

    def reg_delete(self, key):
        subprocess.run([self.run_script, "reg", "delete", key, "/f", "/reg:64"], capture_output=True,
                       stdin=subprocess.DEVNULL)

    def drive_c(self):
        return self.prefix / "drive_c"

    def program_files(self):
        return self.drive_c() / "Program Files" / PUBLISHER

    def user_programs(self):
        users = self.drive_c() / "users"
        for user in sorted(users.iterdir()):
            local = user / "AppData" / "Local"
            if local.is_dir() and user.name != "Public":
                return local / PUBLISHER
        return users / "none"

    def installed(self):
        """Which test packages have an Uninstall entry, by scope."""
        found = set()
        for key in PACKAGE_KEYS:
            if self.reg_query("HKLM\\%s\\%s" % (UNINSTALL, key)):
                found.add(("all", key))
            if self.reg_query("HKCU\\%s\\%s" % (UNINSTALL, key)):
                found.add(("user", key))
        return found

    def clean(self):
        for key in PACKAGE_KEYS:
            self.reg_delete("HKLM\\%s\\%s" % (UNINSTALL, key))
            self.reg_delete("HKCU\\%s\\%s" % (UNINSTALL, key))
        for folder in (self.program_files(), self.user_programs()):
            shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(self.drive_c() / "ProgramData" / "Norvane Example", ignore_errors=True)


def is_download(path):
    """A package file (below /<package>/v<version>/), not its manifest."""
    return re.search(r"^/[^/]+/v\d", path) is not None and not path.endswith("manifest.json")


class Server:
    """The fixture package server in this process, with delays and stalls."""

    def __init__(self, package_server, root):
        spec = importlib.util.spec_from_file_location("package_server", package_server)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        outer = self
        self.list_delay = 0.0
        self.file_delay = 0.0
        self.stall = False
        # While set to an unset event, file requests wait for it.
        self.gate = None
        self.requests = []

        class Handler(module.Handler):
            def do_GET(self):
                outer.requests.append(self.path)
                is_file = is_download(self.path)
                if outer.stall and not is_file:
                    # Headers and half an answer, then nothing more.
                    self.send_response(200)
                    self.send_header("Content-Length", "4096")
                    self.end_headers()
                    self.wfile.write(b"backup\nback")
                    self.wfile.flush()
                    time.sleep(120)
                    return
                if is_file and outer.gate is not None:
                    outer.gate.wait(120)
                time.sleep(outer.file_delay if is_file else outer.list_delay)
                return super().do_GET()

        Handler.root = str(root)
        Handler.extensions = str(root / "no-extensions")
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.httpd.daemon_threads = True
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def base(self):
        return "http://127.0.0.1:%d/" % self.httpd.server_address[1]

    def close(self):
        self.httpd.shutdown()


# --- What the pictures show ---------------------------------------------------

def dominant(pixels, box):
    """The most common colour in a box (x0, y0, x1, y1)."""
    counts = {}
    for y in range(box[1], box[3]):
        for x in range(box[0], box[2]):
            counts[pixels[y][x]] = counts.get(pixels[y][x], 0) + 1
    return max(counts, key=counts.get)


def differs(a, b, tolerance=40):
    return sum(abs(p - q) for p, q in zip(a, b)) > tolerance


def ink(pixels, box, background):
    """How many pixels of the box differ from the background."""
    return sum(1 for y in range(box[1], box[3]) for x in range(box[0], box[2])
               if differs(pixels[y][x], background))


def bar_fill(pixels):
    """The progress view's bar (10 px high, x 28 to 749): the filled share."""
    background = pixels[5][5]
    best = None
    for y in range(40, 100):
        row = pixels[y][28:749]
        # The bar's track is a run across the whole column that is not background.
        if sum(1 for p in row if differs(p, background, 20)) < 0.95 * len(row):
            continue
        best = y
        break
    check(best is not None, "no progress bar found in the progress window")
    row = pixels[best + 4][28:749]
    track, fill = row[-1], row[0]
    if not differs(fill, track, 30):
        return 0.0
    # The fill is the run of the fill colour from the left end: the track is
    # translucent, so a card picture behind it must not count as filled.
    filled = next((i for i, p in enumerate(row) if differs(p, fill, 40)), len(row))
    return filled / len(row)


def buttons(pixels):
    """The buttons along the bottom edge, left to right: (x0, x1, centre).
    Faint ones count too: under the error block they show at a fifth."""
    background = pixels[2][2]
    columns = [any(differs(pixels[y][x], background, 8) for y in range(*BUTTON_STRIP)) for x in range(120, 777)]
    found = []
    start = None
    for i, busy in enumerate(columns + [False]):
        if busy and start is None:
            start = i
        elif not busy and start is not None:
            if i - start > 30:  # a button, not a stray glyph
                x0, x1 = start + 120, i + 120
                rows = [y for y in range(*BUTTON_STRIP) if any(differs(pixels[y][x], background, 8)
                                                               for x in range(x0, x1))]
                found.append((x0, x1, ((x0 + x1) // 2, (rows[0] + rows[-1]) // 2)))
            start = None
    return found


def switches(pixels):
    """The centres of the switches that are on (solid accent blobs), top to bottom."""
    h, w = len(pixels), len(pixels[0])
    accent = [[p[2] > 150 and p[0] < 80 and p[2] - p[1] > 60 for p in row] for row in pixels]
    seen = set()
    blobs = []
    for y in range(h):
        for x in range(w):
            if not accent[y][x] or (x, y) in seen:
                continue
            stack = [(x, y)]
            seen.add((x, y))
            xs, ys = [], []
            while stack:
                cx, cy = stack.pop()
                xs.append(cx)
                ys.append(cy)
                for nx, ny in ((cx + 1, cy), (cx - 1, cy), (cx, cy + 1), (cx, cy - 1)):
                    if 0 <= nx < w and 0 <= ny < h and accent[ny][nx] and (nx, ny) not in seen:
                        seen.add((nx, ny))
                        stack.append((nx, ny))
            if len(xs) > 200 and 12 <= max(ys) - min(ys) <= 32:
                blobs.append(((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2))
    return sorted(blobs, key=lambda b: b[1])


def has_error_block(pixels):
    """The error block's title: a 42 px black capital at the top left, taller
    than any other text that starts there."""
    longest = run = 0
    for y in range(0, 80):
        run = run + 1 if any(sum(pixels[y][x]) < 300 for x in range(8, 40)) else 0
        longest = max(longest, run)
    return longest >= 26


# --- Scenarios --------------------------------------------------------------

def look(wine, geometry, step=None):
    """The window's pixels now; kept as a screenshot when a step is named."""
    shot = wine.screenshot(step or "poll", geometry)
    pixels = wine.pixels(shot)
    if step is None:
        os.remove(shot)
        wine.shots -= 1
    return pixels


def wait_for(wine, geometry, what, condition, timeout=60):
    """Polls the window until condition(pixels) holds; returns the pixels."""
    end = time.time() + timeout
    while True:
        pixels = look(wine, geometry)
        if condition(pixels):
            return pixels
        check(time.time() < end, "%s did not show within %d s" % (what, timeout))
        time.sleep(0.2)


def two_buttons(pixels):
    return len(buttons(pixels)) >= 2


def press(wine, wid, geometry, index, step=None):
    """Clicks a bottom button counted from the right (0 = Cancel or Exit)."""
    found = buttons(look(wine, geometry, step))
    check(len(found) > index, "only %d buttons on the page" % len(found))
    wine.click(wid, found[-1 - index][2])


def selection(wine, source, env=None, limited=False):
    """setup.exe on a source, once its cards show."""
    process = wine.start(["--source=" + source], env=env, limited=limited)
    wid, geometry = wine.wait_window(480, process=process)
    wait_for(wine, geometry, "the cards", two_buttons)
    return process, wid, geometry


def install(wine, source, env=None, step=None):
    """setup.exe on a source, Install pressed once its cards show; returns
    the process, the main window and the first child's progress window."""
    process, wid, geometry = selection(wine, source, env=env)
    press(wine, wid, geometry, 1, step)
    child, child_geometry = wine.wait_window(140, timeout=60, process=process)
    return process, wid, child, child_geometry


def bar_samples(wine, wid, geometry, first_step=None):
    """The progress bar's fill, sampled until that process's window goes. A
    sample counts only when the same window still shows after it was taken."""
    pid = wine.window_pid(wid)
    check(pid is not None, "the progress window names no process")
    fills = []
    while wine.showing(wid, pid):
        try:
            # The first sample's own picture is kept: it shows what was read.
            fill = bar_fill(look(wine, geometry, first_step if not fills else None))
        except (Failure, subprocess.CalledProcessError):
            continue  # taken while the window went or before it drew
        if wine.showing(wid, pid):
            fills.append(round(fill, 3))
    return fills


def progress_range_of(pid):
    """The --progress-min and --progress-max a worker process was given."""
    command = pathlib.Path("/proc/%d/cmdline" % pid).read_bytes().replace(b"\0", b" ").decode(errors="replace")
    values = dict(re.findall(r"--progress-(min|max)=(\d+)", command))
    return int(values.get("min", 0)), int(values.get("max", 100))


def loading_text(pixels):
    return ink(pixels, (16, 16, 300, 34), pixels[2][2]) > 50


def expect_exit(wine, process, code, timeout=60):
    rc = wine.wait_exit(process, timeout)
    err = pathlib.Path(process.err_path).read_text(errors="replace")
    check(rc == code, "setup.exe ended with %s, expected %s; stderr: %s" % (rc, code, err))
    return err


def folder(args, name):
    return "Z:" + str(pathlib.Path(args.sources) / name).replace("/", "\\")


def finish_page(wine, condition=two_buttons, timeout=180):
    _, geometry = wine.wait_window(480, timeout=timeout)
    return geometry, wait_for(wine, geometry, "the finish page", condition)


def scenario_folder_install_and_configure(wine, args):
    log = wine.out / "configure.log"
    if log.exists():
        log.unlink()
    # The elevated child (the all-users agent), then the per-user child.
    process, wid, _, child_geometry = install(wine, folder(args, "two"), env={"NORVANE_STANDIN_LOG": wine.win_path(log)},
                                              step="cards")
    wine.screenshot("progress", child_geometry)
    geometry, pixels = finish_page(wine)
    wine.screenshot("finish", geometry)
    check(not has_error_block(pixels), "an error over a successful finish page")
    check(wine.installed() == {("all", "NorvaneDialogTestbackup"), ("user", "NorvaneDialogTestbackupui")},
          "installed: %s" % wine.installed())
    check((wine.program_files() / "Dialog Test Backup Agent" / "bin" / "agent.exe").is_file(), "agent not installed")
    check((wine.user_programs() / "Dialog Test Backup Console" / "console.exe").is_file(), "console not installed")
    press(wine, wid, geometry, 1)  # Configure
    expect_exit(wine, process, 0)
    lines = log.read_text(errors="replace").splitlines() if log.exists() else []
    configured = [line for line in lines if line.split("|")[0].endswith("console.exe")]
    check(len(configured) == 1, "the configuration application ran %d times: %s" % (len(configured), lines))
    check(configured[0].split("|", 1)[1] == "", "it got arguments: %s" % configured[0])


def scenario_reinstall_then_upgrade(wine, args):
    """What is installed is selected again: Install reinstalls it, and a
    newer source upgrades it."""
    agent_key = "HKLM\\%s\\NorvaneDialogTestbackup" % UNINSTALL
    silent = wine.start(["--silent", "--source=" + folder(args, "two")], name="silent")
    expect_exit(wine, silent, 0, timeout=180)
    check(wine.reg_value(agent_key, "DisplayVersion") == "1.0.0", "the silent install did not install 1.0.0")
    for source, version in (("two", "1.0.0"), ("newer", "1.0.1")):
        process, wid, _, _ = install(wine, folder(args, source), step="cards-" + source)
        geometry, pixels = finish_page(wine)
        look(wine, geometry, "finish-" + source)
        check(not has_error_block(pixels), "the %s run failed" % source)
        press(wine, wid, geometry, 0)
        expect_exit(wine, process, 0)
        check(wine.reg_value(agent_key, "DisplayVersion") == version, "not at %s after the %s run" % (version, source))


def scenario_http_loading_then_cancel(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    server.list_delay = 1.5
    try:
        process = wine.start(["--source=" + server.base()])
        wid, geometry = wine.wait_window(480, process=process)
        pixels = wait_for(wine, geometry, "the loading text", loading_text)
        check(buttons(pixels) == [], "buttons shown while loading")
        look(wine, geometry, "loading")
        wait_for(wine, geometry, "the cards", two_buttons)
        press(wine, wid, geometry, 0, "cards")
        expect_exit(wine, process, 0)
        check(wine.installed() == set(), "Cancel installed %s" % wine.installed())
        check(not any(is_download(r) for r in server.requests),
              "files were downloaded: %s" % server.requests)
    finally:
        server.close()


def scenario_http_install_progress(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    try:
        server.file_delay = 1.0
        process, wid, child, child_geometry = install(wine, server.base())
        fills = {}
        pids = []
        # Each child's window is told apart by its process: the per-user
        # child's window can be handed the elevated one's X id.
        for share, (low, high) in (("elevated", (0.0, 0.5)), ("per-user", (0.5, 1.0))):
            if share == "per-user":
                child, child_geometry = wine.wait_window(140, timeout=60, process=process, other_than=pids)
            pid = wine.window_pid(child)
            check(pid is not None, "the %s child's window names no process" % share)
            pids.append(pid)
            given = progress_range_of(pid)
            check(given == (round(low * 100), round(high * 100)), "the %s child has the range %s" % (share, given))
            samples = bar_samples(wine, child, child_geometry, "progress-" + share)
            fills[share] = samples
            check(samples, "no sample of the %s bar" % share)
            check(all(low - 0.02 <= f <= high + 0.02 for f in samples),
                  "%s bar left %.1f..%.1f: %s" % (share, low, high, samples))
            check(all(b >= a - 0.005 for a, b in zip(samples, samples[1:])), "the %s bar went back" % share)
            check(max(samples) > low + 0.02, "the %s bar did not move" % share)
        print("bar samples:", fills)
        geometry, _ = finish_page(wine)
        press(wine, wid, geometry, 0, "finish")  # Exit
        expect_exit(wine, process, 0)
        check(len(wine.installed()) == 2, "installed: %s" % wine.installed())
    finally:
        server.close()


def scenario_registration_fails(wine, args):
    # The elevated child's registration fails: its error shows in its window,
    # whose close button the error turned on.
    process, wid, child, child_geometry = install(wine, folder(args, "two"), env={"NORVANE_STANDIN_EXIT": "--install=1"})
    wait_for(wine, child_geometry, "the child's error", has_error_block)
    look(wine, child_geometry, "child-error")
    wine.close_window(child)
    geometry, _ = finish_page(wine, lambda p: has_error_block(p) and len(buttons(p)) >= 1, timeout=60)
    look(wine, geometry, "finish-error")
    press(wine, wid, geometry, 0)  # Exit, through the error block
    expect_exit(wine, process, 0)
    check(("user", "NorvaneDialogTestbackupui") not in wine.installed(), "the per-user child ran after a failure")


def scenario_progress_range(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    server.file_delay = 1.0
    try:
        process = wine.start(["--source=" + server.base(), "--install=backup/1.0.0", "--progress-min=40",
                              "--progress-max=100"])
        wid, geometry = wine.wait_window(140, timeout=60, process=process)
        # The bar as it moves, from the first frame on; the steps before the
        # first download are short, so the first sample is near the start.
        fills = bar_samples(wine, wid, geometry, "start")
        print("bar samples:", fills)
        check(fills, "no sample of the bar")
        check(0.39 <= fills[0] <= 0.46, "the bar starts at %.3f, not at 0.4" % fills[0])
        check(all(0.39 <= f <= 1.01 for f in fills), "the bar left 0.4..1.0")
        check(all(b >= a - 0.005 for a, b in zip(fills, fills[1:])), "the bar went back")
        expect_exit(wine, process, 0, timeout=120)
    finally:
        server.close()


def scenario_close_while_preparing(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    server.list_delay = 30
    try:
        process = wine.start(["--source=" + server.base()])
        wid, geometry = wine.wait_window(480, process=process)
        wait_for(wine, geometry, "the loading text", loading_text)
        look(wine, geometry, "loading")
        wine.close_window(wid)
        started = time.time()
        err = expect_exit(wine, process, 0, timeout=20)
        print("ended %.1f s after the close" % (time.time() - started))
        check(err.strip() == "", "stderr: %s" % err)
    finally:
        server.close()


def scenario_source_unreadable(wine, args):
    process = wine.start(["--source=" + folder(args, "no-such-source")])
    wid, geometry = wine.wait_window(480, process=process)
    pixels = wait_for(wine, geometry, "the error view over the loading page", has_error_block, timeout=30)
    look(wine, geometry, "error")
    check(buttons(pixels) == [], "buttons without rows")
    wine.close_window(wid)
    expect_exit(wine, process, 0, timeout=20)


def scenario_nothing_to_offer(wine, args):
    # No package listed, and every listed package left out: the error view
    # over the loading page instead of the loading page for ever.
    for name, left_out in (("none", None), ("refused", "backup")):
        process = wine.start(["--source=" + folder(args, name)])
        wid, geometry = wine.wait_window(480, process=process)
        pixels = wait_for(wine, geometry, "the error view over the loading page", has_error_block, timeout=30)
        look(wine, geometry, "nothing-to-offer-" + name)
        check(buttons(pixels) == [], "buttons without rows")
        wine.close_window(wid)
        expect_exit(wine, process, 0, timeout=20)
        if left_out:
            out = pathlib.Path(process.out_path).read_text(errors="replace")
            check("Leaving out a listed package: %s: " % left_out in out, "no trace of the left-out package: " + out)


def scenario_shield_follows_selection(wine, args):
    # Not elevated, so that an installation for all users needs the shield.
    process, wid, geometry = selection(wine, folder(args, "deps"), limited=True)
    before = look(wine, geometry, "with-runtime")
    on = switches(before)
    check(len(on) == 2, "expected two selected cards, found switches at %s" % on)
    wine.click(wid, on[0])  # backup-tools (ids sort it first), which needs the .NET runtime
    background = before[2][2]
    cards_area = (16, 40, 761, BUTTON_STRIP[0])
    wait_for(wine, geometry, "the dependency row going",
             lambda p: ink(before, cards_area, background) > ink(p, cards_area, background) + 300, timeout=20)
    after = look(wine, geometry, "without-runtime")
    install_before, install_after = buttons(before)[-2], buttons(after)[-2]
    check(install_before[:2] != install_after[:2] or
          ink(before, (install_before[0], BUTTON_STRIP[0], install_before[1], BUTTON_STRIP[1]), background) !=
          ink(after, (install_before[0], BUTTON_STRIP[0], install_before[1], BUTTON_STRIP[1]), background),
          "the Install button kept its shield")
    check(buttons(before)[-1][:2] == buttons(after)[-1][:2], "Cancel moved")
    press(wine, wid, geometry, 0)
    expect_exit(wine, process, 0)


def scenario_second_setup_gets_insufficient_privileges(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    try:
        server.file_delay = 3.0
        process, wid, _, _ = install(wine, server.base())
        # The elevated child runs: the dialog holds the elevation guard.
        second = wine.start(["--source=" + server.base(), "--install=backup/1.0.0"], limited=True, name="second")
        err = expect_exit(wine, second, 1, timeout=60)
        check("Insufficient privileges" in err, "second setup: %s" % err)
        server.file_delay = 0
        geometry, _ = finish_page(wine)
        press(wine, wid, geometry, 0, "finish")
        expect_exit(wine, process, 0)
    finally:
        server.close()


def scenario_bad_input_still_opens(wine, args):
    process = wine.start(["--source=" + folder(args, "odd")])
    wid, geometry = wine.wait_window(480, process=process)
    pixels = wait_for(wine, geometry, "cards or the error view", lambda p: two_buttons(p) or has_error_block(p),
                      timeout=30)
    look(wine, geometry, "odd")
    if two_buttons(pixels):
        print("shows the cards it can read")
        press(wine, wid, geometry, 0)
    else:
        print("shows the error view")
        wine.close_window(wid)
    expect_exit(wine, process, 0)
    check(wine.installed() == set(), "installed %s" % wine.installed())


def scenario_stalled_server_stays_responsive(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    server.stall = True
    try:
        process = wine.start(["--source=" + server.base()])
        wid, geometry = wine.wait_window(480, process=process)
        first = look(wine, geometry, "stalled-1")
        # The indeterminate bar moves: the UI thread is not held.
        bar = lambda p: [r[16:761] for r in p[30:60]]
        wait_for(wine, geometry, "the loading bar moving", lambda p: bar(p) != bar(first), timeout=10)
        look(wine, geometry, "stalled-2")
        wine.close_window(wid)
        expect_exit(wine, process, 0, timeout=20)
    finally:
        server.close()


def scenario_killed_child_shows_error(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    try:
        server.file_delay = 3.0
        process, wid, _, _ = install(wine, server.base())
        child = child_worker_pid(wine)
        check(child is not None, "no worker child found")
        check(own_processes.signal_own(child, str(wine.prefix), wine.mark), "the worker child went before the kill")
        server.file_delay = 0
        _, geometry = wine.wait_window(480, timeout=120)
        # A finish page without the error block would stay: give up then.
        wait_for(wine, geometry, "the error block of the killed child", has_error_block, timeout=30)
        look(wine, geometry, "finish")
        press(wine, wid, geometry, 0)
        expect_exit(wine, process, 0)
    finally:
        server.close()


def scenario_ends_only_its_own_processes(wine, args):
    """What a scenario leaves running is ended, and nothing else: a silent
    install that another run started from the same setup.exe, in the same
    prefix, completes (Wine reports a killed worker's end as exit code 0,
    so its parent would end with 0 and a half-written package)."""
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    server.gate = threading.Event()
    other_mark = wine.mark + "-other"
    other = None
    try:
        env = dict(os.environ, **{own_processes.MARK: other_mark})
        other = subprocess.Popen([wine.run_script, str(wine.setup), "--silent", "--source=" + server.base()], env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                 start_new_session=True)
        end = time.time() + 60
        while not any(is_download(r) for r in server.requests):
            check(other.poll() is None, "the other run ended (exit %s) before its download" % other.returncode)
            check(time.time() < end, "the other run's worker asked for no file within 60 s")
            time.sleep(0.1)
        own = wine.start(["--source=" + folder(args, "no-such-source")])
        wine.wait_window(480, process=own)
        wine.end_leftovers()
        check(own.poll() is not None, "the scenario's own setup still runs")
        check(not wine.own_setups(), "left running: %s" % wine.own_setups())
        server.gate.set()
        rc = wine.wait_exit(other, 180)
        check(rc == 0, "the other run ended with %s" % rc)
        check(wine.installed() == {("all", "NorvaneDialogTestbackup"), ("user", "NorvaneDialogTestbackupui")},
              "the other run installed: %s" % wine.installed())
        agent = wine.program_files() / "Dialog Test Backup Agent" / "bin" / "agent.exe"
        check(agent.read_bytes() == pathlib.Path(args.agent).read_bytes(), "agent.exe is not whole")
    finally:
        server.gate.set()
        # The other run is this scenario's too: ended the same way if it stays.
        if other is not None and other.poll() is None:
            other.kill()
            other.wait()
        for pid in own_processes.own(str(wine.prefix), other_mark, wine.setup_forms()):
            own_processes.signal_own(pid, str(wine.prefix), other_mark)
        server.close()


def scenario_scope_follows_what_a_package_allows(wine, args):
    """The file name selects every package but the one for this user only,
    whose card is the first; switched on, it must go to the per-user child."""
    setup = wine.out / "setup backup-both backup-both-user backup-system.exe"
    shutil.copyfile(wine.setup, setup)
    process = wine.start(["--source=" + folder(args, "scopes")], setup=setup)
    wid, geometry = wine.wait_window(480, process=process)
    before = wait_for(wine, geometry, "the cards", lambda p: two_buttons(p) and len(switches(p)) >= 2)
    look(wine, geometry, "cards")
    on = switches(before)
    # Cards of one shape follow each other at the same pitch.
    first = (on[0][0], on[0][1] - (on[1][1] - on[0][1]))
    wine.click(wid, first)
    after = wait_for(wine, geometry, "the first card switched on", lambda p: len(switches(p)) > len(on), timeout=20)
    look(wine, geometry, "switched-on")
    check(switches(after)[0][1] == first[1], "switched on: %s, before: %s" % (switches(after), on))
    press(wine, wid, geometry, 1)
    # The hidden page can stay on the display while the setup waits for its
    # children: the finish page is the one after a progress window.
    wine.wait_window(140, timeout=60, process=process)
    # No configuration application among these packages: Exit alone.
    geometry, pixels = finish_page(wine, lambda p: len(buttons(p)) == 1)
    look(wine, geometry, "finish")
    check(not has_error_block(pixels), "the installation failed")
    press(wine, wid, geometry, 0)
    expect_exit(wine, process, 0)
    expected = {("user", "NorvaneDialogTestbackupalone"), ("all", "NorvaneDialogTestbackupboth"),
                ("user", "NorvaneDialogTestbackupbothuser"), ("all", "NorvaneDialogTestbackupsystem")}
    check(wine.installed() == expected, "installed: %s" % sorted(wine.installed()))
    for base, title in ((wine.user_programs(), "Alone"), (wine.program_files(), "Both"),
                        (wine.user_programs(), "Both User"), (wine.program_files(), "System")):
        check((base / ("Dialog Test " + title) / "readme.txt").is_file(), "%s not under %s" % (title, base))


def scenario_double_click_on_install(wine, args):
    """The second click of a double-click on Install comes while the window
    hides; the finish page puts Configure where Install was."""
    log = wine.out / "double-click.log"
    if log.exists():
        log.unlink()
    process, wid, geometry = selection(wine, folder(args, "two"), env={"NORVANE_STANDIN_LOG": wine.win_path(log)})
    found = buttons(look(wine, geometry, "cards"))
    check(len(found) >= 2, "no Install button")
    subprocess.run(["xdotool", "mousemove", "--sync", "--window", wid] + [str(v) for v in found[-2][2]], check=True)
    subprocess.run(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"], check=True)
    wine.wait_window(140, timeout=60, process=process)
    geometry, _ = finish_page(wine)
    look(wine, geometry, "finish")
    check(process.poll() is None, "the setup ended by itself (exit %s)" % process.returncode)
    check(wine.outside_input("visible", 480) == 0, "the finish page went by itself")
    lines = log.read_text(errors="replace").splitlines() if log.exists() else []
    check(not any(line.split("|")[0].endswith("console.exe") for line in lines),
          "the configuration application started: %s" % lines)
    press(wine, wid, geometry, 0)  # Exit
    expect_exit(wine, process, 0)


def refuse_closes(wine, process, wid):
    """Every way of closing the progress window while its plan runs: WM_CLOSE
    posted, Alt+F4 typed, and SC_CLOSE sent last (it returns once handled)."""
    check(wine.outside_input("close", 140) == 0, "no progress window for WM_CLOSE")
    wine.close_window(wid)
    check(wine.outside_input("sysclose", 140) == 0, "no progress window for SC_CLOSE")
    check(process.poll() is None, "the worker ended on a close request (exit %s)" % process.returncode)
    check(wine.outside_input("visible", 140) == 0, "the progress window went on a close request")


def close_after_failure(wine, arguments, env, setup=None):
    """A failed step: the error shows, and then a close ends the worker with
    exit code 1 and "err" in its result file."""
    result, result_win = wine.result_file(4242)
    env = dict(env, NR_IPC_PIPE=result_win)
    process = wine.start(arguments, env=env, name="failing", setup=setup)
    wid, geometry = wine.wait_window(140, process=process)
    wait_for(wine, geometry, "the failed step's error", has_error_block)
    look(wine, geometry, "failed")
    check(wine.outside_input("close", 140) == 0, "no progress window to close after the failure")
    err = expect_exit(wine, process, 1)
    check("Error: " in err, "stderr: %s" % err)
    check(any(line.startswith("err=") for line in result.read_text().splitlines()),
          "no err in the result file: %r" % result.read_text())
    result.unlink()


def scenario_close_refused_while_installing(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    server.file_delay = 3.0
    agent = wine.program_files() / "Dialog Test Backup Agent" / "bin" / "agent.exe"
    try:
        process = wine.start(["--source=" + server.base(), "--install=backup/1.0.0"])
        wid, geometry = wine.wait_window(140, process=process)
        wait_for(wine, geometry, "a download", lambda p: any(is_download(r) for r in server.requests), timeout=30)
        refuse_closes(wine, process, wid)
        look(wine, geometry, "after-the-closes")
        expect_exit(wine, process, 0, timeout=120)
    finally:
        server.close()
    check(("all", "NorvaneDialogTestbackup") in wine.installed(), "installed: %s" % wine.installed())
    check(agent.read_bytes() == pathlib.Path(args.agent).read_bytes(), "agent.exe is not whole")
    leftovers = [str(p) for p in wine.program_files().rglob("*.norvane-part")]
    check(not leftovers, "partial files left: %s" % leftovers)
    close_after_failure(wine, ["--source=" + folder(args, "two"), "--install=backup/1.0.0"],
                        {"NORVANE_STANDIN_EXIT": "--install=1"})


def scenario_close_refused_while_removing(wine, args):
    """The removal an Uninstall entry starts, while the component's own
    removal takes its time."""
    silent = wine.start(["--silent", "--source=" + folder(args, "two"), "--install=backup/1.0.0"], name="silent")
    expect_exit(wine, silent, 0, timeout=120)
    key = "HKLM\\%s\\NorvaneDialogTestbackup" % UNINSTALL
    command = subprocess.run([wine.run_script, "reg", "query", key, "/v", "UninstallString", "/reg:64"],
                             capture_output=True, stdin=subprocess.DEVNULL, text=True, errors="replace").stdout
    match = re.search(r'UninstallString\s+REG_SZ\s+"?(.*?\.exe)"?\s+(.*)', command)
    check(match is not None, "no UninstallString: %s" % command)
    program, rest = match.group(1), match.group(2).split()
    setup = wine.drive_c() / pathlib.PureWindowsPath(program).relative_to("C:\\")
    close_after_failure(wine, rest, {"NORVANE_STANDIN_EXIT": "--uninstall=1"}, setup=setup)
    check(wine.reg_query(key), "a failed removal removed the Uninstall entry")
    process = wine.start(rest, env={"NORVANE_STANDIN_WAIT": "--uninstall=6"}, name="removal", setup=setup)
    wid, geometry = wine.wait_window(140, process=process)
    refuse_closes(wine, process, wid)
    look(wine, geometry, "removing")
    expect_exit(wine, process, 0, timeout=60)
    check(not wine.reg_query(key), "the Uninstall entry stayed")
    check(not (wine.program_files() / "Dialog Test Backup Agent" / "bin" / "agent.exe").exists(), "agent.exe stayed")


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


def child_worker_pid(wine):
    """The worker child that this test's setup started (it has a progress range)."""
    workers = wine.own_setups("--progress-min=")
    return workers[0] if workers else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario")
    parser.add_argument("--build", required=True)
    parser.add_argument("--sources", required=True)
    parser.add_argument("--limited", required=True)
    parser.add_argument("--outside", required=True)
    parser.add_argument("--agent", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--package-server", required=True)
    parser.add_argument("--language", choices=sorted(TITLES), default="en")
    args = parser.parse_args()
    wine = Wine(args)
    run = globals().get("scenario_" + args.scenario)
    if run is None:
        print("no scenario", args.scenario)
        return 2
    wine.clean()
    try:
        run(wine, args)
    except Failure as failure:
        wine.screenshot("failure")
        print("FAILED:", failure)
        for pid in wine.own_setups():
            print("still running:", pid, own_processes.command_line(pid))
        return 1
    finally:
        wine.end_leftovers()
        wine.clean()
    print("passed; screenshots in", wine.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
