// Start-up timing: tells the shell when the page has first been painted.
requestAnimationFrame(() => requestAnimationFrame(() => window.webkit.messageHandlers.vorelTrace.postMessage("paint")));
