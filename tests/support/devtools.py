"""Headless Chromium driven through its DevTools protocol, for tests and
benchmarks of the web remote: a browser with a profile of its own (its own
cookies), pages in it, script evaluation, touch input and screenshots.
Uses Debian's python3-websocket for the protocol's WebSocket."""
import base64
import itertools
import json
import os
import shutil
import subprocess
import tempfile
import time
import urllib.request

import websocket


class Browser:
    def __init__(self, width=1024, height=768):
        self.profile = tempfile.mkdtemp(prefix="kalvo-chromium-")
        args = ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
                "--no-default-browser-check", "--disable-extensions", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--remote-debugging-port=0",
                "--remote-debugging-address=127.0.0.1", "--user-data-dir=" + self.profile,
                "--window-size=%d,%d" % (width, height), "about:blank"]
        self.proc = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        for _ in range(300):
            if os.path.exists(port_file) and open(port_file).read().strip():
                break
            if self.proc.poll() is not None:
                raise RuntimeError("chromium ended at start")
            time.sleep(0.1)
        self.port = int(open(port_file).read().split()[0])

    def page(self, url, width=None, height=None, touch=True):
        req = urllib.request.Request("http://127.0.0.1:%d/json/new?about:blank" % self.port, method="PUT")
        info = json.loads(urllib.request.urlopen(req, timeout=10).read())
        p = Page(info["webSocketDebuggerUrl"])
        if width:
            p.call("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                   mobile=touch)
        if touch:
            p.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        p.call("Page.enable")
        p.call("Network.enable")
        if url:
            p.goto(url)
        return p

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Page:
    def __init__(self, ws_url):
        self.ws = websocket.create_connection(ws_url, timeout=30, suppress_origin=True)
        self.ids = itertools.count(1)
        self.events = []

    def call(self, method, **params):
        n = next(self.ids)
        self.ws.send(json.dumps({"id": n, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == n:
                if "error" in msg:
                    raise RuntimeError("%s: %s" % (method, msg["error"]))
                return msg.get("result", {})
            self.events.append(msg)

    def goto(self, url, timeout=15):
        self.call("Page.navigate", url=url)
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            href = self.eval("location.href")
            if self.eval("document.readyState") == "complete" and (href != "about:blank") == (url != "about:blank"):
                return
            time.sleep(0.05)
        raise RuntimeError("page did not load: " + url)

    def eval(self, expression):
        r = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in r:
            raise RuntimeError("script failed: %s" % r["exceptionDetails"])
        return r.get("result", {}).get("value")

    def wait(self, expression, timeout=10.0):
        """True once the expression is truthy in the page, False at the bound."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if self.eval(expression):
                return True
            time.sleep(0.02)
        return False

    def rect(self, selector):
        """(x, y, width, height) of the first element the selector finds."""
        return self.eval("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                         " return [r.x, r.y, r.width, r.height]; })()" % json.dumps(selector))

    def touch(self, kind, points):
        """kind: touchStart, touchMove, touchEnd; points: [(x, y, id)]."""
        self.call("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": i, "radiusX": 4, "radiusY": 4, "force": 1}
                               for x, y, i in points])

    def mouse(self, kind, x, y):
        self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)

    def tap(self, selector):
        x, y, w, h = self.rect(selector)
        self.touch("touchStart", [(x + w / 2, y + h / 2, 1)])
        self.touch("touchEnd", [])

    def screenshot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def cookies(self):
        return self.call("Network.getAllCookies")["cookies"]

    def close(self):
        try:
            self.ws.close()
        except OSError:
            pass
