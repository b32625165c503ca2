#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the Orca screen reader as /usr/bin/orca does, with two differences for a test: its debug
# log is written line by line, so that what it speaks can be followed as it speaks it, and it
# leaves alone the other Orcas of this user (a person's own, another test's).
#
#   OrcaForTests.py ORCA-OPTIONS...
import functools
import sys
import types

ORCA = "/usr/bin/orca"

launcher = types.ModuleType("orca_launcher")
launcher.__file__ = ORCA
with open(ORCA, encoding="utf-8") as source:
    exec(compile(source.read(), ORCA, "exec"), launcher.__dict__)
launcher.open = functools.partial(open, buffering=1)
launcher.otherOrcas = lambda: []
sys.exit(launcher.main())
