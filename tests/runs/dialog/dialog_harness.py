#!/usr/bin/env python3
"""What the dialog scenarios drive the setup with: setup.exe under wine64 on
the build's test display (Wine), the fixture package server with delays and
stalls (Server), the readers of the window's pictures, and the steps the
scenarios share. A scenario is a function scenario_<name>(wine, args) marked
@scenario; dialog_test.py runs them.
"""
import http.server
import importlib.util
import os
import pathlib
import re
import secrets
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "common"))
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
        made by one of this scenario's processes that still runs and is none
        of other_than. A window that names no process (one that went between
        the listing and the read, as a child's window does when the child
        ends) or whose process has ended is not the one to wait for."""
        end = time.time() + timeout
        while time.time() < end:
            for wid, geometry in self.windows().items():
                if geometry[3] != height or geometry[0] < 0:
                    continue
                pid = self.window_pid(wid)
                if pid is not None and pid not in other_than and \
                        own_processes.carries(pid, str(self.prefix), self.mark):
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


# --- The steps the scenarios share --------------------------------------------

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


def child_worker_pid(wine):
    """The worker child that this test's setup started (it has a progress range)."""
    workers = wine.own_setups("--progress-min=")
    return workers[0] if workers else None


SCENARIOS = {}


def scenario(*languages):
    """Marks a scenario_<name> function as a run in English and in each of
    the other languages named."""
    def register(function):
        SCENARIOS[function.__name__[len("scenario_"):]] = (function, ("en",) + languages)
        return function
    return register


def runs():
    """What ctest runs, one a line: <scenario>, or <scenario>/<language> for
    a run in another language than English."""
    return [name + ("" if language == "en" else "/" + language)
            for name, (_, languages) in SCENARIOS.items() for language in languages]
