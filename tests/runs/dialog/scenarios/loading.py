"""The selection page while its source loads, stalls, fails or offers nothing."""
import pathlib
import time

from dialog_harness import (Server, buttons, check, expect_exit, folder, has_error_block, is_download, loading_text,
                            look, press, scenario, two_buttons, wait_for)


@scenario()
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


@scenario()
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


@scenario()
def scenario_source_unreadable(wine, args):
    process = wine.start(["--source=" + folder(args, "no-such-source")])
    wid, geometry = wine.wait_window(480, process=process)
    pixels = wait_for(wine, geometry, "the error view over the loading page", has_error_block, timeout=30)
    look(wine, geometry, "error")
    check(buttons(pixels) == [], "buttons without rows")
    wine.close_window(wid)
    expect_exit(wine, process, 0, timeout=20)


@scenario()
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


@scenario()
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


@scenario()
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
