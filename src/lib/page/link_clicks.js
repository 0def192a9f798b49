// Links meant to leave the console (target _blank, or clicked with Ctrl or Shift) open in the
// desktop's default handler instead of inside the web view. Runs after the page's own handlers
// (window, bubbling) so clicks the page already handled are left alone.
(() => {
  const SCHEMES = ["http:", "https:", "mailto:", "tel:"];
  const channel = window.webkit.messageHandlers.vorelShell;
  const hrefOf = (node) => {
    if (node instanceof HTMLAnchorElement || node instanceof HTMLAreaElement) return node.href;
    if (node instanceof SVGAElement) return node.href.animVal;
    return null;
  };
  window.addEventListener("click", (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.composedPath().find((node) => hrefOf(node) !== null);
    if (!link) return;
    const target = link.getAttribute("target");
    if (target !== "_blank" && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(hrefOf(link), document.baseURI);
    } catch {
      return;
    }
    if (!SCHEMES.includes(url.protocol)) return;
    event.preventDefault();
    channel
      .postMessage(JSON.stringify({ command: "open_url", args: { url: url.href } }))
      .then((text) => {
        const reply = JSON.parse(text);
        if (!reply.ok) console.error("[shell] could not open " + url.href + ": " + reply.value);
      });
  });
})();
