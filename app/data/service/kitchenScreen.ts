/** "All stations" as a kitchen screen's choice. */
export const ALL_STATIONS = "*";

const stationKey = (merchantId: string) => `m_vorel_kitchen_station:${merchantId}`;

/**
 * The station this console's kitchen screen shows for the store ("" for lines of no station,
 * `ALL_STATIONS` for all): a bar screen stays on the bar across reloads.
 */
export function readKitchenStation(merchantId: string | null | undefined): string {
  return (merchantId && localStorage.getItem(stationKey(merchantId))) ?? ALL_STATIONS;
}

export function saveKitchenStation(merchantId: string, choice: string): void {
  localStorage.setItem(stationKey(merchantId), choice);
}
