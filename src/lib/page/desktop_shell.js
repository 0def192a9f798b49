// The desktop shell's page-side client, published as the frozen global `__DESKTOP_SHELL__`:
//   invoke(command, args?)      -> Promise of the reply; rejects with the failure message (a string)
//   isMaximized()               -> Promise<boolean>
//   onResized(handler)          -> unsubscribe function; handler() after every size or maximise change
//   onFocusChanged(handler)     -> unsubscribe function; handler(true) on gaining focus, false on losing it
//   onDownloadFinished(handler) -> unsubscribe function; handler({ok: true, path}) or ({ok: false, message})
//   onCloseRequested(handler)   -> unsubscribe function; handler() when the desktop's close button is pressed
//                                  on a window whose page guards its closing (command set_close_guard)
//   openUrl(url)                -> Promise<null>; http, https, mailto and tel open in the desktop's handler
//   startDragging()             -> Promise<null>; moves the window with the pressed mouse button
// Elements marked as a window-drag region (attribute data-window-drag, or the style
// -webkit-app-region: drag) move the window when pressed and toggle maximise on a double click;
// controls inside them (buttons, links, inputs, anything marked no-drag) keep their clicks.
(() => {
  const channel = window.webkit.messageHandlers.vorelShell;
  const invoke = (command, args = {}) =>
    channel.postMessage(JSON.stringify({ command, args })).then((text) => {
      const reply = JSON.parse(text);
      if (reply.ok) return reply.value;
      throw reply.value;
    });

  const listeners = { resized: new Set(), focus: new Set(), download: new Set(), "close-requested": new Set() };
  const subscribe = (kind, handler) => {
    listeners[kind].add(handler);
    return () => listeners[kind].delete(handler);
  };
  const emit = (kind, payload) => {
    for (const handler of [...listeners[kind]]) {
      try {
        handler(payload);
      } catch (error) {
        console.error("[shell] " + kind + " handler failed", error);
      }
    }
  };

  const shell = {
    invoke,
    isMaximized: () => invoke("is_maximized"),
    onResized: (handler) => subscribe("resized", handler),
    onFocusChanged: (handler) => subscribe("focus", handler),
    onDownloadFinished: (handler) => subscribe("download", handler),
    onCloseRequested: (handler) => subscribe("close-requested", handler),
    openUrl: (url) => invoke("open_url", { url: String(url) }),
    startDragging: () => invoke("start_window_drag"),
  };
  // The shell calls this to deliver window notifications; hidden from enumeration.
  Object.defineProperty(shell, "__emit", { value: emit });
  Object.defineProperty(window, "__DESKTOP_SHELL__", { value: Object.freeze(shell), enumerable: true });

  const NO_DRAG = "button, a, input, select, textarea, label, [role=button], [data-no-window-drag]";
  const regionOf = (element) => {
    if (element.hasAttribute("data-window-drag")) return "drag";
    const style = element.style;
    const value = style.getPropertyValue("-webkit-app-region") || style.getPropertyValue("app-region");
    return value === "drag" || value === "no-drag" ? value : null;
  };
  const inDragRegion = (event) => {
    for (const node of event.composedPath()) {
      if (!(node instanceof Element)) continue;
      if (node.matches(NO_DRAG) || regionOf(node) === "no-drag") return false;
      if (regionOf(node) === "drag") return true;
    }
    return false;
  };
  window.addEventListener("mousedown", (event) => {
    if (event.button !== 0 || event.detail > 1 || !inDragRegion(event)) return;
    event.preventDefault();
    shell.startDragging().catch((error) => console.error("[shell] drag failed", error));
  });
  window.addEventListener("dblclick", (event) => {
    if (event.button !== 0 || !inDragRegion(event)) return;
    invoke("toggle_maximize_window").catch((error) => console.error("[shell] maximise failed", error));
  });
})();
