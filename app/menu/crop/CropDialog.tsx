import { useEffect, useRef, useState } from "react";
import { Check } from "lucide-react";
import ReactCrop, { convertToPercentCrop, type PercentCrop, type PixelCrop } from "react-image-crop";
import "react-image-crop/dist/ReactCrop.css";
import { Button, Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle, useI18n } from "../../core";
import { cropToFiles, initialSelection, type CropResult } from "./cropImage";

export interface CropDialogProps {
  imageSrc: string | null;
  open: boolean;
  onClose: () => void;
  onCropComplete: (result: CropResult) => void;
}

/** Frames a square of the chosen picture and hands back its JPEG (at most 900 × 900) and a small copy. */
export function CropDialog({ imageSrc, open, onClose, onCropComplete }: CropDialogProps) {
  const { t } = useI18n();
  const imageRef = useRef<HTMLImageElement>(null);
  const [crop, setCrop] = useState<PercentCrop>();
  const [completed, setCompleted] = useState<PixelCrop | null>(null);
  const [busy, setBusy] = useState(false);

  // A new picture never keeps the selection of the one before.
  useEffect(() => {
    setCrop(undefined);
    setCompleted(null);
  }, [imageSrc]);

  const onLoad = (event: React.SyntheticEvent<HTMLImageElement>) => {
    const { width, height } = event.currentTarget;
    const start = { unit: "px" as const, ...initialSelection(width, height) };
    setCrop(convertToPercentCrop(start, width, height));
    setCompleted(start);
  };

  const apply = async () => {
    const image = imageRef.current;
    if (!image || !completed || busy || !image.complete || image.naturalWidth === 0) return;
    setBusy(true);
    const result = await cropToFiles(image, completed, { width: image.width, height: image.height });
    setBusy(false);
    if (result) onCropComplete(result);
  };
  const applyRef = useRef(apply);
  applyRef.current = apply;

  // Return applies the crop, as the dialog's one action; a focused button keeps its own Return.
  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Enter" || (event.target instanceof HTMLElement && event.target.closest("button, input, textarea, select"))) return;
      event.preventDefault();
      void applyRef.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open]);

  return (
    <Dialog open={open} onOpenChange={(next) => !next && onClose()}>
      <DialogContent onClose={onClose} className="max-w-2xl">
        <DialogHeader>
          <DialogTitle>{t("image_crop.title")}</DialogTitle>
        </DialogHeader>
        <DialogBody data-crop-dialog className="flex min-h-[400px] items-center justify-center bg-black p-0">
          {imageSrc && (
            <ReactCrop crop={crop} aspect={1} keepSelection ruleOfThirds
              onChange={(_pixels, percent) => setCrop(percent)} onComplete={(pixels) => setCompleted(pixels)}>
              <img ref={imageRef} src={imageSrc} alt={t("image_crop.preview_alt")} onLoad={onLoad} className="max-h-[60vh] max-w-full" />
            </ReactCrop>
          )}
        </DialogBody>
        <DialogFooter>
          <Button className="w-full" onClick={() => void apply()} disabled={busy || !completed} data-apply-crop>
            <Check className="size-4" />
            {t("image_crop.apply")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
