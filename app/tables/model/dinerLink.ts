/**
 * The address a table's QR code carries: the deployment's diner address, "t/" and the table's token.
 * The configured address may or may not end with "/"; either way one "/" separates it from "t/".
 */
export function dinerLink(frontUrl: string, token: string): string {
  return `${frontUrl.replace(/\/+$/, "")}/t/${token}`;
}

/** The link as staff read it under the code: without its web scheme. */
export const shownLink = (link: string): string => link.replace(/^https?:\/\//i, "");
