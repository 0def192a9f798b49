/** Encodings a printer can take, with the fixed (untranslated) labels staff choose from. */
export const CHARACTER_SETS: readonly { value: string; label: string }[] = [
  { value: "windows-1252", label: "Windows-1252 (North America/Western Europe)" },
  { value: "US-ASCII", label: "US-ASCII (North America/Legacy)" },
  { value: "UTF-8", label: "UTF-8 (Universal/Modern)" },
  { value: "GBK", label: "GBK (Simplified Chinese)" },
  { value: "Big5", label: "Big5 (Traditional Chinese)" },
  { value: "EUC-KR", label: "EUC-KR (Korean)" },
  { value: "Shift_JIS", label: "Shift_JIS (Japanese)" },
  { value: "windows-874", label: "TIS-620/Windows-874 (Thai)" },
  { value: "windows-1258", label: "Windows-1258 (Vietnamese)" },
  { value: "windows-1256", label: "Windows-1256 (Arabic)" },
  { value: "windows-1255", label: "Windows-1255 (Hebrew)" },
  { value: "ISO-8859-2", label: "ISO-8859-2 (Central/Eastern Europe)" },
  { value: "ISO-8859-7", label: "ISO-8859-7 (Greek)" },
  { value: "ISO-8859-9", label: "ISO-8859-9 (Turkish)" },
];
