"""The progress window refuses every close while its plan runs, and ends
with the error once a step failed."""
import pathlib
import re
import subprocess

from dialog_harness import (Server, UNINSTALL, check, expect_exit, folder, has_error_block, is_download, look,
                            scenario, wait_for)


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


@scenario()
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


@scenario("fr")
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
