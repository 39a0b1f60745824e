import { askDialog, type Receipt } from '../../commands';

/** The one question before a receipt is voided, in the list and the detail. */
export function confirmVoid(receipt: Receipt): Promise<boolean> {
  return askDialog(`Void ${receipt.receipt_number}? The receipt stays on record, marked VOID. This cannot be undone.`, {
    title: 'Void receipt',
    kind: 'warning',
  });
}
