#!/usr/bin/python3
# Runs Debian's Orca with its debug log at argv[1], written line by line:
# Orca leaves the file to Python's block buffering, and a test that reads
# what it has spoken must see each phrase as it is said.
import builtins
import runpy
import sys

log = sys.argv[1]
_open = builtins.open


def line_buffered_log(file, mode="r", *args, **kwargs):
    if file == log and "w" in mode:
        kwargs["buffering"] = 1
    return _open(file, mode, *args, **kwargs)


builtins.open = line_buffered_log
sys.argv = ["orca", "--debug-file", log]
runpy.run_path("/usr/bin/orca", run_name="__main__")
