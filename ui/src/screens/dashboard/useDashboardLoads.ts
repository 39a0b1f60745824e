// The dashboard's loads, taken when the screen is created: the stats, the
// reminders, the greeting's name and the receipts (the newest five and the
// unpaid ones). Each is drawn as it arrives; a failed one stays empty and
// goes to the console, and a failed stats or receipts load keeps its text
// for the screen to show where those figures or lines would be.
import { useCallback, useEffect, useState } from 'react';
import { errorText, listReceipts, type Receipt, type Reminders, type Stats } from '../../commands';
import { greetingName, receiptLoad, type UnpaidSummary } from './rules';
import { takeDashboardLoads } from './startLoads';

export interface DashboardLoads {
  stats: Stats | null;
  reminders: Reminders | null;
  recent: Receipt[];
  unpaid: UnpaidSummary;
  name: string;
  /** The text of the failed stats load, null while none failed. */
  statsFailure: string | null;
  /** The text of the last receipts load when it failed, else null. */
  receiptsFailure: string | null;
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
  const [statsFailure, setStatsFailure] = useState<string | null>(null);
  const [receiptsFailure, setReceiptsFailure] = useState<string | null>(null);

  const showReceipts = useCallback((receipts: Promise<Receipt[]>) => {
    receipts.then(
      (all) => {
        const load = receiptLoad(all);
        setRecent(load.recent);
        setUnpaid(load.unpaid);
        setReceiptsFailure(null);
      },
      (reason: unknown) => {
        console.error(reason);
        setReceiptsFailure(errorText(reason));
      },
    );
  }, []);

  useEffect(() => {
    const loads = takeDashboardLoads();
    loads.stats.then(setStats, (reason: unknown) => {
      console.error(reason);
      setStatsFailure(errorText(reason));
    });
    loads.reminders.then(setReminders, (reason: unknown) => console.error(reason));
    loads.profile.then(
      (profile) => setName(greetingName(typeof profile.name === 'string' ? profile.name : '')),
      () => undefined,
    );
    showReceipts(loads.receipts);
  }, [showReceipts]);

  const reloadReceipts = useCallback(() => showReceipts(listReceipts()), [showReceipts]);

  return { stats, reminders, recent, unpaid, name, statsFailure, receiptsFailure, reloadReceipts };
}
