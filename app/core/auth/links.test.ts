import { describe, expect, it } from "vitest";
import { parseAuthRedirect } from "./authRedirect";
import { resetRedirectUrl } from "./ForgotPasswordDialog";

describe("password-reset redirect address", () => {
  it.each([
    ["the merchant URL without trailing slashes", "https://m.example.com///", { origin: "http://x", pathname: "/" }, "https://m.example.com/#/reset-password"],
    ["the page itself when no merchant URL is set", "", { origin: "http://127.0.0.1:54321", pathname: "/" }, "http://127.0.0.1:54321/#/reset-password"],
    ["the page path kept when it is not the root", "", { origin: "vorel://app", pathname: "/index.html" }, "vorel://app/index.html/#/reset-password"],
  ])("uses %s", (_label, merchantUrl, here, expected) => {
    expect(resetRedirectUrl(merchantUrl, here)).toBe(expected);
  });
});

describe("account e-mail link fragment", () => {
  it("takes the tokens of a recovery link and leads to the reset page", () => {
    expect(parseAuthRedirect("#access_token=a.b.c&expires_in=3600&refresh_token=r1&token_type=bearer&type=recovery")).toEqual({
      route: "/reset-password",
      tokens: { access_token: "a.b.c", refresh_token: "r1" },
    });
  });

  it("sends an expired link to the reset page without tokens, and a sign-up link to sign-in", () => {
    expect(parseAuthRedirect("#error=access_denied&error_code=otp_expired")).toEqual({ route: "/reset-password", tokens: null });
    expect(parseAuthRedirect("#access_token=t&refresh_token=r&type=signup")?.route).toBe("/login");
  });

  it("leaves ordinary routes alone", () => {
    expect(parseAuthRedirect("#/login")).toBeNull();
    expect(parseAuthRedirect("")).toBeNull();
  });
});
