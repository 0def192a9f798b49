import { describe, expect, it } from "vitest";
import { cameraErrorText, cameraOriginAllowed } from "./camera";

describe("camera", () => {
  it.each([
    ["https:", "merchant.example.com", true],
    ["vorel:", "app", true],
    ["http:", "localhost", true],
    ["http:", "127.0.0.1", true],
    ["http:", "192.168.1.20", false],
    ["http:", "merchant.example.com", false],
  ])("%s//%s may start the camera: %s", (protocol, hostname, allowed) => {
    expect(cameraOriginAllowed({ protocol, hostname })).toBe(allowed);
  });

  const named = (name: string, message = "") => Object.assign(new Error(message), { name });
  it.each([
    [named("NotAllowedError"), "Camera permission was denied. Please enable camera access in your browser settings."],
    ["Permission denied by system", "Camera permission was denied. Please enable camera access in your browser settings."],
    [named("NotFoundError", "Requested device not found"), "No camera found on this device."],
    [named("NotReadableError"), "Camera is already in use by another application."],
    ["TrackStartError", "Camera is already in use by another application."],
    [named("OverconstrainedError"), "Unable to access camera. Please check your browser settings."],
  ])("%s shows %s", (failure, text) => expect(cameraErrorText(failure)).toBe(text));
});
