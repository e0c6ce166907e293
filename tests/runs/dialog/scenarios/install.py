"""Installing from the selection page: what goes where, the finish page,
the per-package scopes, and a child that fails or is ended."""
import pathlib
import shutil
import subprocess

from dialog_harness import (Server, UNINSTALL, buttons, check, child_worker_pid, expect_exit, finish_page, folder,
                            has_error_block, install, look, press, scenario, selection, switches, two_buttons,
                            wait_for)
from dialog_harness import own_processes


@scenario()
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


@scenario()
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


@scenario()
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


@scenario()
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


@scenario()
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


@scenario()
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
