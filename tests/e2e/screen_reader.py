#!/usr/bin/python3
"""What a screen reader reads of the loader's window, through AT-SPI.

Usage: screen_reader.py REPORT PROGRAM [ARG...]
Run inside a D-Bus session (dbus-run-session) on an X display. Starts PROGRAM with
Qt's accessibility on, waits for its window on the accessibility bus and writes to
REPORT one line for each thing it reads, its fields separated by tabs:
  object  ROLE  NAME  TEXT  LABEL-FOR       every object of the window, in tree order
  ready                                      listening from here on
  event   TYPE  ROLE  DETAIL  STATUS-LINE   every change of a name or text, with the
                                            status line's name at that moment
until it is ended. The test that runs it drives the window and judges the report.
"""
import ctypes
import os
import signal
import subprocess
import sys
import time

import pyatspi

report_path, program = sys.argv[1], sys.argv[2:]


def die_with_parent():
    # PR_SET_PDEATHSIG: the window goes when this reader goes.
    ctypes.CDLL("libc.so.6").prctl(1, signal.SIGTERM)


environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
window_process = subprocess.Popen(program, env=environment, preexec_fn=die_with_parent)
report = open(report_path, "w", buffering=1)


def write(*fields):
    report.write("\t".join(field or "" for field in fields) + "\n")


def find_application(deadline):
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            if application is not None and application.name == "zenvar-loader" and application.childCount > 0:
                return application
        time.sleep(0.1)
    raise SystemExit("the window never appeared on the accessibility bus")


def text_of(accessible):
    try:
        text = accessible.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return None


def label_for(accessible):
    for relation in accessible.getRelationSet():
        if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR:
            return relation.getTarget(0).getRoleName()
    return None


def walk(accessible):
    write("object", accessible.getRoleName(), accessible.name, text_of(accessible), label_for(accessible))
    for index in range(accessible.childCount):
        walk(accessible.getChildAtIndex(index))


application = find_application(time.monotonic() + 60)
window = application.getChildAtIndex(0)
status_lines = []


def status_text():
    return status_lines[0].name if status_lines else None


def heard(event):
    source = event.source
    if source is None or source.getApplication() != application:
        return
    detail = event.any_data if isinstance(event.any_data, str) else None
    write("event", event.type, source.getRoleName(), detail, status_text())


walk(window)
stack = [window]
while stack:
    node = stack.pop()
    if node.getRole() == pyatspi.ROLE_STATUS_BAR:
        status_lines.append(node)
    stack += [node.getChildAtIndex(i) for i in range(node.childCount)]

pyatspi.Registry.registerEventListener(heard, "object:text-changed", "object:property-change:accessible-name",
                                       "window:create")
write("ready")
pyatspi.Registry.start()
