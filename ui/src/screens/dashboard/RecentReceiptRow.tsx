// One of the dashboard's newest receipts: the whole line opens it, and an
// unpaid one carries its own "Mark paid" button.
import type { MouseEvent } from 'react';
import type { Receipt } from '../../commands';
import { CheckCircleIcon, ChevronRightIcon, LineButton, ReceiptIcon, UnpaidBadge } from '../../kit';
import { ClientServiceCell, ReceiptAmount, ReceiptNumberCell } from '../receipts/receiptCells';
import { monthAndYear } from './rules';

export const recentColumns = '44px 64px 96px 1fr 140px 40px';

export interface RecentReceiptRowProps {
  receipt: Receipt;
  index: number;
  onOpen: (receipt: Receipt) => void;
  onMarkPaid: (receipt: Receipt) => void;
}

export function RecentReceiptRow({ receipt, index, onOpen, onMarkPaid }: RecentReceiptRowProps) {
  const unpaid = receipt.status !== 'void' && !receipt.paid;
  const markPaid = (event: MouseEvent) => {
    event.stopPropagation();
    onMarkPaid(receipt);
  };
  return (
    // Like any button, the line opens with Space as well.
    <LineButton
      onOpen={() => onOpen(receipt)}
      spaceOpens
      data-recent={receipt.receipt_number}
      className="ledger-row row-enter group grid cursor-pointer items-center gap-3 px-5 py-3.5 text-left transition-colors last:border-b-0 hover:bg-surface-2/60"
      style={{ gridTemplateColumns: recentColumns, animationDelay: `${Math.min(index, 10) * 24}ms` }}
    >
      <div className="flex h-9 w-9 items-center justify-center rounded-full bg-mint-soft text-mint-deep">
        <ReceiptIcon />
      </div>
      <div>
        <div className="tabular font-display text-lg font-medium leading-none text-paper">{receipt.date.slice(8, 10)}</div>
        <div className="mt-1 text-[11px] text-paper-faint">{monthAndYear(receipt.date)}</div>
      </div>
      <ReceiptNumberCell receipt={receipt} />
      <ClientServiceCell receipt={receipt} />
      <div className="flex items-center justify-end gap-2">
        {unpaid && <UnpaidBadge />}
        <ReceiptAmount receipt={receipt} />
      </div>
      <div className="flex justify-end">
        {unpaid ? (
          <button
            type="button"
            title="Mark paid"
            aria-label={`Mark ${receipt.receipt_number} paid`}
            onClick={markPaid}
            onKeyDown={(event) => event.stopPropagation()}
            className="flex h-7 w-7 items-center justify-center rounded-full border border-line text-paper-faint transition-colors hover:border-mint-deep/40 hover:bg-mint-soft hover:text-mint-deep"
          >
            <CheckCircleIcon size={13} />
          </button>
        ) : (
          <span className="flex h-7 w-7 items-center justify-center rounded-full border border-line text-paper-faint transition-colors group-hover:border-mint-deep/40 group-hover:text-mint-deep">
            <ChevronRightIcon size={12} />
          </span>
        )}
      </div>
    </LineButton>
  );
}
