import { getDb } from "../store/db";
import { PRUNE_AGE_DAYS } from "./constants";

/** Now moved back by whole calendar days in local time, as ISO text. */
function cutoff(days: number): string {
  const at = new Date();
  at.setDate(at.getDate() - days);
  return at.toISOString();
}

/** Finished, synced orders not changed for `days` days leave the local store. */
export async function pruneOldLocalOrders(days = PRUNE_AGE_DAYS): Promise<void> {
  try {
    const db = getDb();
    const n = await db.orders
      .where("updated_at")
      .below(cutoff(days))
      .filter((o) => o.sync_status === "SYNCED" && (o.status === "COMPLETED" || o.status === "CANCELLED"))
      .delete();
    if (n > 0) console.log(`Pruned ${n} old orders from local db.`);
  } catch (err) {
    console.error("Pruning orders failed:", err);
  }
}

export async function pruneOldLocalServiceRequests(days = PRUNE_AGE_DAYS): Promise<void> {
  try {
    const n = await getDb().serviceRequests.where("created_at").below(cutoff(days)).delete();
    if (n > 0) console.log(`Pruned ${n} old service requests from local db.`);
  } catch (err) {
    console.error("Pruning service_requests failed:", err);
  }
}
