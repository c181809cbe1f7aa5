#!/usr/bin/python3
"""Walks the app's accessibility tree over AT-SPI, tab by tab.

Run by accessibility-tree.sh inside a session bus with the accessibility
bus started and the app's window on an X server. For each tab, picked with
its key (Ctrl+1 to Ctrl+4), it waits until the tab's page is the one in the
tree and checks:

- every object that can take the focus or has an action has a role and a
  name;
- every object is the tab bar, the shown tab's page or inside one of them:
  nothing of a hidden tab (nor of a closed sheet or alert) is in the tree;
- no object in the tree is hidden (Qt gives a hidden item no extent; an
  object scrolled out of its list keeps its place and is fine).

Then it checks a sheet (the add sheet, Ctrl+N), the shortcuts window (F1)
and state changes: a
deleted row's undo offer, and a check for updates running and ending, are
alerts that enter the tree, which a screen reader announces (the bus
reports them showing).

    accessibility-tree.py APP_PID WINDOW_ID
"""
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

app_pid = int(sys.argv[1])
window_id = sys.argv[2]
failures = []
events = []

# Roles that say nothing of what an object is.
NO_ROLE = {pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_FILLER,
           pyatspi.ROLE_REDUNDANT_OBJECT}
TABS = [("ctrl+1", "Set Up"), ("ctrl+2", "Settings"), ("ctrl+3", "Presets"), ("ctrl+4", "More")]


def pump(seconds):
    """Lets the bus deliver events for a while."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def key(name):
    subprocess.run(["xdotool", "key", "--window", window_id, name], check=True)
    pump(0.5)


def find_app(timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == app_pid:
                    return app
            except Exception:
                pass
        pump(0.25)
    sys.exit("FAIL: the app did not appear on the accessibility bus")


def describe(obj):
    try:
        return f"{obj.getRoleName()} {obj.name!r}"
    except Exception:
        return "<gone>"


def path_of(chain):
    return " > ".join(describe(o) for o in chain)


def walk(obj, chain=()):
    """Every object under obj with the chain of objects leading to it."""
    chain = chain + (obj,)
    yield obj, chain
    for i in range(obj.childCount):
        child = obj.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, chain)


def action_count(obj):
    try:
        return obj.queryAction().nActions
    except NotImplementedError:
        return 0


def frame_of(app):
    frames = [app.getChildAtIndex(i) for i in range(app.childCount)]
    frames = [f for f in frames if f is not None and f.getRole() == pyatspi.ROLE_FRAME]
    if len(frames) != 1:
        sys.exit(f"FAIL: expected one window in the tree, found {len(frames)}")
    return frames[0]


def signature(frame):
    return [(o.getRole(), o.name, o.childCount) for o, _ in walk(frame)]


def settled(app, wanted_page, timeout=10):
    """The frame once the shown page is `wanted_page` and the tree stops changing."""
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        frame = frame_of(app)
        pages = [frame.getChildAtIndex(i) for i in range(frame.childCount)]
        names = [p.name for p in pages if p is not None and p.getRole() == pyatspi.ROLE_PANEL]
        if wanted_page in names:
            now = signature(frame)
            if now == last:
                return frame
            last = now
        pump(0.3)
    failures.append(f"the page {wanted_page!r} never settled in the tree")
    return frame_of(app)


def check_objects(frame, where, allowed_tops):
    """The rules above, for every object under the window."""
    for obj, chain in walk(frame):
        if obj is frame:
            continue
        top = chain[1]
        top_key = (top.getRole(), top.name)
        if top_key not in allowed_tops:
            failures.append(f"{where}: {path_of(chain[1:])} is outside the shown tab")
            continue
        states = obj.getState()
        role = obj.getRole()
        actionable = action_count(obj) > 0
        if states.contains(pyatspi.STATE_FOCUSABLE) or actionable:
            if role in NO_ROLE:
                failures.append(f"{where}: {path_of(chain[1:])} has no role")
            if not (obj.name or "").strip():
                failures.append(f"{where}: {path_of(chain[1:])} has no name")
        extents = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        if extents.width <= 0 and extents.height <= 0:
            failures.append(f"{where}: {path_of(chain[1:])} is hidden but in the tree")


def count(frame, role, name=None):
    return sum(1 for o, _ in walk(frame) if o.getRole() == role and (name is None or o.name == name))


def on_event(event):
    try:
        events.append((event.type, event.source.getRole(), event.source.name, event.detail1))
    except Exception:
        pass


pyatspi.Registry.registerEventListener(on_event, "object:state-changed:showing",
                                       "object:property-change:accessible-name")
app = find_app()
tab_bar = (pyatspi.ROLE_PAGE_TAB_LIST, "Tabs")
for shortcut, page in TABS:
    key(shortcut)
    frame = settled(app, page)
    check_objects(frame, page, {tab_bar, (pyatspi.ROLE_PANEL, page)})
    pages = count(frame, pyatspi.ROLE_PANEL)
    if pages != 1:
        failures.append(f"{page}: {pages} tab pages in the tree, not 1")
    tabs = [o for o, _ in walk(frame) if o.getRole() == pyatspi.ROLE_PAGE_TAB and
            o.parent is not None and o.parent.name == "Tabs"]
    selected = [t.name for t in tabs if t.getState().contains(pyatspi.STATE_SELECTED)]
    if len(tabs) != 4 or selected != [page]:
        failures.append(f"{page}: tab bar has {[t.name for t in tabs]}, selected {selected}")
    print(f"{page}: {sum(1 for _ in walk(frame))} objects checked")
    if page == "Presets":
        # A preset's detail, pushed (the filter, the search field, then the
        # first row): it stays open in the hidden tab while the next one is
        # walked.
        for name in ("Tab", "Tab", "Tab", "Return"):
            key(name)
        pump(0.5)
        frame = settled(app, page)
        check_objects(frame, page + " detail", {tab_bar, (pyatspi.ROLE_PANEL, page)})
        if count(frame, pyatspi.ROLE_PUSH_BUTTON, "Back") != 1:
            failures.append("the preset's detail has no Back button in the tree")

# Settings: the rows say their site and setting.
key("ctrl+2")
frame = settled(app, "Settings")
rows = [o for o, _ in walk(frame) if o.getRole() == pyatspi.ROLE_LIST_ITEM]
if [(r.name, r.description) for r in rows] != [("a.example", "A/1"), ("b.example", "B/1, Viewport: Mobile")]:
    failures.append(f"Settings: the rows read {[(r.name, r.description) for r in rows]}")

# A sheet is a named dialog over the window, its fields named (the rules
# above hold inside it too).
key("ctrl+n")
pump(0.5)
frame = frame_of(app)
dialogs = [o for o, _ in walk(frame) if o.getRole() == pyatspi.ROLE_DIALOG]
if [d.name for d in dialogs] != ["New Site Setting"]:
    failures.append(f"the add sheet: dialogs in the tree {[d.name for d in dialogs]}")
else:
    check_objects(frame, "the add sheet", {tab_bar, (pyatspi.ROLE_PANEL, "Settings"),
                                          (pyatspi.ROLE_DIALOG, "New Site Setting")})
    if count(dialogs[0], pyatspi.ROLE_TEXT, "Domain Name") != 1:
        failures.append("the add sheet has no field named Domain Name")
key("Escape")
pump(0.5)
frame = settled(app, "Settings")
if count(frame, pyatspi.ROLE_DIALOG) != 0:
    failures.append("the closed sheet is still in the tree")

# The shortcuts window (F1) is a dialog named so, each shortcut read with
# its keys; Escape takes it out of the tree.
key("F1")
pump(0.5)
frame = frame_of(app)
dialogs = [o for o, _ in walk(frame) if o.getRole() == pyatspi.ROLE_DIALOG]
if [d.name for d in dialogs] != ["Keyboard Shortcuts"]:
    failures.append(f"the shortcuts window: dialogs in the tree {[d.name for d in dialogs]}")
else:
    check_objects(frame, "the shortcuts window", {tab_bar, (pyatspi.ROLE_PANEL, "Settings"),
                                                  (pyatspi.ROLE_DIALOG, "Keyboard Shortcuts")})
    texts = [o.name for o, _ in walk(dialogs[0])]
    if "Next tab: Ctrl+Tab, Ctrl+PgDown" not in texts:
        failures.append(f"the shortcuts window does not read its rows: {texts[:8]}")
key("Escape")
pump(0.5)
frame = settled(app, "Settings")
if count(frame, pyatspi.ROLE_DIALOG) != 0:
    failures.append("the closed shortcuts window is still in the tree")

# A row's menu is a popup menu named by its site, its entries named (the
# first row takes the focus on the fifth Tab: after the global settings,
# Add, the search and the order).
for name in ("Tab", "Tab", "Tab", "Tab", "Tab", "Menu"):
    key(name)
frame = frame_of(app)
menus = [o for o, _ in walk(frame) if o.getRole() == pyatspi.ROLE_POPUP_MENU]
if [m.name for m in menus] != ["a.example"]:
    failures.append(f"the row's menu: menus in the tree {[m.name for m in menus]}")
else:
    check_objects(frame, "the row's menu", {tab_bar, (pyatspi.ROLE_PANEL, "Settings"),
                                            (pyatspi.ROLE_POPUP_MENU, "a.example")})
    entries = [o.name for o, _ in walk(menus[0]) if o.getRole() == pyatspi.ROLE_MENU_ITEM]
    if entries != ["Edit", "Copy User Agent", "Delete"]:
        failures.append(f"the row's menu holds {entries}")
key("Escape")

# A state change is announced: the undo offer enters the tree as an alert
# and the bus reports it showing. (The menu gave the focus back to the row.)
events.clear()
key("Delete")
pump(1)
frame = frame_of(app)
wanted = "Deleted “a.example”"
alerts = [o for o, _ in walk(frame) if o.getRole() == pyatspi.ROLE_ALERT]
if [a.name for a in alerts] != [wanted]:
    failures.append(f"after a delete: alerts in the tree {[a.name for a in alerts]}")
if not any(role == pyatspi.ROLE_ALERT and name == wanted and detail for _, role, name, detail in events):
    failures.append(f"after a delete: no showing alert was announced (events: {events})")

# A check for updates (F5 on More) is announced as it runs and when it ends
# (every source is a closed port here: it ends at once, with nothing found).
events.clear()
key("ctrl+4")
key("F5")
pump(2)
announced = [name for _, role, name, detail in events if role == pyatspi.ROLE_ALERT and detail]
for wanted in ("Checking for Updates", "No Updates"):
    if wanted not in announced:
        failures.append(f"the check: {wanted!r} was not announced (alerts shown: {announced})")

if failures:
    print("FAIL:")
    for failure in failures:
        print("  " + failure)
    sys.exit(1)
print("ok")
