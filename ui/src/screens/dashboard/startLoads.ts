// The start screen's four loads, begun by the page's entry before the first
// render, so the core answers while the frame is being laid out. The first
// dashboard takes them; every later one asks anew.
import { getReminders, getStats, listReceipts, type Receipt, type Reminders, type Stats } from '../../commands';
import { loadBusinessProfile, type BusinessProfile } from '../../stores';

export interface DashboardLoads {
  stats: Promise<Stats>;
  reminders: Promise<Reminders>;
  profile: Promise<BusinessProfile>;
  receipts: Promise<Receipt[]>;
}

let begun: DashboardLoads | null = null;

// Last: the core answers in turn, and the whole list is the longest answer.
function begin(): DashboardLoads {
  return { stats: getStats(), reminders: getReminders(), profile: loadBusinessProfile(), receipts: listReceipts() };
}

/** Starts the loads for the dashboard the page is about to show; resolves
 *  once all four have answered or failed. */
export function startDashboardLoads(): Promise<void> {
  begun = begin();
  // Waiting for them all also keeps a failure from counting as an unhandled
  // rejection before the dashboard takes it and reports it.
  return Promise.allSettled(Object.values(begun)).then(() => undefined);
}

/** The loads started for this dashboard, or new ones. */
export function takeDashboardLoads(): DashboardLoads {
  const loads = begun ?? begin();
  begun = null;
  return loads;
}
