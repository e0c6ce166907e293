#!/usr/bin/env python3
"""The setup's dialogs end to end: setup.exe under wine64 on the build's test
display, driven with xdotool as a user would, watched through screenshots
and what it leaves in the test prefix.

  dialog_test.py <scenario> --build B --sources S --limited L --agent A --out O
                 --package-server P

Screenshots land in O/<scenario>-<step>.png. The scenarios install into the
test prefix and remove what they installed again, before and after.
"""
import argparse
import http.server
import importlib.util
import json
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import threading
import time

TITLE = "Norvane installer"
PUBLISHER = "Norvane Dialog Test"
PACKAGE_KEYS = ["NorvaneDialogTestbackup", "NorvaneDialogTestbackupui", "NorvaneDialogTestbackuptools"]
UNINSTALL = r"Software\Microsoft\Windows\CurrentVersion\Uninstall"

# Places on the selection page (client pixels, 777 x 480), from its layout.
INSTALL = (628, 443)
CANCEL = (722, 443)
FINISH_CONFIGURE = (639, 443)
FINISH_EXIT = (723, 443)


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
        self.agent = args.agent
        self.prefix = self.build / "wineprefix"
        self.display = ":%d" % (50 + int(subprocess.run(["cksum"], input=str(self.build).encode(),
                                                         capture_output=True).stdout.split()[0]) % 400)
        os.environ["DISPLAY"] = self.display
        self.out = pathlib.Path(args.out)
        self.out.mkdir(parents=True, exist_ok=True)
        self.scenario = args.scenario
        self.shots = 0
        # Starts the display, the prefix and the detached server once.
        subprocess.run([self.run_script, "cmd", "/c", "exit"], stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)

    def win_path(self, path):
        return "Z:" + str(path).replace("/", "\\")

    def start(self, arguments, env=None, limited=False, name="setup"):
        """setup.exe with the argument list; output into files."""
        command = [self.run_script]
        if limited:
            command.append(self.limited)
        command += [str(self.setup)] + arguments
        stdout = open(self.out / ("%s-%s.out" % (self.scenario, name)), "wb")
        stderr = open(self.out / ("%s-%s.err" % (self.scenario, name)), "wb")
        full_env = dict(os.environ)
        full_env.update(env or {})
        process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr, env=full_env,
                                   start_new_session=True)
        process.out_path = stdout.name
        process.err_path = stderr.name
        return process

    def wait_exit(self, process, timeout=60):
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("setup.exe did not end within %d s" % timeout)

    def windows(self):
        """Our windows on the display: id -> (x, y, width, height)."""
        found = subprocess.run(["xdotool", "search", "--name", "^%s$" % TITLE], capture_output=True, text=True)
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

    def wait_window(self, height, timeout=60, process=None):
        """The first viewable window of the title with that client height."""
        end = time.time() + timeout
        while time.time() < end:
            for wid, geometry in self.windows().items():
                if geometry[3] == height and geometry[0] >= 0:
                    return wid, geometry
            if process is not None and process.poll() is not None:
                raise Failure("setup.exe ended (exit %s) before its window showed" % process.returncode)
            time.sleep(0.1)
        raise Failure("no %s window of height %d within %d s" % (TITLE, height, timeout))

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
        subprocess.run(["xdotool", "mousemove", "--window", wid, str(point[0]), str(point[1])], check=True)
        time.sleep(0.1)
        subprocess.run(["xdotool", "click", "1"], check=True)

    def close_window(self, wid):
        """The title bar's close: Alt+F4 reaches Wine as SC_CLOSE."""
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], capture_output=True)
        subprocess.run(["xdotool", "key", "--window", wid, "alt+F4"], check=True)

    def reg_query(self, key):
        result = subprocess.run([self.run_script, "reg", "query", key, "/reg:64"], capture_output=True,
                                stdin=subprocess.DEVNULL)
        return result.returncode == 0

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
        self.requests = []

        class Handler(module.Handler):
            def do_GET(self):
                outer.requests.append(self.path)
                is_file = "/v" in self.path and not self.path.endswith("manifest.json")
                if outer.stall and not is_file:
                    # Headers and half an answer, then nothing more.
                    self.send_response(200)
                    self.send_header("Content-Length", "4096")
                    self.end_headers()
                    self.wfile.write(b"backup\nback")
                    self.wfile.flush()
                    time.sleep(120)
                    return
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
    track = row[-1]
    filled = sum(1 for p in row if differs(p, track, 30))
    return filled / len(row)


# --- Scenarios --------------------------------------------------------------

def wait_cards(wine, wid, geometry, timeout=60):
    """Polls until the selection page shows its buttons (the cards arrived)."""
    end = time.time() + timeout
    while time.time() < end:
        shot = wine.screenshot("poll", geometry)
        pixels = wine.pixels(shot)
        os.remove(shot)
        wine.shots -= 1
        background = pixels[2][2]
        if ink(pixels, (CANCEL[0] - 25, CANCEL[1] - 6, CANCEL[0] + 25, CANCEL[1] + 6), background) > 40:
            return
        time.sleep(0.2)
    raise Failure("the cards did not show within %d s" % timeout)


def selection(wine, source, env=None, limited=False):
    process = wine.start(["--source=" + source], env=env, limited=limited)
    wid, geometry = wine.wait_window(480, process=process)
    return process, wid, geometry


def expect_exit(wine, process, code, timeout=60):
    rc = wine.wait_exit(process, timeout)
    err = pathlib.Path(process.err_path).read_text(errors="replace")
    check(rc == code, "setup.exe ended with %s, expected %s; stderr: %s" % (rc, code, err))
    return err


def scenario_folder_install_and_configure(wine, args):
    log = wine.out / "configure.log"
    if log.exists():
        log.unlink()
    process, wid, geometry = selection(wine, wine.win_path(pathlib.Path(args.sources) / "two"),
                                       env={"NORVANE_STANDIN_LOG": wine.win_path(log)})
    wait_cards(wine, wid, geometry)
    wine.screenshot("cards", geometry)
    wine.click(wid, INSTALL)
    # The elevated child (the all-users agent), then the per-user child.
    child, child_geometry = wine.wait_window(140, timeout=60)
    wine.screenshot("progress", child_geometry)
    _, finish = wine.wait_window(480, timeout=120)
    shot = wine.screenshot("finish", finish)
    check(wine.installed() == {("all", "NorvaneDialogTestbackup"), ("user", "NorvaneDialogTestbackupui")},
          "installed: %s" % wine.installed())
    check((wine.program_files() / "Dialog Test Backup Agent" / "bin" / "agent.exe").is_file(), "agent not installed")
    check((wine.user_programs() / "Dialog Test Backup Console" / "console.exe").is_file(), "console not installed")
    pixels = wine.pixels(shot)
    background = pixels[2][2]
    check(ink(pixels, (FINISH_CONFIGURE[0] - 25, 437, FINISH_CONFIGURE[0] + 25, 449), background) > 40,
          "no Configure button on the finish page")
    wine.click(wid, FINISH_CONFIGURE)
    expect_exit(wine, process, 0)
    lines = log.read_text(errors="replace").splitlines() if log.exists() else []
    configured = [line for line in lines if line.split("|")[0].endswith("console.exe")]
    check(len(configured) == 1, "the configuration application ran %d times: %s" % (len(configured), lines))
    check(configured[0].split("|", 1)[1] == "", "it got arguments: %s" % configured[0])


def scenario_http_loading_then_cancel(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    server.list_delay = 1.5
    try:
        process, wid, geometry = selection(wine, server.base())
        time.sleep(0.5)
        shot = wine.screenshot("loading", geometry)
        pixels = wine.pixels(shot)
        background = pixels[2][2]
        check(ink(pixels, (16, 16, 300, 34), background) > 50, "no loading text")
        check(ink(pixels, (CANCEL[0] - 25, CANCEL[1] - 6, CANCEL[0] + 25, CANCEL[1] + 6), background) == 0,
              "buttons shown while loading")
        wait_cards(wine, wid, geometry)
        wine.screenshot("cards", geometry)
        wine.click(wid, CANCEL)
        expect_exit(wine, process, 0)
        check(wine.installed() == set(), "Cancel installed %s" % wine.installed())
        check(not any("/v" in r and not r.endswith("manifest.json") for r in server.requests),
              "files were downloaded: %s" % server.requests)
    finally:
        server.close()


def scenario_http_install_progress(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    try:
        process, wid, geometry = selection(wine, server.base())
        wait_cards(wine, wid, geometry)
        server.file_delay = 1.0
        wine.click(wid, INSTALL)
        fills = {}
        for share, (low, high) in (("elevated", (0.0, 0.5)), ("per-user", (0.5, 1.0))):
            child, child_geometry = wine.wait_window(140, timeout=60)
            time.sleep(1.5)
            shot = wine.screenshot("progress-" + share, child_geometry)
            fill = bar_fill(wine.pixels(shot))
            fills[share] = fill
            check(low - 0.02 <= fill <= high + 0.02, "%s bar at %.2f outside %.1f..%.1f" % (share, fill, low, high))
            wine.wait_no_window(140, timeout=120)
        _, finish = wine.wait_window(480, timeout=120)
        wine.screenshot("finish", finish)
        print("bar fills:", fills)
        wine.click(wid, FINISH_EXIT)
        expect_exit(wine, process, 0)
        check(len(wine.installed()) == 2, "installed: %s" % wine.installed())
    finally:
        server.close()


def scenario_registration_fails(wine, args):
    process, wid, geometry = selection(wine, wine.win_path(pathlib.Path(args.sources) / "two"),
                                       env={"NORVANE_STANDIN_EXIT": "--install=1"})
    wait_cards(wine, wid, geometry)
    wine.click(wid, INSTALL)
    # The elevated child's registration fails: its error shows in its window,
    # which the user closes.
    child, child_geometry = wine.wait_window(140, timeout=60)
    end = time.time() + 60
    while time.time() < end:
        shot = wine.screenshot("child", child_geometry)
        pixels = wine.pixels(shot)
        if ink(pixels, (8, 8, 300, 50), pixels[139][776]) > 300 and pixels[20][20] != pixels[139][776]:
            break
        time.sleep(0.5)
    wine.screenshot("child-error", child_geometry)
    wine.close_window(child)
    _, finish = wine.wait_window(480, timeout=60)
    time.sleep(0.5)
    shot = wine.screenshot("finish-error", finish)
    pixels = wine.pixels(shot)
    check(ink(pixels, (8, 8, 400, 60), pixels[470][400]) > 400, "no error block over the finish page")
    wine.click(wid, FINISH_EXIT)
    expect_exit(wine, process, 0)
    check(("user", "NorvaneDialogTestbackupui") not in wine.installed(), "the per-user child ran after a failure")


def scenario_progress_range(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    server.file_delay = 2.0
    try:
        process = wine.start(["--source=" + server.base(), "--install=backup/1.0.0", "--progress-min=40",
                              "--progress-max=100"])
        child, geometry = wine.wait_window(140, timeout=60, process=process)
        time.sleep(1.0)
        shot = wine.screenshot("start", geometry)
        fill = bar_fill(wine.pixels(shot))
        print("bar at start: %.3f" % fill)
        check(abs(fill - 0.4) < 0.02, "the bar starts at %.3f, not 0.4" % fill)
        expect_exit(wine, process, 0, timeout=120)
    finally:
        server.close()


def scenario_close_while_preparing(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    server.list_delay = 30
    try:
        process, wid, geometry = selection(wine, server.base())
        time.sleep(1.0)
        wine.screenshot("loading", geometry)
        wine.close_window(wid)
        started = time.time()
        err = expect_exit(wine, process, 0, timeout=20)
        print("ended %.1f s after the close" % (time.time() - started))
        check(err.strip() == "", "stderr: %s" % err)
    finally:
        server.close()


def scenario_source_unreadable(wine, args):
    missing = wine.win_path(pathlib.Path(args.sources) / "no-such-source")
    process, wid, geometry = selection(wine, missing)
    end = time.time() + 30
    while True:
        shot = wine.screenshot("error", geometry)
        pixels = wine.pixels(shot)
        if ink(pixels, (8, 8, 400, 60), pixels[470][400]) > 400:
            break
        check(time.time() < end, "no error view over the loading page")
        time.sleep(0.3)
    wine.close_window(wid)
    expect_exit(wine, process, 0, timeout=20)


def scenario_shield_follows_selection(wine, args):
    # Not elevated, so that Install needs the shield.
    process, wid, geometry = selection(wine, wine.win_path(pathlib.Path(args.sources) / "deps"), limited=True)
    wait_cards(wine, wid, geometry)
    with_runtime = wine.screenshot("with-runtime", geometry)
    # backup-tools is the second card; its header toggles it.
    wine.click(wid, (args_card_header_x, second_card_header_y(wine, with_runtime)))
    time.sleep(0.8)
    without = wine.screenshot("without-runtime", geometry)
    a, b = wine.pixels(with_runtime), wine.pixels(without)
    background = a[2][2]
    check(ink(a, (16, 300, 400, 420), background) > ink(b, (16, 300, 400, 420), background) + 200,
          "the dependency row did not go")
    check(ink(a, (560, 430, 610, 456), background) != ink(b, (560, 430, 610, 456), background),
          "the Install button did not change")
    wine.click(wid, CANCEL)
    expect_exit(wine, process, 0)


args_card_header_x = 200


def second_card_header_y(wine, shot):
    """The second card's top: the second run of card background below the heading."""
    pixels = wine.pixels(shot)
    background = pixels[2][2]
    tops = []
    inside = False
    for y in range(40, 440):
        busy = ink(pixels, (16, y, 761, y + 1), background) > 300
        if busy and not inside:
            tops.append(y)
        inside = busy
    check(len(tops) >= 2, "cannot find two cards (%s)" % tops)
    return tops[1] + 20


def scenario_second_setup_gets_insufficient_privileges(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    try:
        process, wid, geometry = selection(wine, server.base())
        wait_cards(wine, wid, geometry)
        server.file_delay = 3.0
        wine.click(wid, INSTALL)
        wine.wait_window(140, timeout=60)
        # The elevated child runs: the dialog holds the elevation guard.
        second = wine.start(["--source=" + server.base(), "--install=backup/1.0.0"], limited=True, name="second")
        err = expect_exit(wine, second, 1, timeout=60)
        check("Insufficient privileges" in err, "second setup: %s" % err)
        server.file_delay = 0
        _, finish = wine.wait_window(480, timeout=180)
        wine.screenshot("finish", finish)
        wine.click(wid, FINISH_EXIT)
        expect_exit(wine, process, 0)
    finally:
        server.close()


def scenario_bad_input_still_opens(wine, args):
    process, wid, geometry = selection(wine, wine.win_path(pathlib.Path(args.sources) / "odd"))
    end = time.time() + 30
    while True:
        shot = wine.screenshot("odd", geometry)
        pixels = wine.pixels(shot)
        background = pixels[2][2]
        cards = ink(pixels, (CANCEL[0] - 25, CANCEL[1] - 6, CANCEL[0] + 25, CANCEL[1] + 6), background) > 40
        error = ink(pixels, (8, 8, 400, 60), pixels[470][400]) > 400
        if cards or error:
            break
        check(time.time() < end, "neither cards nor the error view")
        time.sleep(0.3)
    print("shows", "cards" if cards else "the error view")
    if cards:
        wine.click(wid, CANCEL)
    else:
        wine.close_window(wid)
    expect_exit(wine, process, 0)
    check(wine.installed() == set(), "installed %s" % wine.installed())


def scenario_stalled_server_stays_responsive(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    server.stall = True
    try:
        process, wid, geometry = selection(wine, server.base())
        first = wine.pixels(wine.screenshot("stalled-1", geometry))
        time.sleep(1.0)
        second = wine.pixels(wine.screenshot("stalled-2", geometry))
        # The indeterminate bar moves: the UI thread is not held.
        bar_a = [first[y][16:761] for y in range(30, 50)]
        bar_b = [second[y][16:761] for y in range(30, 50)]
        check(bar_a != bar_b, "the loading bar does not move")
        wine.close_window(wid)
        expect_exit(wine, process, 0, timeout=20)
    finally:
        server.close()


def scenario_killed_child_shows_error(wine, args):
    server = Server(args.package_server, pathlib.Path(args.sources) / "two")
    try:
        process, wid, geometry = selection(wine, server.base())
        wait_cards(wine, wid, geometry)
        server.file_delay = 3.0
        wine.click(wid, INSTALL)
        wine.wait_window(140, timeout=60)
        child = child_worker_pid(wine)
        check(child is not None, "no worker child found")
        os.kill(child, signal.SIGKILL)
        server.file_delay = 0
        _, finish = wine.wait_window(480, timeout=120)
        time.sleep(0.5)
        shot = wine.screenshot("finish", finish)
        pixels = wine.pixels(shot)
        check(ink(pixels, (8, 8, 400, 60), pixels[470][400]) > 400, "a killed child ended as finished")
        wine.click(wid, FINISH_EXIT)
        expect_exit(wine, process, 0)
    finally:
        server.close()


def child_worker_pid(wine):
    """The Linux process of the worker child this test's setup started."""
    setup = str(wine.setup).replace("/", "\\")
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            command = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
        except OSError:
            continue
        if "--progress-min=" in command and setup.split("\\")[-1] in command and str(wine.build).split("/")[-1] in command:
            return int(entry.name)
    return None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario")
    parser.add_argument("--build", required=True)
    parser.add_argument("--sources", required=True)
    parser.add_argument("--limited", required=True)
    parser.add_argument("--agent", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--package-server", required=True)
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
        return 1
    finally:
        wine.clean()
    print("passed; screenshots in", wine.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
