#!/usr/bin/env python3
"""The Linux processes that one test started under Wine, and nothing else on
the machine. The test puts a mark of its own into the environment of what it
starts (MARK=<a text no other run uses>); Wine hands the environment on to
every Windows child, whose Linux parent is then init. A process is the
test's own when it carries that mark and the test's Wine prefix. A signal
goes through a pidfd, and the process is checked again once the pidfd holds
it, so a process id taken over in between is never signalled.

  own_processes.py signal --prefix P --mark M --holds A [--holds B] --report FILE

signals (SIGKILL) the test's own processes whose command line holds A
followed by B (given in pieces so that this command's own line never holds
the whole), after writing their ids, one a line, to FILE.
"""
import argparse
import os
import signal
import sys

MARK = "NORVANE_TEST_RUN"


def environment(pid):
    """The process's environment as it started, or None once it is gone."""
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            entries = f.read().split(b"\0")
    except OSError:
        return None
    found = {}
    for entry in entries:
        name, _, value = entry.partition(b"=")
        found[name.decode(errors="replace")] = value.decode(errors="replace")
    return found


def command_line(pid):
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            return f.read().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return ""


def carries(pid, prefix, mark):
    env = environment(pid)
    return env is not None and env.get(MARK) == mark and \
        os.path.realpath(env.get("WINEPREFIX", "")) == os.path.realpath(prefix)


def own(prefix, mark, holds=()):
    """The ids of the test's own processes whose command line holds one of
    the texts (any case), or all of them when none is given."""
    texts = [text.lower() for text in holds]
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        pid = int(entry)
        if not carries(pid, prefix, mark):
            continue
        if texts and not any(text in command_line(pid).lower() for text in texts):
            continue
        found.append(pid)
    return found


def signal_own(pid, prefix, mark, number=signal.SIGKILL):
    """Signals the process when it is still the test's own; whether it was."""
    try:
        handle = os.pidfd_open(pid)
    except OSError:
        return False
    try:
        if not carries(pid, prefix, mark):
            return False
        signal.pidfd_send_signal(handle, number)
        return True
    except OSError:
        return False
    finally:
        os.close(handle)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("command", choices=("signal",))
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--mark", required=True)
    parser.add_argument("--holds", action="append", default=[])
    parser.add_argument("--report", required=True)
    args = parser.parse_args()
    found = own(args.prefix, args.mark, ["".join(args.holds)])
    # Written before the signal: whoever sees the process end can read it.
    with open(args.report + ".tmp", "w") as f:
        f.write("".join("%d\n" % pid for pid in found))
    os.replace(args.report + ".tmp", args.report)
    for pid in found:
        signal_own(pid, args.prefix, args.mark)
    return 0


if __name__ == "__main__":
    sys.exit(main())
