#!/usr/bin/env python3
"""The account check through the setup's window: setup.exe under wine64 on
the build's test display, typed into with xdotool as a user would, against
the key-server stand-in that the test build's setup.exe is made for.

  credentials_test.py <scenario> --build B --agent A --out O --limited L
                      --outside X --key-server STATE --trusted-root T
  credentials_test.py --list

Screenshots land in O/credentials-<scenario>-<step>.png. The stand-in's
"product" listener logs every request (STATE/product.log); its answers
follow the account: "status-CODE" answers CODE, "hang" never answers, any
other account 200.
"""
import argparse
import base64
import os
import pathlib
import subprocess
import sys
import time
import urllib.parse

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import dialog_harness as dialog  # noqa: E402  (its Wine helpers and picture readers)
import make_dialog_sources as sources  # noqa: E402

check = dialog.check
Failure = dialog.Failure

# The status icons' colours (ok.svg, ko.svg, and the three alerts).
GREEN, MAROON, ALERT = (0x00, 0x80, 0x00), (0x80, 0x00, 0x00), (0xe8, 0x00, 0x80)


def make_source(out, agent):
    """One package that registers an account and one that does not."""
    root = out / "credentials-source"
    if root.exists():
        import shutil
        shutil.rmtree(root)
    agent_files = [{"targetPath": "bin/agent.exe"}]
    backup = sources.package("backup", "Backup Agent", "Agent", "#1565c0", user=False,
                             components=[sources.component(agent_files, registerAccount=True)])
    console = sources.package("backup-ui", "Backup Console", "Console", "rgb(46, 160, 67)", default_user=True,
                              components=[sources.component([{"targetPath": "console.exe"}])])
    for manifest in (backup, console):
        sources.write(root, manifest, pathlib.Path(agent))
    return root


class KeyServer:
    """The stand-in's listener for setup.exe, as its log shows it."""

    def __init__(self, state):
        self.log = pathlib.Path(state) / "product.log"
        # Only this scenario's requests: an earlier run's would count.
        self.log.write_text("")

    def logins(self, account):
        """The login bodies received for an account, oldest first."""
        found = []
        for line in self.log.read_text().splitlines():
            fields = line.split(" ")
            parts = fields[1].split("/") if len(fields) > 1 else []
            if fields[0] == "PUT" and len(parts) == 5 and parts[3:] == ["security", "login"] \
                    and urllib.parse.unquote(parts[2]) == account:
                found.append(base64.b64decode(fields[2]) if len(fields) > 2 else b"")
        return found

    def login_count(self):
        return sum(1 for line in self.log.read_text().splitlines() if line.startswith("PUT "))

    def wait_login(self, account, count=1, timeout=15):
        """Polls until the account's count-th login arrives; returns when."""
        end = time.time() + timeout
        while len(self.logins(account)) < count:
            check(time.time() < end, "no login %d for %r within %d s" % (count, account, timeout))
            time.sleep(0.02)
        return time.time()


# --- The card's credentials row -------------------------------------------

def credentials_row(pixels):
    """The y of the middle of the first card's account field: the card
    starts at 16, its credentials row at 24, the field (white inside) after
    the 24 px icon and 8 of spacing, from x 56 to 306. Its right half holds
    no placeholder text."""
    white = [y for y in range(40, 400)
             if sum(1 for x in range(140, 300) if pixels[y][x] == (255, 255, 255)) > 150]
    check(len(white) > 10, "no account field found")
    end = white[0]
    while end + 1 in white:
        end += 1
    return (white[0] + end) // 2


ACCOUNT_X, PASSWORD_X, STATUS_BOX = 180, 470, (600, 632)


def status_colour(pixels, row_y):
    """Which status icon shows beside the fields: "ok", "ko", "alert" or None."""
    counts = {"ok": 0, "ko": 0, "alert": 0}
    for y in range(row_y - 14, row_y + 14):
        for x in range(*STATUS_BOX):
            for name, colour in (("ok", GREEN), ("ko", MAROON), ("alert", ALERT)):
                if not dialog.differs(pixels[y][x], colour, 60):
                    counts[name] += 1
    name = max(counts, key=counts.get)
    return name if counts[name] > 20 else None


def install_enabled(pixels):
    """The Install button's label is dark when it is enabled, grey when not."""
    found = dialog.buttons(pixels)
    check(len(found) >= 2, "no Install button")
    x0, x1, _ = found[-2]
    darkest = min(sum(pixels[y][x]) for y in range(*dialog.BUTTON_STRIP) for x in range(x0 + 4, x1 - 4))
    return darkest < 200


def keys(wine, wid, *names, delay=120):
    """Key presses one after the other, about `delay` ms apart. Returns a
    time before the last one was sent: the window cannot have seen it
    earlier."""
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], capture_output=True)
    if len(names) > 1:
        subprocess.run(["xdotool", "key", "--delay", str(delay)] + list(names[:-1]), check=True)
    before_last = time.time()
    # The delay keeps a key that xdotool maps in for the moment (é, ü)
    # mapped until the window has read it.
    subprocess.run(["xdotool", "key", "--delay", str(delay), names[-1]], check=True)
    return before_last


def letters(text):
    """xdotool key names of a text's characters."""
    named = {'"': "quotedbl", "\\": "backslash", "-": "minus", " ": "space", "é": "eacute", "ü": "udiaeresis"}
    return [named.get(c, c) for c in text]


def start(wine, args, name="setup"):
    root = make_source(wine.out, args.agent)
    process = wine.start(["--source=" + wine.win_path(root)], name=name)
    wid, geometry = wine.wait_window(480, process=process)
    pixels = dialog.wait_for(wine, geometry, "the cards", dialog.two_buttons)
    return process, wid, geometry, credentials_row(pixels)


def wait_status(wine, geometry, row_y, wanted, timeout=15):
    return dialog.wait_for(wine, geometry, "the %s icon" % wanted,
                           lambda p: status_colour(p, row_y) == wanted, timeout=timeout)


def read_output(process):
    return (pathlib.Path(process.out_path).read_bytes(), pathlib.Path(process.err_path).read_bytes())


# --- Scenarios ----------------------------------------------------------------

@dialog.scenario()
def scenario_typing_postpones_then_gates_install(wine, args):
    server = KeyServer(args.key_server)
    process, wid, geometry, row = start(wine, args)
    pixels = dialog.look(wine, geometry, "cards")
    check(not install_enabled(pixels), "Install is enabled before any check")
    check(status_colour(pixels, row) is None, "a status icon before any check")
    # A disabled Install does nothing.
    dialog.press(wine, wid, geometry, 1)
    time.sleep(1.5)
    check(not any(g[3] == 140 for g in wine.windows().values()), "a disabled Install started the installation")

    # Typed a key every 120 ms: no check while the typing goes on, one once
    # it has paused for more than half a second.
    wine.click(wid, (ACCOUNT_X, row))
    logins_before = server.login_count()
    last_key = keys(wine, wid, *(["ctrl+a"] + letters("status-401")))
    check(server.logins("status-401") == [], "a check ran while the account was being typed")
    arrived = server.wait_login("status-401")
    print("the check's login came %.2f s after the last key" % (arrived - last_key))
    check(arrived - last_key >= 0.5, "the check did not wait for the typing to pause")
    wait_status(wine, geometry, row, "ko")
    check(server.login_count() == logins_before + 1, "more than one check for one pause")
    pixels = dialog.look(wine, geometry, "refused")
    check(not install_enabled(pixels), "Install is enabled after a refused check")

    # A new account and password, typed as one stream through Tab.
    password = 'p"w\\é üs'
    keys(wine, wid, *(["ctrl+a"] + letters("alice") + ["Tab"] + letters(password)))
    time.sleep(0.2)
    check(status_colour(dialog.look(wine, geometry), row) is None, "the old outcome stayed after the edit")
    server.wait_login("alice")
    wait_status(wine, geometry, row, "ok")
    pixels = dialog.look(wine, geometry, "accepted")
    check(install_enabled(pixels), "Install stays disabled after an accepted check")
    bodies = server.logins("alice")
    check(len(bodies) == 1, "%d checks for one pause: %s" % (len(bodies), bodies))
    expected = '{ "password": "p\\"w\\\\é üs" }'.encode()
    check(bodies[0] == expected, "login body %r, expected %r" % (bodies[0], expected))

    dialog.press(wine, wid, geometry, 0)  # Cancel
    dialog.expect_exit(wine, process, 0)
    out, err = read_output(process)
    text = out.decode(errors="replace")
    check("check account=status-401, password=*×0\n" in text, "no trace line for the first check: %r" % text)
    check("check account=alice, password=*×%d\n" % len(password.encode()) in text,
          "no trace line for the second check: %r" % text)
    for secret in (password, 'p"w'):
        check(secret.encode() not in out + err, "the password shows in the output")


@dialog.scenario()
def scenario_stalled_check_stays_responsive(wine, args):
    server = KeyServer(args.key_server)
    process, wid, geometry, row = start(wine, args)
    wine.click(wid, (ACCOUNT_X, row))
    keys(wine, wid, "ctrl+a", *letters("hang"))
    server.wait_login("hang")
    hung = time.time()
    # The server holds the login; the window still takes typing, and the
    # edit waits for the check to end.
    before = dialog.look(wine, geometry, "hanging")
    keys(wine, wid, *letters("-over"))
    time.sleep(0.5)
    after = dialog.look(wine, geometry, "typed-while-hanging")
    field = [r[60:300] for r in after[row - 8:row + 8]]
    check(field != [r[60:300] for r in before[row - 8:row + 8]], "typing did not show while the check hung")
    # The request's 30 s limit ends the stalled check; the edit made
    # meanwhile is checked next.
    server.wait_login("hang-over", timeout=60)
    print("the stalled check ended %.1f s after its login went out" % (time.time() - hung))
    wait_status(wine, geometry, row, "ok")
    dialog.look(wine, geometry, "checked-after-the-stall")

    # Closing the window while a check hangs ends the setup at once and
    # cleanly.
    keys(wine, wid, "ctrl+a", *letters("hang"))
    server.wait_login("hang", count=2)
    wine.close_window(wid)
    closed = time.time()
    err = dialog.expect_exit(wine, process, 0, timeout=20)
    print("setup.exe ended %.1f s after the close" % (time.time() - closed))
    check(err.strip() == "", "stderr: %s" % err)


# "correct horse battery staple" protected under the machine identifier
# "machine-42" (the agent configuration tests decode the same value).
PROTECTED_KEY = "AQAKBINCUOSKLJVHVCU2VK5MVWXK6ZSFFRHC5RGHBYH5KR5ZUNXKN5VIFHJZ757YZRCTMBYQPYCDWA72"
NORVANE_KEY = r"HKLM\SOFTWARE\Norvane"
PASSWORD_FIELD = (356, 568)  # the password field's text area, left of the reveal control


def placeholder_end(pixels, row_y):
    """The rightmost column of ink in the password field's text area."""
    inked = [x for x in range(*PASSWORD_FIELD)
             if any(dialog.differs(pixels[y][x], (255, 255, 255), 60) for y in range(row_y - 7, row_y + 7))]
    return max(inked) if inked else PASSWORD_FIELD[0]


@dialog.scenario()
def scenario_toggled_card_shows_the_dropped_key(wine, args):
    """A configured key, the card toggled off and on, then the account
    edited: the key is gone, so the card must say so too."""
    server = KeyServer(args.key_server)
    conf = wine.drive_c() / "ProgramData" / "Norvane" / "Backup" / "BackupAgent.conf"
    conf.parent.mkdir(parents=True, exist_ok=True)
    conf.write_text("Account: keyed\r\nProtectedAuthKey: %s\r\n" % PROTECTED_KEY)
    reg = [wine.run_script, "reg"]
    subprocess.run(reg + ["add", NORVANE_KEY, "/v", "QEL", "/d", "machine-42", "/f", "/reg:64"],
                   stdin=subprocess.DEVNULL, capture_output=True, check=True)
    try:
        process, wid, geometry, row = start(wine, args)
        server.wait_login("keyed")  # the first check, with the key
        pixels = dialog.look(wine, geometry, "keyed")
        check(placeholder_end(pixels, row) > PASSWORD_FIELD[0] + 120, "the key is not shown as configured")
        count = len(dialog.switches(pixels))
        switch = dialog.switches(pixels)[0]
        # Two places on the switch: a move to where the pointer is never syncs.
        for wanted, dx in ((count - 1, 0), (count, 2)):
            wine.click(wid, (switch[0] + dx, switch[1]))
            dialog.wait_for(wine, geometry, "the switch at %d on" % wanted,
                            lambda p: len(dialog.switches(p)) == wanted, timeout=10)
        wine.click(wid, (ACCOUNT_X, row))
        keys(wine, wid, "End", "x")
        server.wait_login("keyedx")
        pixels = dialog.wait_for(wine, geometry, "the password placeholder",
                                 lambda p: placeholder_end(p, row) < PASSWORD_FIELD[0] + 100, timeout=10)
        dialog.look(wine, geometry, "key-dropped")
        # The empty field the card shows is what the check sent.
        check(server.logins("keyedx") == [b'{ "password": "" }'], "logins: %r" % server.logins("keyedx"))
        dialog.press(wine, wid, geometry, 0)
        dialog.expect_exit(wine, process, 0)
    finally:
        subprocess.run(reg + ["delete", NORVANE_KEY, "/v", "QEL", "/f", "/reg:64"], stdin=subprocess.DEVNULL,
                       capture_output=True)
        conf.unlink(missing_ok=True)


EYE = (568, 592)  # the reveal control's place in the password field


def eye_ink(pixels, row_y):
    return dialog.ink(pixels, (EYE[0], row_y - 8, EYE[1], row_y + 8), (255, 255, 255))


@dialog.scenario()
def scenario_configured_password_stays_hidden(wine, args):
    """The password read from the agent's configuration serves the check,
    but the screen and the clipboard never get it."""
    server = KeyServer(args.key_server)
    conf = wine.drive_c() / "ProgramData" / "Norvane" / "Backup" / "BackupAgent.conf"
    conf.parent.mkdir(parents=True, exist_ok=True)
    conf.write_text("Account: alice\r\nPassword: s3cret\r\n")
    try:
        process, wid, geometry, row = start(wine, args)
        server.wait_login("alice")
        check(server.logins("alice") == [b'{ "password": "s3cret" }'], "logins: %r" % server.logins("alice"))
        pixels = dialog.look(wine, geometry, "configured")
        check(eye_ink(pixels, row) == 0, "a reveal control beside the configured password")
        wine.click(wid, ((EYE[0] + EYE[1]) // 2, row))
        wine.clipboard("untouched")
        keys(wine, wid, "ctrl+a", "ctrl+c")
        pixels = dialog.look(wine, geometry, "eye-clicked-and-copied")
        check(eye_ink(pixels, row) == 0, "the reveal control came on a click")
        check(wine.clipboard() == "untouched", "the clipboard got %r" % wine.clipboard())
        # Typed over, the password is the user's own: the control is there.
        keys(wine, wid, "ctrl+a", *letters("typed"))
        typed = dialog.wait_for(wine, geometry, "the reveal control", lambda p: eye_ink(p, row) > 20, timeout=10)
        # Not quite where the pointer is: a move to the same place never syncs.
        wine.click(wid, ((EYE[0] + EYE[1]) // 2 + 2, row))
        field = lambda p: [r[356:560] for r in p[row - 8:row + 8]]
        dialog.wait_for(wine, geometry, "the typed password in the clear", lambda p: field(p) != field(typed),
                        timeout=10)
        dialog.look(wine, geometry, "typed-revealed")
        server.wait_login("alice", count=2)
        check(server.logins("alice")[1] == b'{ "password": "typed" }', "logins: %r" % server.logins("alice"))
        dialog.press(wine, wid, geometry, 0)
        dialog.expect_exit(wine, process, 0)
    finally:
        conf.unlink(missing_ok=True)


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(dialog.runs()))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario")
    for option in ("--build", "--agent", "--limited", "--outside", "--out", "--key-server", "--trusted-root"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    found = dialog.SCENARIOS.get(args.scenario)
    if found is None:
        print("no scenario", args.scenario)
        return 2
    run = found[0]
    args.scenario = "credentials-" + args.scenario
    wine = dialog.Wine(args)
    ca = wine.win_path(pathlib.Path(args.key_server) / "ca.der")
    trust = [wine.run_script, args.trusted_root]
    subprocess.run(trust + ["add", ca], stdin=subprocess.DEVNULL, check=True)
    failure = None
    try:
        run(wine, args)
    except Failure as failed:
        failure = failed
        wine.screenshot("failure")
    finally:
        wine.end_leftovers()
        subprocess.run(trust + ["remove", ca], stdin=subprocess.DEVNULL, check=True)
    print("FAILED:" if failure else "passed; screenshots in", failure or wine.out)
    return 1 if failure else 0


if __name__ == "__main__":
    sys.exit(main())
