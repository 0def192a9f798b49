import { prepareZXingModule, readBarcodes, type ReaderOptions } from "zxing-wasm/reader";
import readerWasm from "zxing-wasm/reader/zxing_reader.wasm?url";

// The decoder's WebAssembly ships inside the console's own build: the library would otherwise fetch it
// from a CDN, which counter PCs without internet access (and the shell's own origin) cannot reach.
let prepared = false;
function prepare(): void {
  if (prepared) return;
  prepared = true;
  prepareZXingModule({
    overrides: {
      locateFile: (path: string, prefix: string) => (path.endsWith(".wasm") ? readerWasm : prefix + path),
      instantiateWasm(imports: WebAssembly.Imports, done: (instance: WebAssembly.Instance) => void) {
        fetch(readerWasm)
          .then((response) => response.arrayBuffer())
          .then((bytes) => WebAssembly.instantiate(bytes, imports))
          .then(({ instance }) => done(instance))
          .catch((error) => console.error("[scan] decoder failed to load:", error));
        return {};
      },
    },
  });
}

const OPTIONS: ReaderOptions = { formats: ["QRCode"], maxNumberOfSymbols: 1, tryHarder: true };

/** The text of the first QR code in a picture (a camera frame or an image file), or null. */
export async function decodeQr(picture: ImageData | Blob): Promise<string | null> {
  prepare();
  const [found] = await readBarcodes(picture, OPTIONS);
  return found?.isValid ? found.text : null;
}
