// What a receipt shows in any line of receipts: its number, the client over
// the service, and the amount. A void receipt keeps its line, its name and
// amount struck through, so the numbers run on without a gap.
import type { Receipt } from '../../commands';
import { formatCurrency } from '../../format';
import { cx, TypedName } from '../../kit';

export function ReceiptNumberCell({ receipt }: { receipt: Receipt }) {
  return <div className="font-mono text-xs font-medium text-mint-deep">{receipt.receipt_number}</div>;
}

export function ClientServiceCell({ receipt }: { receipt: Receipt }) {
  return (
    <div className="min-w-0">
      <div className={cx('truncate text-sm text-paper', receipt.status === 'void' && 'line-through opacity-60')}>
        <TypedName>{receipt.client_name}</TypedName>
      </div>
      <div className="truncate text-xs text-paper-faint">{receipt.service_description}</div>
    </div>
  );
}

export function ReceiptAmount({ receipt }: { receipt: Receipt }) {
  return (
    <span className={cx('tabular font-mono text-sm', receipt.status === 'void' ? 'text-paper-faint line-through' : 'text-paper')}>
      {formatCurrency(receipt.amount)}
    </span>
  );
}
