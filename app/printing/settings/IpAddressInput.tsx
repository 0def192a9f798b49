import { Fragment, useEffect, useRef, useState, type ClipboardEvent, type KeyboardEvent } from "react";
import { useI18n } from "../../core/i18n/i18n";
import { cx } from "../../core/ui/cx";
import { inputClass } from "../../core/ui/Input";
import { joinOctets, pastedOctets, splitOctets, typedOctet, type Octets } from "./ipOctets";

export interface IpAddressInputProps {
  value: string;
  onChange: (value: string) => void;
  id?: string;
}

const NEXT_BOX_KEYS = new Set([".", " ", "Enter"]);

/** An IPv4 address typed in four boxes; every keystroke reports the dotted text as it stands. */
export function IpAddressInput({ value, onChange, id }: IpAddressInputProps) {
  const { t } = useI18n();
  const [octets, setOctets] = useState<Octets>(() => splitOctets(value));
  const boxes = useRef<(HTMLInputElement | null)[]>([]);

  useEffect(() => {
    if (value !== joinOctets(octets)) setOctets(splitOctets(value));
    // Only an outside change of the value resets the boxes; the boxes' own edits are already in it.
  }, [value]);

  const report = (next: Octets) => {
    setOctets(next);
    onChange(joinOctets(next));
  };
  const focusBox = (index: number) => boxes.current[index]?.focus();

  const type = (index: number, text: string) => {
    const octet = typedOctet(text);
    report(octets.map((o, i) => (i === index ? octet : o)) as Octets);
    if (octet.length === 3 && index < 3) focusBox(index + 1);
  };

  const onKeyDown = (index: number, event: KeyboardEvent<HTMLInputElement>) => {
    if (NEXT_BOX_KEYS.has(event.key)) {
      event.preventDefault();
      // After a three-digit octet the focus has already moved on: that dot must not skip a box.
      const afterAutoAdvance = event.key === "." && octets[index] === "";
      if (index < 3 && !afterAutoAdvance) focusBox(index + 1);
    } else if (event.key === "Backspace" && octets[index] === "" && index > 0) {
      event.preventDefault();
      focusBox(index - 1);
    }
  };

  const onPaste = (event: ClipboardEvent<HTMLInputElement>) => {
    event.preventDefault();
    report(pastedOctets(event.clipboardData.getData("text")));
  };

  return (
    <div className="flex items-center gap-1">
      {octets.map((octet, index) => (
        <Fragment key={index}>
          {index > 0 && <span className="font-bold text-slate-400">.</span>}
          <input
            ref={(el) => {
              boxes.current[index] = el;
            }}
            id={index === 0 ? id : undefined}
            aria-label={t("printer.ip_octet").replace("{n}", String(index + 1))}
            inputMode="numeric"
            maxLength={3}
            placeholder="0"
            value={octet}
            onChange={(event) => type(index, event.target.value)}
            onKeyDown={(event) => onKeyDown(index, event)}
            onPaste={index === 0 ? onPaste : undefined}
            className={cx(inputClass, "min-w-0 flex-1 px-1 text-center tabular-nums")}
          />
        </Fragment>
      ))}
    </div>
  );
}
