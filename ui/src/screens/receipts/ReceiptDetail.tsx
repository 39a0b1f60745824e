// One receipt with a live preview of its PDF, a choice of template for this
// view, and the actions that fit its state. The actions change the detail's
// own copy of the receipt; nothing is reloaded.
import { useEffect, useState } from 'react';
import type { Receipt } from '../../commands';
import { formatCurrency, formatDateLabel } from '../../format';
import { Button, CopyIcon, DownloadIcon, PrinterIcon, Select, TypedName, UnpaidBadge, VoidBadge } from '../../kit';
import { gatherReceiptContext, PreviewBox, renderReceiptPreviewUrl, useShownPreview } from '../../pdf';
import { loadActiveTemplateId, loadTemplates, type ReceiptTemplate } from '../../stores';
import { receiptPrefill, type ReceiptPrefill } from '../receipt-form/prefill';
import { useReceiptActions } from './useReceiptActions';

export interface ReceiptDetailProps {
  receipt: Receipt;
  justCreated: boolean;
  onBack: () => void;
  onDuplicate: (prefill: ReceiptPrefill) => void;
  onEdit: (receipt: Receipt) => void;
}

export function ReceiptDetail({ receipt, justCreated, onBack, onDuplicate, onEdit }: ReceiptDetailProps) {
  const [current, setCurrent] = useState(receipt);
  const [templates, setTemplates] = useState<ReceiptTemplate[]>([]);
  const [chosenId, setChosenId] = useState<string | null>(null);
  const { url: previewUrl, show: showPreview } = useShownPreview();
  const actions = useReceiptActions();
  const { busy, message } = actions;

  useEffect(() => {
    Promise.all([loadTemplates(), loadActiveTemplateId()]).then(([list, activeId]) => {
      setTemplates(list);
      setChosenId(list.some((t) => t.id === activeId) ? activeId : list[0].id);
    });
  }, []);

  const chosen = templates.find((t) => t.id === chosenId);

  // A fresh preview whenever the receipt or the template changes; a render
  // overtaken by a newer one gives its address back at once.
  useEffect(() => {
    if (!chosen) return;
    let superseded = false;
    (async () => {
      const url = await renderReceiptPreviewUrl(current, await gatherReceiptContext(current, chosen));
      if (superseded) URL.revokeObjectURL(url);
      else showPreview(url);
    })().catch((reason: unknown) => console.error(reason));
    return () => {
      superseded = true;
    };
  }, [current, chosen, showPreview]);

  const isActive = current.status === 'active';

  const togglePaid = async () => {
    if (await actions.setPaid(current, !current.paid)) setCurrent((r) => ({ ...r, paid: !r.paid }));
  };

  const voidIt = async () => {
    if (await actions.voidAfterQuestion(current)) setCurrent((r) => ({ ...r, status: 'void' }));
  };

  const print = () => actions.print(current, chosen);
  const save = () => actions.save(current, chosen);

  return (
    <div className="view-enter mx-auto flex h-full max-w-5xl flex-col">
      {/* The number, its badges and the summary never break: when the
          actions do not fit beside them, the actions go below. */}
      <div className="flex flex-wrap items-start justify-between gap-x-4">
        <div className="min-w-0 max-w-full">
          <button type="button" onClick={onBack} className="text-xs text-paper-dim transition-colors hover:text-paper">
            ← Back
          </button>
          <div className="mt-1 flex items-center gap-3 whitespace-nowrap">
            <h1 className="font-mono text-2xl font-medium text-mint-deep">{current.receipt_number}</h1>
            {!isActive && <VoidBadge />}
            {isActive && !current.paid && <UnpaidBadge />}
            {justCreated && isActive && (
              <span className="stamp rounded-md border-2 border-mint-deep px-2 py-0.5 font-mono text-[11px] font-medium uppercase tracking-[0.1em] text-mint-deep">
                Recorded
              </span>
            )}
          </div>
          <p className="mt-1 truncate text-sm text-paper-dim" data-testid="receipt-summary">
            <TypedName>{current.client_name}</TypedName> · <span className="font-medium text-paper">{formatCurrency(current.amount)}</span> · {current.payment_mode} ·{' '}
            {formatDateLabel(current.date)}
          </p>
        </div>
        {/* Two groups, the record's and the document's, so that a row too
            narrow for all of them breaks between the two first, and then
            inside a group: every action stays inside the window at the
            smallest window and the largest text. */}
        <div className="mt-5 ml-auto flex min-w-0 max-w-full flex-wrap items-center justify-end gap-2 whitespace-nowrap" data-testid="detail-actions">
          <div className="flex min-w-0 max-w-full flex-wrap items-center justify-end gap-2">
            {templates.length > 1 && (
              <Select
                shown={chosen?.name ?? ''}
                aria-label="Receipt template"
                className="text-xs"
                value={chosenId ?? ''}
                onChange={(e) => setChosenId(e.target.value)}
              >
                {templates.map((t) => (
                  <option key={t.id} value={t.id}>
                    {t.name}
                  </option>
                ))}
              </Select>
            )}
            <Button variant="ghost" onClick={() => onDuplicate(receiptPrefill(current))}>
              <CopyIcon /> Duplicate
            </Button>
            {isActive && (
              <>
                <Button variant="ghost" onClick={() => onEdit(current)}>
                  Edit
                </Button>
                <Button variant="ghost" onClick={togglePaid}>
                  {current.paid ? 'Mark unpaid' : 'Mark paid'}
                </Button>
                <Button variant="danger" onClick={voidIt}>
                  Void
                </Button>
              </>
            )}
          </div>
          <div className="flex flex-wrap items-center justify-end gap-2">
            <Button variant="ghost" onClick={print} disabled={busy}>
              <PrinterIcon /> Print
            </Button>
            <Button onClick={save} disabled={busy}>
              <DownloadIcon /> {busy ? 'Working…' : 'Save PDF'}
            </Button>
          </div>
        </div>
      </div>
      {/* Whole, on as many lines as it takes: a print that failed names the
          file it kept, a path that breaks anywhere. */}
      <p className="mt-2 min-h-4 text-xs text-paper-dim [overflow-wrap:anywhere]" data-testid="detail-message" role="status">
        {message}
      </p>
      <PreviewBox address={previewUrl} label="Receipt preview" className="mt-4 min-h-0 flex-1 rounded-xl border border-line" />
    </div>
  );
}
