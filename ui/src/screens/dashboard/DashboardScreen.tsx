// The start screen: this month's collections, the year's and all-time
// figures, the actions needed, the last six months, the directory counts and
// the newest receipts. Four loads run at once and each draws as it arrives.
import { useRef } from 'react';
import type { Receipt } from '../../commands';
import { ActionNeededCard } from './ActionNeededCard';
import { DashboardHeader } from './DashboardHeader';
import { DirectoryCard } from './DirectoryCard';
import { MonthBarsCard } from './MonthBarsCard';
import { MonthPanel } from './MonthPanel';
import { NewReceiptCard } from './NewReceiptCard';
import { RecentReceiptsCard } from './RecentReceiptsCard';
import { actionsCount } from './rules';
import { StatCards } from './StatCards';
import { useDashboardLoads } from './useDashboardLoads';

export interface DashboardScreenProps {
  onNewReceipt: () => void;
  onOpenReceipt: (receipt: Receipt) => void;
  onViewAll: () => void;
  onOpenDirectory: () => void;
  onOpenSettings: () => void;
  onBillPerson: (person: { name: string; contact: string }) => void;
}

export function DashboardScreen({ onNewReceipt, onOpenReceipt, onViewAll, onOpenDirectory, onOpenSettings, onBillPerson }: DashboardScreenProps) {
  const { stats, reminders, recent, unpaid, name, statsFailure, receiptsFailure, reloadReceipts } = useDashboardLoads();
  const actionCard = useRef<HTMLDivElement | null>(null);

  const count = actionsCount(reminders, unpaid);
  const now = new Date();
  const scrollToActions = () => actionCard.current?.scrollIntoView({ behavior: 'smooth', block: 'center' });

  return (
    <div className="view-enter mx-auto max-w-[1400px]">
      <DashboardHeader now={now} name={name} actionsCount={count} onBell={scrollToActions} />

      <div className="mt-6 grid gap-5" style={{ gridTemplateColumns: 'minmax(0, 1fr) 300px' }}>
        <div className="@container min-w-0">
          <MonthPanel stats={stats} failure={statsFailure} now={now} />
          <StatCards stats={stats} failed={statsFailure !== null} />
        </div>
        <NewReceiptCard onNewReceipt={onNewReceipt} />
      </div>

      {count > 0 && (
        <ActionNeededCard
          ref={actionCard}
          count={count}
          reminders={reminders}
          unpaid={unpaid}
          onOpenSettings={onOpenSettings}
          onViewAll={onViewAll}
          onBillPerson={onBillPerson}
        />
      )}

      <div className="mt-5 grid gap-5" style={{ gridTemplateColumns: 'minmax(0, 1fr) 300px' }}>
        <MonthBarsCard monthly={stats?.monthly ?? []} />
        <DirectoryCard stats={stats} onOpenDirectory={onOpenDirectory} />
      </div>

      <RecentReceiptsCard recent={recent} failure={receiptsFailure} reloadReceipts={reloadReceipts} onOpenReceipt={onOpenReceipt} onViewAll={onViewAll} />
    </div>
  );
}
