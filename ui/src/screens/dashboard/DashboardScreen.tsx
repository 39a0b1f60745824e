import type { Receipt } from '../../commands';

export interface DashboardScreenProps {
  onNewReceipt: () => void;
  onOpenReceipt: (receipt: Receipt) => void;
  onViewAll: () => void;
  onOpenDirectory: () => void;
  onOpenSettings: () => void;
  onBillPerson: (person: { name: string; contact: string }) => void;
}

// Not drawn yet: the frame shows an empty main area for this view.
export function DashboardScreen(_props: DashboardScreenProps) {
  return null;
}
