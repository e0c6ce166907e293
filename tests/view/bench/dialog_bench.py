#!/usr/bin/env python3
"""The interactive setup's start-up figures (a benchmark, not a test): from
starting setup.exe with a folder source of two packages to the first painted
frame and to the cards shown, taken by grabbing the window with xwd as fast
as it goes, then the UI thread's longest stall while the cards are shown and
a card is toggled (ui_stall_probe.exe).

  dialog_bench.py --build B --sources S [--runs N]
"""
import argparse
import os
import pathlib
import statistics
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "runs" / "dialog"))
import dialog_harness as dialog  # noqa: E402


def grab(wid):
    """The window's pixels through xwd (faster than a PNG)."""
    raw = subprocess.run(["xwd", "-id", wid, "-silent"], capture_output=True).stdout
    if len(raw) < 100:
        return None
    header = int.from_bytes(raw[0:4], "big")
    width = int.from_bytes(raw[16:20], "big")
    height = int.from_bytes(raw[20:24], "big")
    bytes_per_line = int.from_bytes(raw[48:52], "big")
    colours = int.from_bytes(raw[76:80], "big")
    data = raw[header + colours * 12:]
    rows = []
    for y in range(height):
        line = data[y * bytes_per_line:(y + 1) * bytes_per_line]
        rows.append([(line[x * 4 + 2], line[x * 4 + 1], line[x * 4]) for x in range(width)])
    return rows


def wine_environment(build):
    """What wine-run.sh sets, so that setup.exe starts without the script."""
    env = dict(os.environ)
    env.update({"WINEPREFIX": str(build / "wineprefix"), "WINEDEBUG": "-all",
                "WINEDLLOVERRIDES": "winemenubuilder.exe=d;winedbg.exe=d;mscoree=;mshtml=",
                "XDG_DATA_HOME": str(build / "xdg" / "data"), "XDG_CONFIG_HOME": str(build / "xdg" / "config"),
                "XDG_CACHE_HOME": str(build / "xdg" / "cache")})
    return env


def wine_start_cost(build):
    """Wine's own cost of starting and ending a console program."""
    started = time.monotonic()
    subprocess.run(["/usr/lib/wine/wine64", "cmd", "/c", "exit"], env=wine_environment(build),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return time.monotonic() - started


def one_run(wine, source):
    started = time.monotonic()
    process = subprocess.Popen(["/usr/lib/wine/wine64", str(wine.setup), "--source=" + source],
                               env=wine_environment(wine.build), stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wid = None
    first = cards = None
    while cards is None and time.monotonic() - started < 30:
        if wid is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % dialog.TITLE],
                                   capture_output=True, text=True).stdout.split()
            wid = found[0] if found else None
            continue
        pixels = grab(wid)
        if pixels is None or len(pixels) != 480:
            continue
        stamp = time.monotonic() - started
        background = pixels[2][2]
        painted = dialog.ink(pixels, (0, 0, 777, 480), background) > 200
        if painted and first is None:
            first = stamp
        if dialog.two_buttons(pixels):
            cards = stamp
    return process, wid, first, cards


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--sources", required=True)
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    wine = dialog.Wine(argparse.Namespace(build=args.build, limited="", agent="", scenario="bench",
                                               out=str(pathlib.Path(args.build) / "tests" / "view" / "bench")))
    source = dialog.folder(args, "two")
    probe = pathlib.Path(args.build) / "tests" / "view" / "ui_stall_probe.exe"
    firsts, all_cards = [], []
    for run in range(args.runs):
        process, wid, first, cards = one_run(wine, source)
        firsts.append(first)
        all_cards.append(cards)
        if run == args.runs - 1 and cards is not None:
            idle = subprocess.run([wine.run_script, str(probe), dialog.TITLE, "2"], capture_output=True,
                                  text=True).stdout.strip()
            print("UI thread with the cards shown, idle:", idle)
            # The stall probe while the cards are shown, and a card toggled twice.
            probe_run = subprocess.Popen([wine.run_script, str(probe), dialog.TITLE, "4"],
                                         stdout=subprocess.PIPE, text=True)
            time.sleep(1.0)
            pixels = grab(wid)
            on = dialog.switches(pixels) if pixels else []
            for _ in range(2):
                if on:
                    wine.click(wid, on[0])
                time.sleep(0.8)
            print("UI thread while a card is toggled twice:", probe_run.communicate()[0].strip())
        if wid is not None:
            wine.close_window(wid)
        process.wait(30)
    costs = sorted(wine_start_cost(wine.build) for _ in range(3))
    print("Wine alone (cmd /c exit): %.0f ms" % (costs[1] * 1000))
    print("first painted frame: %s ms" % ", ".join("%.0f" % (f * 1000) if f else "-" for f in firsts))
    print("cards shown:         %s ms" % ", ".join("%.0f" % (c * 1000) if c else "-" for c in all_cards))
    good = [c for c in all_cards if c]
    if good:
        print("median: first frame %.0f ms, cards %.0f ms" % (statistics.median([f for f in firsts if f]) * 1000,
                                                             statistics.median(good) * 1000))
    return 0


if __name__ == "__main__":
    sys.exit(main())
