"""The progress window's bar: each child's share, and a given range."""
import pathlib

from dialog_harness import (Server, bar_samples, check, expect_exit, finish_page, install, press, progress_range_of,
                            scenario)


@scenario()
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


@scenario()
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
