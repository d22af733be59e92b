#!/usr/bin/python3
"""What a screen reader reads of a program's window, through AT-SPI.

Usage: screen_reader.py REPORT PROGRAM [ARG...]
Run inside a D-Bus session (dbus-run-session) on an X display. Starts PROGRAM with
Qt's accessibility on, waits for its window on the accessibility bus (the program's
file name is its name there) and writes to REPORT one line for each thing it reads,
its fields separated by tabs:
  object  ROLE  NAME  TEXT  LABEL-FOR  VALUE  HIDDEN
                                            every object of the window, in tree order;
                                            VALUE where it has one, HIDDEN "hidden"
                                            when it is not visible
  ready                                     listening from here on
  event   TYPE  ROLE  DETAIL  STATUS-LINE   every change of a name or text, with the
                                            status line's name at that moment
  ended   STATUS                            the program has ended, and so does this
until it is ended or the program ends. Whenever the file REPORT.ask appears, it reads the window again as
it stands then, writes those object lines to REPORT.tree (whole, never half written)
and removes REPORT.ask. Whenever the file REPORT.set appears, holding a role, a name
and a text parted by tabs, it sets the text of the first object of that role and
name through EditableText, as a screen reader's or a voice-control tool's "set text"
does, and removes REPORT.set (REPORT.set.failed tells why it could not). The test
that runs it drives the window and judges the report.
"""
import ctypes
import os
import signal
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

report_path, program = sys.argv[1], sys.argv[2:]


def die_with_parent():
    # PR_SET_PDEATHSIG: the window goes when this reader goes.
    ctypes.CDLL("libc.so.6").prctl(1, signal.SIGTERM)


environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
window_process = subprocess.Popen(program, env=environment, preexec_fn=die_with_parent)
report = open(report_path, "w", buffering=1)
application_name = os.path.basename(program[0])


def line(*fields):
    return "\t".join(field or "" for field in fields) + "\n"


def write(*fields):
    report.write(line(*fields))


def find_application(deadline):
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            if application is not None and application.name == application_name and application.childCount > 0:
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


def value_of(accessible):
    try:
        return "%g" % accessible.queryValue().currentValue
    except NotImplementedError:
        return None


def object_lines(accessible):
    # As the program has it now: the library's copy of states that changed since the
    # first reading may be stale, for the program tells of state changes only to
    # those who listen for them.
    accessible.clear_cache()
    hidden = not accessible.getState().contains(pyatspi.STATE_VISIBLE)
    lines = [line("object", accessible.getRoleName(), accessible.name, text_of(accessible), label_for(accessible),
                  value_of(accessible), "hidden" if hidden else None)]
    for index in range(accessible.childCount):
        lines += object_lines(accessible.getChildAtIndex(index))
    return lines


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


report.write("".join(object_lines(window)))
stack = [window]
while stack:
    node = stack.pop()
    if node.getRole() == pyatspi.ROLE_STATUS_BAR:
        status_lines.append(node)
    stack += [node.getChildAtIndex(i) for i in range(node.childCount)]



def find_object(node, role, name):
    if node.getRoleName() == role and node.name == name:
        return node
    for index in range(node.childCount):
        found = find_object(node.getChildAtIndex(index), role, name)
        if found is not None:
            return found
    return None


def set_text():
    request = report_path + ".set"
    if not os.path.exists(request):
        return
    with open(request) as given:
        role, name, text = given.read().split("\t", 2)
    window.clear_cache()
    target = find_object(window, role, name)
    if target is None:
        with open(request + ".failed", "w") as failed:
            failed.write("no %s named %r\n" % (role, name))
    else:
        target.queryEditableText().setTextContents(text)
    os.remove(request)


def answer_questions():
    set_text()
    ask = report_path + ".ask"
    if os.path.exists(ask):
        tree = report_path + ".tree"
        with open(tree + ".part", "w") as part:
            part.write("".join(object_lines(window)))
        os.replace(tree + ".part", tree)
        os.remove(ask)
    status = window_process.poll()
    if status is not None:
        write("ended", str(status))
        pyatspi.Registry.stop()
        return False
    return True


pyatspi.Registry.registerEventListener(heard, "object:text-changed", "object:property-change:accessible-name",
                                       "window:create")
GLib.timeout_add(100, answer_questions)
write("ready")
pyatspi.Registry.start()
