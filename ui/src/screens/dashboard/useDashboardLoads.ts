// The dashboard's loads, taken when the screen is created: the stats, the
// reminders, the greeting's name and the receipts (the newest five and the
// unpaid ones). Each is drawn as it arrives; a failed one stays empty.
import { useCallback, useEffect, useState } from 'react';
import { listReceipts, type Receipt, type Reminders, type Stats } from '../../commands';
import { greetingName, receiptLoad, type UnpaidSummary } from './rules';
import { takeDashboardLoads } from './startLoads';

export interface DashboardLoads {
  stats: Stats | null;
  reminders: Reminders | null;
  recent: Receipt[];
  unpaid: UnpaidSummary;
  name: string;
  /** Loads the receipts again (after a mark paid); the stats and the
   *  reminders stay as they are. */
  reloadReceipts: () => void;
}

export function useDashboardLoads(): DashboardLoads {
  const [stats, setStats] = useState<Stats | null>(null);
  const [reminders, setReminders] = useState<Reminders | null>(null);
  const [recent, setRecent] = useState<Receipt[]>([]);
  const [unpaid, setUnpaid] = useState<UnpaidSummary>({ count: 0, sum: 0 });
  const [name, setName] = useState('');

  const showReceipts = useCallback((receipts: Promise<Receipt[]>) => {
    receipts.then(
      (all) => {
        const load = receiptLoad(all);
        setRecent(load.recent);
        setUnpaid(load.unpaid);
      },
      (reason: unknown) => console.error(reason),
    );
  }, []);

  useEffect(() => {
    const loads = takeDashboardLoads();
    loads.stats.then(setStats, (reason: unknown) => console.error(reason));
    loads.reminders.then(setReminders, (reason: unknown) => console.error(reason));
    loads.profile.then(
      (profile) => setName(greetingName(typeof profile.name === 'string' ? profile.name : '')),
      () => undefined,
    );
    showReceipts(loads.receipts);
  }, [showReceipts]);

  const reloadReceipts = useCallback(() => showReceipts(listReceipts()), [showReceipts]);

  return { stats, reminders, recent, unpaid, name, reloadReceipts };
}
