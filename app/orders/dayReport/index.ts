// Public surface of the closing report: the page, the default import of its route.
export { default } from "./DayReportPage";
