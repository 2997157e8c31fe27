#!/usr/bin/python3
"""The D-Bus side of the scripted StatusNotifierItem host (see sni_host.py for the API tests
use). It runs as a process of its own on the desktop's session bus so that the test process
stays free while the program under test calls in.

    sni_host_process.py [--mode watcher|observer] [--no-host] [--race-ms N]

watcher mode owns org.kde.StatusNotifierWatcher and implements it, and registers itself as a
host (unless --no-host). observer mode leaves the watcher to someone else (a real panel) and
only follows its registrations, reads items and calls them. --race-ms N owns the watcher's
name N ms before exporting the watcher object, as a host that is still starting up does.

Commands arrive as JSON lines on stdin: {"id": 1, "cmd": "items", ...}; each is answered on
stdout with {"id": 1, "ok": true, "result": ...} or {"id": 1, "ok": false, "error": "..."}.
Everything the host sees happens as {"event": "...", "time": <monotonic seconds>, ...} lines
on stdout. The process ends when stdin closes.

Every call out of this process is asynchronous: the program may be calling us (a blocking
RegisterStatusNotifierItem) at the very moment we would call it.
"""

import argparse
import hashlib
import json
import os
import sys
import time

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

WATCHER_NAME = "org.kde.StatusNotifierWatcher"
WATCHER_PATH = "/StatusNotifierWatcher"
WATCHER_IFACE = "org.kde.StatusNotifierWatcher"
ITEM_IFACE = "org.kde.StatusNotifierItem"
ITEM_PATH = "/StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
PROPS_IFACE = "org.freedesktop.DBus.Properties"
BUS_NAME = "org.freedesktop.DBus"
BUS_PATH = "/org/freedesktop/DBus"
CALL_TIMEOUT = 10.0

# dbus-python's own introspection lists no properties, and a dynamic proxy (Qt's among them)
# reads only the properties the introspection names.
WATCHER_INTROSPECTION = """\
<!DOCTYPE node PUBLIC "-//freedesktop//DTD D-BUS Object Introspection 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd">
<node>
  <interface name="org.freedesktop.DBus.Introspectable">
    <method name="Introspect"><arg name="xml" type="s" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.DBus.Properties">
    <method name="Get"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="out"/></method>
    <method name="GetAll"><arg type="s" direction="in"/><arg type="a{sv}" direction="out"/></method>
    <method name="Set"><arg type="s" direction="in"/><arg type="s" direction="in"/>
      <arg type="v" direction="in"/></method>
    <signal name="PropertiesChanged"><arg type="s"/><arg type="a{sv}"/><arg type="as"/></signal>
  </interface>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg name="service" type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <signal name="StatusNotifierHostUnregistered"/>
  </interface>
</node>
"""


def now():
    return time.monotonic()


def emit(record):
    sys.stdout.write(json.dumps(record, ensure_ascii=False) + "\n")
    sys.stdout.flush()


def event(kind, **fields):
    emit(dict(event=kind, time=now(), **fields))


def plain(value):
    """D-Bus values as JSON: bytes become their size and digest."""
    if isinstance(value, (bytes, bytearray)):
        return {"size": len(value), "sha1": hashlib.sha1(bytes(value)).hexdigest()}
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (int, float)) and not isinstance(value, bool):
        return value if isinstance(value, float) else int(value)
    if isinstance(value, str):
        return str(value)
    if isinstance(value, dict):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        if value and all(isinstance(v, dbus.Byte) for v in value):
            return plain(bytes(value))
        return [plain(v) for v in value]
    return value


def pixmaps(value):
    """An a(iiay) icon as [{"width", "height", "sha1", "opaque"}]; opaque counts the pixels
    whose alpha is not zero (ARGB32 in network byte order: alpha first)."""
    found = []
    for width, height, data in value or []:
        data = bytes(data)
        found.append({"width": int(width), "height": int(height), "size": len(data),
                      "sha1": hashlib.sha1(data).hexdigest(),
                      "opaque": sum(1 for i in range(0, len(data), 4) if data[i])})
    return found


def item_properties(props):
    """An item's properties as JSON, the icons and the tooltip spelled out."""
    result = {}
    for name, value in props.items():
        name = str(name)
        if name in ("IconPixmap", "OverlayIconPixmap", "AttentionIconPixmap"):
            result[name] = pixmaps(value)
        elif name == "ToolTip":
            icon_name, icon, title, description = value
            result[name] = {"icon_name": str(icon_name), "icon_pixmap": pixmaps(icon),
                            "title": str(title), "description": str(description)}
        elif name == "Menu":
            result[name] = str(value)
        else:
            result[name] = plain(value)
    return result


def menu_tree(node):
    """A dbusmenu layout node (ia{sv}av) as {"id", "label", "type", "enabled", "visible",
    "children-display", "children"} with the protocol's defaults filled in."""
    item_id, props, children = node
    props = {str(k): plain(v) for k, v in props.items()}
    return {
        "id": int(item_id),
        "label": props.get("label", ""),
        "type": props.get("type", "standard"),
        "enabled": props.get("enabled", True),
        "visible": props.get("visible", True),
        "children-display": props.get("children-display", ""),
        "properties": props,
        "children": [menu_tree(child) for child in children],
    }


def split_service(service, sender):
    """RegisterStatusNotifierItem's argument: a bus name (the item at the usual path) or an
    object path (the item at that path of the caller)."""
    if service.startswith("/"):
        return sender, service
    if "@/" in service:
        # GNOME's watcher lists an item as name@/path.
        name, _, path = service.partition("@")
        return name, path
    if "/" in service:
        name, _, path = service.partition("/")
        return name, "/" + path
    return service, ITEM_PATH


class Watcher(dbus.service.Object):
    def __init__(self, host):
        super().__init__()
        self.host = host

    @dbus.service.method(dbus.INTROSPECTABLE_IFACE, in_signature="", out_signature="s",
                         path_keyword="object_path", connection_keyword="connection")
    def Introspect(self, object_path, connection):
        return WATCHER_INTROSPECTION

    @dbus.service.method(WATCHER_IFACE, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierItem(self, service, sender=None):
        self.host.register_item(str(service), str(sender))

    @dbus.service.method(WATCHER_IFACE, in_signature="s", out_signature="", sender_keyword="sender")
    def RegisterStatusNotifierHost(self, service, sender=None):
        self.host.register_host(str(service), str(sender))

    @dbus.service.method(PROPS_IFACE, in_signature="ss", out_signature="v", sender_keyword="sender")
    def Get(self, interface, name, sender=None):
        if name == "RegisteredStatusNotifierItems":
            event("items-read", sender=str(sender), pid=self.host.pid_of(str(sender)))
        props = self.GetAll(interface)
        if name not in props:
            raise dbus.exceptions.DBusException("no property %s" % name,
                                                name="org.freedesktop.DBus.Error.InvalidArgs")
        return props[name]

    @dbus.service.method(PROPS_IFACE, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        if interface not in (WATCHER_IFACE, ""):
            return dbus.Dictionary({}, signature="sv")
        return dbus.Dictionary({
            "RegisteredStatusNotifierItems": dbus.Array(self.host.item_keys(), signature="s"),
            "IsStatusNotifierHostRegistered": dbus.Boolean(bool(self.host.hosts)),
            "ProtocolVersion": dbus.Int32(0),
        }, signature="sv")

    @dbus.service.method(PROPS_IFACE, in_signature="ssv")
    def Set(self, interface, name, value):
        raise dbus.exceptions.DBusException("read-only", name="org.freedesktop.DBus.Error.PropertyReadOnly")

    @dbus.service.signal(PROPS_IFACE, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="s")
    def StatusNotifierItemRegistered(self, key):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="s")
    def StatusNotifierItemUnregistered(self, key):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="")
    def StatusNotifierHostRegistered(self):
        pass

    @dbus.service.signal(WATCHER_IFACE, signature="")
    def StatusNotifierHostUnregistered(self):
        pass


class Host:
    def __init__(self, args):
        self.args = args
        self.bus = dbus.SessionBus()
        self.items = {}      # key -> {"key", "service", "path", "owner", "sender", "pid", ...}
        self.hosts = {}      # host service -> owner
        self.watcher = None
        self.host_name = None
        self.buffer = b""
        self.refusals = args.refuse_first  # registrations still to be answered with an error
        self.drops = args.drop_first       # registrations still to be dropped after drop_after_ms
        self.drop_after_ms = 100
        self.dbus_proxy = self.bus.get_object(BUS_NAME, BUS_PATH, introspect=False)
        self.bus.add_signal_receiver(self.name_owner_changed, signal_name="NameOwnerChanged",
                                     dbus_interface=BUS_NAME, bus_name=BUS_NAME, path=BUS_PATH)
        for iface in (ITEM_IFACE, MENU_IFACE):
            self.bus.add_signal_receiver(self.item_signal, dbus_interface=iface, sender_keyword="sender",
                                         path_keyword="path", member_keyword="member")

    # -- start-up --------------------------------------------------------------------------

    def start(self):
        if self.args.mode == "watcher":
            self.watcher = Watcher(self)
            result = self.bus.request_name(WATCHER_NAME, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
            if result not in (dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER, dbus.bus.REQUEST_NAME_REPLY_ALREADY_OWNER):
                raise SystemExit("%s is owned by another process" % WATCHER_NAME)
            event("name-acquired", name=WATCHER_NAME)
            if self.args.race_ms:
                GLib.timeout_add(self.args.race_ms, self.export)
            else:
                self.export()
        else:
            self.bus.add_signal_receiver(self.watcher_item_registered, signal_name="StatusNotifierItemRegistered",
                                         dbus_interface=WATCHER_IFACE, sender_keyword="sender")
            self.bus.add_signal_receiver(self.watcher_item_unregistered,
                                         signal_name="StatusNotifierItemUnregistered",
                                         dbus_interface=WATCHER_IFACE, sender_keyword="sender")
            self.follow_watcher()
            event("ready", unique_name=str(self.bus.get_unique_name()), mode="observer")
        GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP | GLib.IO_ERR, self.stdin_ready)

    def export(self):
        self.watcher.add_to_connection(self.bus, WATCHER_PATH)
        event("exported", path=WATCHER_PATH)
        if not self.args.no_host:
            self.become_host()
        event("ready", unique_name=str(self.bus.get_unique_name()), mode="watcher")
        return False

    def become_host(self):
        self.host_name = "org.kde.StatusNotifierHost-%d" % os.getpid()
        self.bus.request_name(self.host_name, dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
        self.register_host(self.host_name, str(self.bus.get_unique_name()))

    def follow_watcher(self):
        """observer mode: takes the watcher's list as it stands now."""
        watcher = self.bus.get_object(WATCHER_NAME, WATCHER_PATH, introspect=False)

        def got(keys):
            for key in keys:
                self.watcher_item_registered(str(key))

        def failed(error):
            event("watcher-unreadable", error=error.get_dbus_name())

        watcher.Get(WATCHER_IFACE, "RegisteredStatusNotifierItems", dbus_interface=PROPS_IFACE,
                    reply_handler=got, error_handler=failed, timeout=CALL_TIMEOUT)

    # -- the watcher's side ----------------------------------------------------------------

    def item_keys(self):
        return [k for k in self.items]

    def register_item(self, service, sender):
        if self.refusals > 0:
            self.refusals -= 1
            event("item-refused", service=service, sender=sender)
            raise dbus.exceptions.DBusException("registrations refused by the test",
                                                name="org.freedesktop.DBus.Error.Failed")
        name, path = split_service(service, sender)
        key = name + path
        self.add_item(key, name, path, sender)
        if self.drops > 0 and key in self.items:
            # As a watcher that fails to read an item it took, and announces it gone.
            self.drops -= 1
            GLib.timeout_add(self.drop_after_ms, lambda: self.drop_item(key, "dropped after registering") and False)

    def add_item(self, key, name, path, sender):
        if key in self.items:
            event("item-registered-again", item=key, sender=sender)
            return
        # A well-known name is looked up even with no sender: in observer mode the key comes
        # from the panel's watcher, and an owner of None would leave the item with no process
        # and no object to read.
        owner = name if name.startswith(":") else self.name_owner(name) or sender
        item = {"key": key, "service": name, "path": path, "owner": owner, "sender": sender,
                "pid": self.pid_of(owner), "registered_at": now()}
        self.items[key] = item
        event("item-registered", item=key, service=name, path=path, owner=owner, sender=sender, pid=item["pid"])
        if self.watcher is not None and self.args.mode == "watcher":
            self.watcher.StatusNotifierItemRegistered(key)
        GLib.idle_add(self.read_item, key, "registered")

    def drop_item(self, key, why):
        item = self.items.pop(key, None)
        if item is None:
            return
        event("item-unregistered", item=key, why=why, pid=item["pid"])
        if self.watcher is not None and self.args.mode == "watcher":
            self.watcher.StatusNotifierItemUnregistered(key)

    def register_host(self, service, sender):
        had = bool(self.hosts)
        self.hosts[service] = sender
        event("host-registered", service=service, sender=sender)
        if not had and self.watcher is not None:
            self.watcher.StatusNotifierHostRegistered()

    def set_host_registered(self, registered):
        """Lets the watcher run without a host (False) or with us as host again (True)."""
        if registered and not self.hosts:
            self.become_host()
        elif not registered and self.hosts:
            self.hosts.clear()
            if self.host_name:
                self.bus.release_name(self.host_name)
                self.host_name = None
            event("host-unregistered")
            self.watcher.StatusNotifierHostUnregistered()
        return bool(self.hosts)

    def name_owner_changed(self, name, old, new):
        name, old, new = str(name), str(old), str(new)
        if old and not new:
            for key, item in list(self.items.items()):
                if item["owner"] == old or item["service"] == name:
                    self.drop_item(key, "owner left the bus")
            for service, owner in list(self.hosts.items()):
                if owner == old and self.watcher is not None:
                    del self.hosts[service]
                    if not self.hosts:
                        self.watcher.StatusNotifierHostUnregistered()
        if name == WATCHER_NAME and self.args.mode == "observer":
            event("watcher-owner", owner=new)
            if not new:
                for key in list(self.items):
                    self.drop_item(key, "watcher left the bus")
            else:
                GLib.timeout_add(300, lambda: self.follow_watcher() and False)

    def watcher_item_registered(self, key, sender=None):
        key = str(key)
        name, path = split_service(key, None)
        self.add_item(key, name, path, name if name.startswith(":") else None)

    def watcher_item_unregistered(self, key, sender=None):
        self.drop_item(str(key), "the watcher said so")

    # -- items -----------------------------------------------------------------------------

    def name_owner(self, name):
        try:
            return str(self.dbus_proxy.GetNameOwner(name, dbus_interface=BUS_NAME, timeout=2))
        except dbus.exceptions.DBusException:
            return None

    def pid_of(self, name):
        if not name:
            return None
        try:
            return int(self.dbus_proxy.GetConnectionUnixProcessID(name, dbus_interface=BUS_NAME, timeout=2))
        except dbus.exceptions.DBusException:
            return None

    def item_for(self, key=None, pid=None):
        if key is not None:
            if key not in self.items:
                raise KeyError("no item %s (have %s)" % (key, list(self.items)))
            return self.items[key]
        matching = [i for i in self.items.values() if pid is None or i["pid"] == pid]
        if not matching:
            raise KeyError("no item of pid %s (have %s)" % (pid, list(self.items)))
        return matching[-1]

    def proxy(self, item, path=None):
        return self.bus.get_object(item["owner"], path or item["path"], introspect=False)

    def read_item(self, key, why, done=None):
        item = self.items.get(key)
        if item is None:
            if done:
                done(None, "no item %s" % key)
            return False

        def got(props):
            item["properties"] = item_properties(props)
            event("item-properties", item=key, why=why, properties=item["properties"])
            if done:
                done(item["properties"], None)

        def failed(error):
            event("item-unreadable", item=key, why=why, error=error.get_dbus_name())
            if done:
                done(None, "%s: %s" % (error.get_dbus_name(), error.get_dbus_message()))

        self.proxy(item).GetAll(ITEM_IFACE, dbus_interface=PROPS_IFACE, reply_handler=got,
                                error_handler=failed, byte_arrays=True, timeout=CALL_TIMEOUT)
        return False

    def item_signal(self, *args, sender=None, path=None, member=None):
        sender, path = str(sender), str(path)
        for key, item in self.items.items():
            if item["owner"] == sender:
                event("item-signal", item=key, signal=member, path=path, args=plain(list(args)))
                if member.startswith("New"):
                    self.read_item(key, member)

    # -- commands --------------------------------------------------------------------------

    def stdin_ready(self, fd, condition):
        chunk = os.read(fd, 65536) if condition & GLib.IO_IN else b""
        if not chunk:
            loop.quit()
            return False
        self.buffer += chunk
        while b"\n" in self.buffer:
            line, self.buffer = self.buffer.split(b"\n", 1)
            if line.strip():
                self.command(json.loads(line))
        return True

    def command(self, request):
        cid = request.get("id")

        def answer(result=None, error=None):
            if error is None:
                emit({"id": cid, "ok": True, "result": result})
            else:
                emit({"id": cid, "ok": False, "error": error})

        try:
            handler = getattr(self, "cmd_" + request["cmd"].replace("-", "_"))
            handler(request, answer)
        except Exception as error:  # noqa: BLE001 - every fault is the test's to see
            answer(error="%s: %s" % (type(error).__name__, error))

    def cmd_items(self, request, answer):
        answer([{k: v for k, v in item.items()} for item in self.items.values()])

    def cmd_watcher_state(self, request, answer):
        answer({"items": self.item_keys(), "hosts": dict(self.hosts),
                "host_registered": bool(self.hosts)})

    def cmd_set_host_registered(self, request, answer):
        answer(self.set_host_registered(bool(request["registered"])))

    def cmd_refuse_registrations(self, request, answer):
        self.refusals = int(request["count"])
        answer(True)

    def cmd_drop_registrations(self, request, answer):
        self.drops = int(request["count"])
        self.drop_after_ms = int(request.get("after_ms", 100))
        answer(True)

    def cmd_announce_unregistered(self, request, answer):
        # A word of a drop the watcher did not make (late, or said twice): the item stays.
        item = self.item_for(request.get("item"), request.get("pid"))
        event("item-unregistered-announced", item=item["key"], pid=item["pid"])
        self.watcher.StatusNotifierItemUnregistered(item["key"])
        answer(True)

    def cmd_announce_host(self, request, answer):
        # A host that starts anew within the same watcher says so again.
        event("host-announced")
        self.watcher.StatusNotifierHostRegistered()
        answer(True)

    def cmd_drop_item(self, request, answer):
        item = self.item_for(request.get("item"), request.get("pid"))
        self.drop_item(item["key"], "dropped by the test")
        answer(True)

    def cmd_properties(self, request, answer):
        item = self.item_for(request.get("item"), request.get("pid"))
        self.read_item(item["key"], "asked", lambda props, error: answer(props, error))

    def _call(self, answer, proxy, method, args, interface, signature=None, convert=plain):
        started = now()

        def replied(*result):
            answer({"elapsed": now() - started, "sent": started,
                    "value": convert(result[0] if len(result) == 1 else list(result))})

        def failed(error):
            answer({"elapsed": now() - started, "sent": started, "error": error.get_dbus_name(),
                    "message": str(error.get_dbus_message())})

        kwargs = {"dbus_interface": interface, "reply_handler": replied, "error_handler": failed,
                  "timeout": CALL_TIMEOUT}
        if signature is not None:
            kwargs["signature"] = signature
        getattr(proxy, method)(*args, **kwargs)

    def cmd_call(self, request, answer):
        """Calls a method of the item: Activate, ContextMenu, SecondaryActivate (x, y) or Scroll."""
        item = self.item_for(request.get("item"), request.get("pid"))
        method = request["method"]
        args = request.get("args", [])
        signatures = {"Activate": "ii", "ContextMenu": "ii", "SecondaryActivate": "ii", "Scroll": "is"}
        self._call(answer, self.proxy(item), method, args, ITEM_IFACE, signatures.get(method))

    def _menu(self, request):
        item = self.item_for(request.get("item"), request.get("pid"))
        path = (item.get("properties") or {}).get("Menu") or request.get("menu")
        if not path:
            raise KeyError("the item's Menu property has not been read yet")
        return self.proxy(item, path)

    def cmd_layout(self, request, answer):
        proxy = self._menu(request)

        def tree(result):
            revision, root = result
            return {"revision": int(revision), "root": menu_tree(root)}

        self._call(answer, proxy, "GetLayout", [request.get("parent", 0), request.get("depth", -1), []],
                   MENU_IFACE, "iias", convert=tree)

    def cmd_about_to_show(self, request, answer):
        self._call(answer, self._menu(request), "AboutToShow", [request.get("menu_id", 0)], MENU_IFACE, "i")

    def cmd_menu_event(self, request, answer):
        args = [request["menu_id"], request["event"], dbus.Int32(0, variant_level=1), request.get("timestamp", 0)]
        self._call(answer, self._menu(request), "Event", args, MENU_IFACE, "isvu")

    def cmd_quit(self, request, answer):
        answer(True)
        loop.quit()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", choices=("watcher", "observer"), default="watcher")
    parser.add_argument("--no-host", action="store_true")
    parser.add_argument("--race-ms", type=int, default=0)
    parser.add_argument("--drop-first", type=int, default=0)
    parser.add_argument("--refuse-first", type=int, default=0)
    args = parser.parse_args()
    DBusGMainLoop(set_as_default=True)
    global loop
    loop = GLib.MainLoop()
    Host(args).start()
    loop.run()


if __name__ == "__main__":
    main()
