// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { stripScripts } from "./header";
import { inAppLinkTarget } from "./navigation";

function clickOn(html: string, init: MouseEventInit = {}) {
  document.body.innerHTML = html;
  const target = document.querySelector("[data-target]") ?? document.body.firstElementChild!;
  const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init });
  Object.defineProperty(event, "target", { value: target });
  return event;
}

describe("in-app link handling", () => {
  it.each([
    ["a plain relative link", `<a href="/orders"><span data-target>x</span></a>`, {}, "/orders"],
    ["an external https link", `<a href="https://example.com">x</a>`, {}, null],
    ["a mail link", `<a href="mailto:a@b.c">x</a>`, {}, null],
    ["a fragment link", `<a href="#/login">x</a>`, {}, null],
    ["a link opening elsewhere", `<a href="/orders" target="_blank">x</a>`, {}, null],
    ["a link with _self target", `<a href="/orders" target="_self">x</a>`, {}, "/orders"],
    ["a download link", `<a href="/file" download>x</a>`, {}, null],
    ["a ctrl-click", `<a href="/orders">x</a>`, { ctrlKey: true }, null],
    ["a middle click", `<a href="/orders">x</a>`, { button: 1 }, null],
    ["a click outside any link", `<div>x</div>`, {}, null],
  ])("%s", (_label, html, init, expected) => {
    expect(inAppLinkTarget(clickOn(html, init))).toBe(expected);
  });

  it("ignores a click some handler already cancelled", () => {
    const event = clickOn(`<a href="/orders">x</a>`);
    event.preventDefault();
    expect(inAppLinkTarget(event)).toBeNull();
  });
});

describe("legacy header html", () => {
  it("loses every script element and keeps the rest", () => {
    expect(stripScripts(`<button>Save</button><script>alert(1)</script><b>x</b>`)).toBe("<button>Save</button><b>x</b>");
  });
});
