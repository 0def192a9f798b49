/**
 * A table's name from a template such as "Table {number}": a number that already carries the
 * template's word ("Table 5", "Bar table") is shown as it is rather than as "Table Table 5".
 */
export function tableLabel(template: string, tableNumber: string): string {
  const number = tableNumber.trim();
  const word = template.replace("{number}", "").trim().toLowerCase();
  const carries = word !== "" && (number.toLowerCase().startsWith(word) || number.toLowerCase().endsWith(word));
  return carries ? number : template.replace("{number}", number);
}

/** The sheet's English heading. */
export const tableHeading = (tableNumber: string): string => tableLabel("Table {number}", tableNumber);
