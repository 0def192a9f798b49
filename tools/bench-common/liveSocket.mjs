// A load client's socket on the gateway (`/ws`): sends its hello once open and is handed back on the
// gateway's first answer, so what follows reaches `onMessage` with the moment it arrived. Needs Node 22,
// or Node 20 with --experimental-websocket.

export function openLiveSocket(url, hello, onMessage) {
  const ws = new WebSocket(url);
  ws.onopen = () => ws.send(JSON.stringify(hello));
  return new Promise((resolve, reject) => {
    ws.onerror = () => reject(new Error(`the live socket at ${url} failed`));
    ws.onmessage = () => {
      ws.onmessage = (e) => e.data !== "pong" && onMessage(JSON.parse(e.data), Date.now());
      resolve(ws);
    };
  });
}
