// Public surface of the tables subsystem: the table drawing, status styles and session panel that other
// views reuse, and the diner link a table's QR code carries. Its pages join the console in routes.tsx.
export { TablePreview, type TablePreviewProps } from "./drawing/TablePreview";
export { tableStatusStyle, shownStatus, TONE_CLASSES, type TableStatusStyle } from "./model/status";
export { TableSessionPanel, type PanelTable } from "./panel/TableSessionPanel";
export { dinerLink } from "./model/dinerLink";
