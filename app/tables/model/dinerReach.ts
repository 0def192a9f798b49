const PRIVATE_V4: readonly [number, number][] = [
  [0x7f000000, 8], [0x0a000000, 8], [0xac100000, 12], [0xc0a80000, 16], [0xa9fe0000, 16], [0x64400000, 10], [0, 8],
];

function ipv4(host: string): number | null {
  const parts = host.split(".");
  if (parts.length !== 4 || !parts.every((p) => /^\d{1,3}$/.test(p) && Number(p) < 256)) return null;
  return parts.reduce((n, p) => n * 256 + Number(p), 0);
}

const inRange = (address: number, [base, bits]: [number, number]) => Math.floor(address / 2 ** (32 - bits)) === Math.floor(base / 2 ** (32 - bits));

/**
 * Whether a phone on the internet may be unable to open this address: a loopback, private, link-local
 * or shared address, a name of this computer or of the local network only, or no address at all.
 */
export function phonesMayNotReach(address: string): boolean {
  let host: string;
  try {
    host = new URL(address).hostname.toLowerCase().replace(/^\[|\]$/g, "");
  } catch {
    return true;
  }
  const v4 = ipv4(host);
  if (v4 !== null) return PRIVATE_V4.some((range) => inRange(v4, range));
  if (host.includes(":")) return host === "::1" || /^f[cd]/.test(host) || /^fe[89ab]/.test(host) || host === "::";
  return host === "localhost" || host.endsWith(".localhost") || host.endsWith(".local") || host.endsWith(".lan") || !host.includes(".");
}
