#!/usr/bin/env python3
"""One WebKitGTK view on one page and nothing else: the least a program built on WebKitGTK
(as many of the web-page wrappers users pick on Linux are) pays to show the portal. The
benchmark holds the program against it as it does against the Qt engine's floor.

    webkit_view.py [--proxy http://127.0.0.1:PORT] [address]

Needs python3-gi and gir1.2-webkit2-4.1 (GTK 3).
"""

import argparse
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402

TITLE = "webkitgtk floor"
# The program's main window size, so every engine paints the same area.
WINDOW_SIZE = (974, 562)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--proxy", help="send every request through this HTTP proxy")
    parser.add_argument("address", nargs="?", default="http://www.zorvani.com/?PG=HOME")
    args = parser.parse_args(argv)

    view = WebKit2.WebView()
    if args.proxy:
        settings = WebKit2.NetworkProxySettings.new(args.proxy, None)
        view.get_website_data_manager().set_network_proxy_settings(WebKit2.NetworkProxyMode.CUSTOM, settings)
    window = Gtk.Window(title=TITLE)
    window.set_default_size(*WINDOW_SIZE)
    window.add(view)
    window.connect("destroy", Gtk.main_quit)
    # Ended by the benchmark with SIGTERM: leave the main loop as a closed window would.
    for signum in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signum, Gtk.main_quit)
    view.load_uri(args.address)
    window.show_all()
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
