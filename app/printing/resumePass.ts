/** What one pass over owed prints or waiting receipts achieved. */
export interface ResumePass {
  /** Short numbers of the orders whose tickets (or receipts) this pass printed. */
  printed: string[];
  /** Prints still waiting, for a printer that could not be reached. */
  waiting: number;
}
