// One line of a receipts table: date, number, client over service, badges
// and amount, and a strip of quick actions that shows on hover or focus.
import type { CSSProperties, MouseEvent, ReactNode } from 'react';
import type { Receipt } from '../../commands';
import { formatDateLabel } from '../../format';
import { BanIcon, CheckCircleIcon, CopyIcon, cx, DownloadIcon, LineButton, PrinterIcon, UnpaidBadge, VoidBadge } from '../../kit';
import { ClientServiceCell, ReceiptAmount, ReceiptNumberCell } from './receiptCells';

/** The width of a line's strip of quick actions. */
const actionStripWidth = 150;

/** The column template of the lines and of their table header: the last
 *  column is the action strip's whenever the lines have one, so that each
 *  title stands over its column. */
export const receiptColumns = (withActions: boolean) => `110px 92px 1fr 130px ${withActions ? `${actionStripWidth}px` : 'auto'}`;

/** A line's height as drawn (two lines of text, its padding and rule), the
 *  first guess of a long list before its lines are measured. */
export const receiptLineHeight = 61;

export interface ReceiptRowActions {
  onMarkPaid?: (receipt: Receipt) => void;
  onPrint?: (receipt: Receipt) => void;
  onSavePdf?: (receipt: Receipt) => void;
  onDuplicate?: (receipt: Receipt) => void;
  onVoid?: (receipt: Receipt) => void;
}

/** A small icon button named by its title; its click stays off the row. */
export function RowIconButton({ title, onClick, danger = false, children }: { title: string; onClick: () => void; danger?: boolean; children: ReactNode }) {
  return (
    <button
      type="button"
      title={title}
      aria-label={title}
      onClick={(event: MouseEvent) => {
        event.stopPropagation();
        onClick();
      }}
      className={cx(
        'rounded p-1.5 text-paper-faint transition-colors',
        danger ? 'hover:bg-void/10 hover:text-void' : 'hover:bg-surface-2 hover:text-paper',
      )}
    >
      {children}
    </button>
  );
}

export interface ReceiptRowProps {
  receipt: Receipt;
  onOpen: (receipt: Receipt) => void;
  actions?: ReceiptRowActions;
  /** The line's place in the list, measured through `measure` once drawn. */
  index: number;
  measure: (element: Element | null) => void;
  /** Where the line stands in its list. */
  place: CSSProperties;
  /** The entry animation, which only the list's first lines have. */
  entry: { className: string; style: CSSProperties };
}

export function ReceiptRow({ receipt, onOpen, actions, index, measure, place, entry }: ReceiptRowProps) {
  const isVoid = receipt.status === 'void';
  const unpaid = !isVoid && !receipt.paid;
  const hasActions = actions !== undefined && Object.values(actions).some((a) => a !== undefined);
  return (
    // Space is left to scroll the long list, as it does on any page.
    <LineButton
      onOpen={() => onOpen(receipt)}
      data-receipt={receipt.receipt_number}
      data-index={index}
      ref={measure}
      className={cx('ledger-row group grid cursor-pointer items-center gap-3 px-4 py-3 text-left transition-colors hover:bg-surface-2/60', entry.className)}
      style={{ gridTemplateColumns: receiptColumns(hasActions), ...place, ...entry.style }}
    >
      <div className="tabular font-mono text-xs text-paper-faint">{formatDateLabel(receipt.date)}</div>
      <ReceiptNumberCell receipt={receipt} />
      <ClientServiceCell receipt={receipt} />
      <div className="flex items-center justify-end gap-2">
        {isVoid && <VoidBadge />}
        {unpaid && <UnpaidBadge />}
        <ReceiptAmount receipt={receipt} />
      </div>
      <div>
        {hasActions && (
          <div className="flex justify-end gap-0.5 opacity-0 transition-opacity group-hover:opacity-100 group-focus:opacity-100 group-focus-within:opacity-100">
            {actions.onMarkPaid && unpaid && (
              <RowIconButton title="Mark paid" onClick={() => actions.onMarkPaid?.(receipt)}>
                <CheckCircleIcon className="text-mint-deep" />
              </RowIconButton>
            )}
            {actions.onPrint && (
              <RowIconButton title="Print" onClick={() => actions.onPrint?.(receipt)}>
                <PrinterIcon />
              </RowIconButton>
            )}
            {actions.onSavePdf && (
              <RowIconButton title="Save PDF" onClick={() => actions.onSavePdf?.(receipt)}>
                <DownloadIcon />
              </RowIconButton>
            )}
            {actions.onDuplicate && (
              <RowIconButton title="Duplicate" onClick={() => actions.onDuplicate?.(receipt)}>
                <CopyIcon />
              </RowIconButton>
            )}
            {actions.onVoid && !isVoid && (
              <RowIconButton title="Void" onClick={() => actions.onVoid?.(receipt)} danger>
                <BanIcon />
              </RowIconButton>
            )}
          </div>
        )}
      </div>
    </LineButton>
  );
}
