"""A long run of the program: memory around the login dialog's comings and goings,
toolbar presses and tray restores (responsiveness)."""

import time

from harness import util
from harness.portal import fixture

from measure.common import LOGIN_TITLE, MAIN_TITLE, NAV_BUTTONS, TOOLBAR, TRAY_TIP
from measure.common import BUTTON_H, BUTTON_TOP, BUTTON_W
from measure.idle import measure_idle
from measure.procfs import tree_memory
from measure.programs import Run


def button_centre(window, name):
    return window.x + TOOLBAR[name] + BUTTON_W // 2, window.y + BUTTON_TOP + BUTTON_H // 2


def measure_session(subject, desktop, portal, pointer, args, log):
    """One long run of the program: memory before and after the login dialog's comings
    and goings, toolbar presses, tray restores, and a quiet spell hidden in the tray."""
    result = {}
    run = Run(subject, desktop, portal)
    try:
        run.start()
        run.wait_loaded("home", run.started)
        window = desktop.find_window(title=MAIN_TITLE, pid=run.pid, timeout=30)
        time.sleep(args.settle)
        result["pss_home_kib"] = tree_memory(run.pid)["pss_kib"]

        # -- the login dialog, opened and closed over and over
        log("  login dialog x%d" % args.dialogs)
        opens, retries, growth = [], 0, []
        for count in range(1, args.dialogs + 1):
            dialog, pressed = None, None
            for _attempt in range(3):
                pressed = pointer.click(*button_centre(window, LOGIN_TITLE))
                dialog = util.poll(lambda: pointer.find_client(run.pid, LOGIN_TITLE), 5, 0.005)
                if dialog:
                    break
                retries += 1
                run.check_alive()
            if not dialog:
                raise RuntimeError("the login dialog did not open")
            loaded = run.wait_loaded("login", pressed, timeout=30)
            opens.append((loaded["time"] - pressed) * 1000)
            desktop.close_window(dialog)
            util.wait_until(lambda: desktop.window_geometry(dialog) is None or not pointer.viewable(dialog),
                            10, "the login dialog to close")
            time.sleep(0.1)
            if count % 10 == 0 and count < args.dialogs:
                # Whether memory keeps growing with every dialog or levels off.
                growth.append([count, tree_memory(run.pid)["pss_kib"]])
        time.sleep(args.settle)
        run.check_alive()
        memory = tree_memory(run.pid)
        result["pss_after_dialogs_kib"] = memory["pss_kib"]
        result["processes_after_dialogs"] = memory["parts"]
        result["pss_during_dialogs"] = growth
        result["dialog_open_ms"] = opens
        result["dialog_retries"] = retries

        # -- toolbar buttons: press to the request at the portal
        log("  toolbar presses x%d" % (args.presses * len(NAV_BUTTONS)))
        window = desktop.find_window(title=MAIN_TITLE, pid=run.pid, timeout=10)
        pages = {name: path for name, role, path, _ in fixture.DESTINATIONS}
        roles = {name: role for name, role, _, _ in fixture.DESTINATIONS}
        presses, press_loads, missed = [], [], 0
        for _ in range(args.presses):
            for button, page in NAV_BUTTONS:
                url = (portal.main_url if roles[page] == "main" else portal.forum_url)(pages[page])
                pressed = pointer.click(*button_centre(window, button))
                try:
                    request = run.wait_request(url, pressed, timeout=10)
                    loaded = run.wait_loaded(page, pressed, timeout=20)
                except TimeoutError:
                    missed += 1
                    continue
                presses.append((request["time"] - pressed) * 1000)
                press_loads.append((loaded["time"] - pressed) * 1000)
                time.sleep(0.3)
        result["press_request_ms"] = presses
        result["press_loaded_ms"] = press_loads
        result["press_missed"] = missed

        # -- the tray icon: left press to the window shown
        log("  tray restores x%d" % args.tray_presses)
        icon = desktop.wait_tray_icon(pid=run.pid, timeout=20)
        if icon.name != TRAY_TIP:
            log("  note: the tray icon's name is %r" % icon.name)
        restores, missed = [], 0
        for _ in range(args.tray_presses):
            # From elsewhere on the screen, as a person comes to the icon: no tool tip is up.
            pointer.move(desktop.width // 2, 5)
            hide_to_tray(desktop, pointer, window)
            time.sleep(0.5)
            pressed = pointer.click(*icon.center)
            shown = pointer.wait_viewable(window.id, 3)
            if shown is None:
                # Counted, not timed; further presses bring the window back for what follows.
                missed += 1
                if not any(restore(pointer, icon, window) for _ in range(3)):
                    raise RuntimeError("three more presses on the tray icon did not bring the window back")
                continue
            restores.append((shown - pressed) * 1000)
            time.sleep(0.3)
        result["tray_shown_ms"] = restores
        result["tray_missed"] = missed

        # -- idle, hidden in the tray
        if args.idle_seconds > 0:
            log("  idle in the tray %d s" % args.idle_seconds)
            hide_to_tray(desktop, pointer, window)
            result["idle"] = measure_idle(run, pointer, args)
        return result
    finally:
        run.stop()


def restore(pointer, icon, window):
    pointer.click(*icon.center)
    return pointer.wait_viewable(window.id, 3)


def hide_to_tray(desktop, pointer, window):
    if not pointer.viewable(window.id):
        return
    desktop.close_window(window.id)
    util.wait_until(lambda: not pointer.viewable(window.id), 10, "the main window to hide")
