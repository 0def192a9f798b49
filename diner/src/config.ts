/** The deployment block the backend writes into the page. */
interface DeploymentConfig {
  url: string;
  anonKey: string;
  webSocketUrl: string;
}

declare global {
  interface Window {
    __DANTRO_CONFIG__?: Partial<DeploymentConfig>;
  }
}

export function deployment(): DeploymentConfig {
  const block = window.__DANTRO_CONFIG__ ?? {};
  return { url: block.url || window.location.origin, anonKey: block.anonKey ?? "", webSocketUrl: block.webSocketUrl ?? "" };
}

/** The table code from "/diner/t/<code>", or null. */
export function tokenFromPath(path: string): string | null {
  const match = /\/t\/([^/?#]+)\/?$/.exec(path);
  return match ? decodeURIComponent(match[1]!) : null;
}
