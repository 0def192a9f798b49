/**
 * Whether live updates flow, kept on the document element as `data-gateway` ("connected" once the
 * gateway admitted this console, "disconnected" after its socket closed), so automation and styles can
 * wait on the state instead of guessing a delay.
 */
export function markGateway(state: "connected" | "disconnected"): void {
  if (typeof document !== "undefined") document.documentElement.dataset.gateway = state;
}
