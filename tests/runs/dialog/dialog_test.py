#!/usr/bin/env python3
"""The setup's dialogs end to end: setup.exe under wine64 on the build's test
display, driven with xdotool as a user would, watched through screenshots
and what it leaves in the test prefix.

  dialog_test.py <scenario> --build B --sources S --limited L --outside X
                 --agent A --out O --package-server P [--language fr]
  dialog_test.py --list

The scenarios are the functions of scenarios/ marked @scenario (the harness
is dialog_harness.py); --list prints the runs, from which CMake makes the
ctest list. Screenshots land in O/<scenario>-<step>.png. The scenarios
install into the test prefix and remove what they installed again, before
and after. With --language the setup runs in that language. What a scenario
leaves running is ended at its end, and only that: other runs may use the
same build.
"""
import argparse
import importlib
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
import dialog_harness as harness  # noqa: E402

for module in sorted((HERE / "scenarios").glob("*.py")):
    importlib.import_module("scenarios." + module.stem)


def main():
    if sys.argv[1:] == ["--list"]:
        print("\n".join(harness.runs()))
        return 0
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario")
    parser.add_argument("--build", required=True)
    parser.add_argument("--sources", required=True)
    parser.add_argument("--limited", required=True)
    parser.add_argument("--outside", required=True)
    parser.add_argument("--agent", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--package-server", required=True)
    parser.add_argument("--language", choices=sorted(harness.TITLES), default="en")
    args = parser.parse_args()
    found = harness.SCENARIOS.get(args.scenario)
    if found is None or args.language not in found[1]:
        print("no scenario", args.scenario, "in", args.language)
        return 2
    wine = harness.Wine(args)
    wine.clean()
    try:
        found[0](wine, args)
    except harness.Failure as failure:
        wine.screenshot("failure")
        print("FAILED:", failure)
        for pid in wine.own_setups():
            print("still running:", pid, harness.own_processes.command_line(pid))
        return 1
    finally:
        wine.end_leftovers()
        wine.clean()
    print("passed; screenshots in", wine.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
