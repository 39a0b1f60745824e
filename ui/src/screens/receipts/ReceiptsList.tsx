// Every receipt on record, newest first: a search, date and amount filters,
// "Unpaid only", running totals, and quick actions on each line.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { errorText, listReceipts, type Receipt, type ReceiptQuery } from '../../commands';
import { formatCurrency, readAmountBound } from '../../format';
import { Card, cx, DateField, EmptyState, Input, LoadFailure, TableHeader, useLines } from '../../kit';
import { receiptPrefill, type ReceiptPrefill } from '../receipt-form/prefill';
import { receiptColumns, receiptLineHeight, ReceiptRow } from './ReceiptRow';
import { useReceiptActions } from './useReceiptActions';

export interface ReceiptsListProps {
  onOpen: (receipt: Receipt) => void;
  onDuplicate: (prefill: ReceiptPrefill) => void;
}

interface QueryText {
  search: string;
  dateFrom: string;
  dateTo: string;
  amountMin: string;
  amountMax: string;
}

/** The query as the back end reads it: empty texts are left out, and an
 *  amount bound that is no number is sent as null (no bound). */
export function receiptQuery(text: QueryText): ReceiptQuery {
  const query: ReceiptQuery = {};
  if (text.search !== '') query.search = text.search;
  if (text.dateFrom !== '') query.date_from = text.dateFrom;
  if (text.dateTo !== '') query.date_to = text.dateTo;
  const min = readAmountBound(text.amountMin);
  if (min !== undefined) query.amount_min = min;
  const max = readAmountBound(text.amountMax);
  if (max !== undefined) query.amount_max = max;
  return query;
}

const isUnpaid = (r: Receipt) => r.status === 'active' && !r.paid;

const sumActive = (rows: readonly Receipt[]) => rows.reduce((sum, r) => (r.status === 'active' ? sum + r.amount : sum), 0);

export function ReceiptsList({ onOpen, onDuplicate }: ReceiptsListProps) {
  const [text, setText] = useState<QueryText>({ search: '', dateFrom: '', dateTo: '', amountMin: '', amountMax: '' });
  const [rows, setRows] = useState<Receipt[]>([]);
  const [loaded, setLoaded] = useState(false);
  // The last load's failure: the lines stay, but no total or empty state
  // speaks for a ledger that was not read.
  const [failure, setFailure] = useState<string | null>(null);
  const [showFilters, setShowFilters] = useState(false);
  const receiptActions = useReceiptActions();
  const { message, setMessage } = receiptActions;

  const [unpaidOnly, setUnpaidOnly] = useState(false);
  // Worked out once per answer, not on every scroll of the lines.
  const shown = useMemo(() => (unpaidOnly ? rows.filter(isUnpaid) : rows), [rows, unpaidOnly]);
  const unpaidSum = useMemo(() => sumActive(rows.filter(isUnpaid)), [rows]);
  const shownSum = useMemo(() => sumActive(shown), [shown]);
  const rowKey = useCallback((index: number) => shown[index]?.id ?? index, [shown]);
  const { attach, indexes, box, place, measure, entry, restart } = useLines(shown.length, receiptLineHeight, rowKey);

  // A new query starts again at the top; a reload after an action on a line
  // keeps the list where it was, so the user stays where they were.
  const load = useCallback((query: ReceiptQuery, keepPlace = false) => {
    listReceipts(query).then(
      (answer) => {
        setRows(answer);
        setLoaded(true);
        setFailure(null);
        if (!keepPlace) restart();
      },
      (reason: unknown) => {
        console.error(reason);
        setFailure(errorText(reason));
      },
    );
  }, [restart]);

  // Typing settles for 150 ms before the list is asked again.
  useEffect(() => {
    const timer = setTimeout(() => load(receiptQuery(text)), 150);
    return () => clearTimeout(timer);
  }, [text, load]);

  const set = (key: keyof QueryText) => (value: string) => setText((t) => ({ ...t, [key]: value }));
  const filtered = text.dateFrom !== '' || text.dateTo !== '' || text.amountMin !== '' || text.amountMax !== '';
  const narrowed = text.search !== '' || filtered;

  const count = `${shown.length} receipt${shown.length === 1 ? '' : 's'}${unpaidOnly ? ' unpaid' : narrowed ? ' matching' : ''}`;

  const actions = {
    onMarkPaid: async (r: Receipt) => {
      if (!(await receiptActions.setPaid(r, true))) return;
      setMessage(`${r.receipt_number} marked paid.`);
      load(receiptQuery(text), true);
    },
    onPrint: (r: Receipt) => receiptActions.print(r),
    onSavePdf: (r: Receipt) => receiptActions.save(r),
    onDuplicate: (r: Receipt) => onDuplicate(receiptPrefill(r)),
    onVoid: async (r: Receipt) => {
      if (await receiptActions.voidAfterQuestion(r)) load(receiptQuery(text), true);
    },
  };

  let empty: { title: string; hint: string } | null = null;
  if (loaded && shown.length === 0) {
    if (unpaidOnly) empty = { title: 'No unpaid receipts', hint: 'Everything on record is settled.' };
    else if (narrowed) empty = { title: 'No receipts found', hint: 'Try a different search or clear the filters.' };
    else empty = { title: 'No receipts found', hint: 'Create the first receipt to get started.' };
  }

  return (
    <div className="view-enter mx-auto max-w-4xl">
      <div className="flex items-end justify-between gap-4">
        <div>
          <h1 className="font-display text-2xl font-medium text-paper">Receipts</h1>
          <p className="mt-0.5 text-sm text-paper-dim">Every receipt on record — search, reprint, or duplicate.</p>
        </div>
        <div className="flex shrink-0 items-center gap-3 whitespace-nowrap">
          <button
            type="button"
            aria-pressed={unpaidOnly}
            onClick={() => {
              setUnpaidOnly((on) => !on);
              restart();
            }}
            className={cx(
              'rounded-full border px-3 py-1 text-xs font-medium transition-colors',
              unpaidOnly ? 'border-amber/50 bg-amber-soft text-amber' : 'border-line text-paper-dim hover:text-paper',
            )}
          >
            Unpaid only
          </button>
          <button type="button" onClick={() => setShowFilters((on) => !on)} className="text-xs font-medium text-paper-dim transition-colors hover:text-paper">
            {showFilters ? 'Hide filters' : filtered ? 'Filters · active' : 'Filters'}
          </button>
        </div>
      </div>

      <Input
        className="mt-4"
        type="search"
        value={text.search}
        onChange={(e) => set('search')(e.target.value)}
        placeholder="Search by client, receipt number, or service…"
      />
      {showFilters && (
        // Four in a row where each shows its pattern whole; two and two in a
        // narrow window at a large text size.
        <div className="unfold mt-3 grid grid-cols-[repeat(auto-fit,minmax(10rem,1fr))] gap-3">
          <DateField aria-label="From date" value={text.dateFrom} onChange={set('dateFrom')} />
          <DateField aria-label="To date" value={text.dateTo} onChange={set('dateTo')} />
          <Input inputMode="decimal" placeholder="Min ₹" value={text.amountMin} onChange={(e) => set('amountMin')(e.target.value)} />
          <Input inputMode="decimal" placeholder="Max ₹" value={text.amountMax} onChange={(e) => set('amountMax')(e.target.value)} />
        </div>
      )}

      <Card className="mt-5 overflow-hidden">
        {empty && failure === null ? (
          <EmptyState title={empty.title} hint={empty.hint} />
        ) : (
          <>
            <TableHeader cols={['Date', 'No.', 'Client · Service', 'Amount', '']} template={receiptColumns(true)} />
            {failure !== null && <LoadFailure text={failure} className="px-4 py-3" />}
            <div ref={attach} style={box}>
              {indexes.map((i) => (
                <ReceiptRow key={shown[i].id} receipt={shown[i]} index={i} onOpen={onOpen} actions={actions} measure={measure} place={place(i)} entry={entry(i)} />
              ))}
            </div>
            {failure === null && (
              <div className="flex items-baseline justify-between bg-surface-2/50 px-4 py-2.5" data-testid="receipts-footer">
                <div className="text-xs text-paper-faint">
                  {count}
                  {!unpaidOnly && unpaidSum > 0 && <span className="ml-2 font-medium text-amber">{`${formatCurrency(unpaidSum)} unpaid`}</span>}
                </div>
                <div className="tabular font-display text-base font-medium text-paper">{formatCurrency(shownSum)}</div>
              </div>
            )}
          </>
        )}
      </Card>
      {/* Held at the foot of the view while the list runs on below it, so
          that an action on any line shows its result where it was taken: on
          the page's own ground over the lines scrolling behind, and down
          into the main area's bottom padding (2rem), where no line shows
          beneath it. */}
      {message !== null && <p className="sticky -bottom-8 mt-1 bg-ink py-2 text-xs text-paper-dim [overflow-wrap:anywhere]">{message}</p>}
    </div>
  );
}
