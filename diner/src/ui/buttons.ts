export const primaryButton =
  "min-h-12 w-full rounded-xl bg-orange-700 px-4 py-2 text-base leading-tight font-semibold text-white active:bg-orange-800 disabled:opacity-50";
