"""Elevation: the shield, the elevation guard, and what a scenario may end."""
import os
import pathlib
import subprocess
import threading
import time

from dialog_harness import (BUTTON_STRIP, Server, buttons, check, expect_exit, finish_page, folder, ink, install,
                            is_download, look, press, scenario, selection, switches, wait_for)
from dialog_harness import own_processes


@scenario()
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


@scenario()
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


@scenario()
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
