// The five newest receipts; an unpaid one is marked paid from its line.
import { useEffect } from 'react';
import type { Receipt } from '../../commands';
import { Card, EmptyState, LoadFailure, SectionTitle } from '../../kit';
import { useReceiptActions } from '../receipts/useReceiptActions';
import { LinkButton } from './LinkButton';
import { RecentReceiptRow } from './RecentReceiptRow';

export interface RecentReceiptsCardProps {
  recent: readonly Receipt[];
  /** The last receipts load's text when it failed, shown above the lines it
   *  left as they were, and never with the empty ledger's state. */
  failure: string | null;
  reloadReceipts: () => void;
  onOpenReceipt: (receipt: Receipt) => void;
  onViewAll: () => void;
}

export function RecentReceiptsCard({ recent, failure, reloadReceipts, onOpenReceipt, onViewAll }: RecentReceiptsCardProps) {
  // The dashboard has no line for an action's outcome: a failure goes to the console.
  const actions = useReceiptActions();
  useEffect(() => {
    if (actions.message !== null) console.error(actions.message);
  }, [actions.message]);
  const markPaid = async (receipt: Receipt) => {
    actions.setMessage(null);
    if (await actions.setPaid(receipt, true)) reloadReceipts();
  };

  return (
    <Card className="mt-5 overflow-hidden">
      <div className="flex items-center justify-between px-5 pt-4 pb-2">
        <SectionTitle>Recent receipts</SectionTitle>
        <LinkButton onClick={onViewAll}>View all receipts </LinkButton>
      </div>
      {failure !== null && <LoadFailure text={failure} className="px-5 pt-2 pb-4" />}
      {recent.length === 0 ? (
        failure === null && <EmptyState title="The ledger is empty" hint="Create the first receipt to get started." />
      ) : (
        <div data-testid="recent-receipts">
          {recent.map((r, i) => (
            <RecentReceiptRow key={r.id} receipt={r} index={i} onOpen={onOpenReceipt} onMarkPaid={(x) => void markPaid(x)} />
          ))}
        </div>
      )}
    </Card>
  );
}
