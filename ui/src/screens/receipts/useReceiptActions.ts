// The actions on one receipt, alike wherever a receipt is shown: each outcome
// lands in the screen's one message line, and a failure leaves the receipt
// as it was.
import { useState } from 'react';
import { askDialog, errorText, setReceiptPaid, voidReceipt, type Receipt } from '../../commands';
import { printReceipt, saveReceiptPdf } from '../../pdf';
import type { ReceiptTemplate } from '../../stores';

/** The one question before a receipt is voided. */
export function confirmVoid(receipt: Receipt): Promise<boolean> {
  return askDialog(`Void ${receipt.receipt_number}? The receipt stays on record, marked VOID. This cannot be undone.`, {
    title: 'Void receipt',
    kind: 'warning',
  });
}

export interface ReceiptActions {
  message: string | null;
  setMessage: (message: string | null) => void;
  /** True while a print or a save runs. */
  busy: boolean;
  /** Resolves true once the flag is stored. */
  setPaid: (receipt: Receipt, paid: boolean) => Promise<boolean>;
  /** Asks first; resolves true once the receipt is void. */
  voidAfterQuestion: (receipt: Receipt) => Promise<boolean>;
  /** With the active template unless one is given. */
  print: (receipt: Receipt, template?: ReceiptTemplate) => Promise<void>;
  save: (receipt: Receipt, template?: ReceiptTemplate) => Promise<void>;
}

export function useReceiptActions(): ReceiptActions {
  const [message, setMessage] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  const setPaid = async (receipt: Receipt, paid: boolean) => {
    try {
      await setReceiptPaid(receipt.id, paid);
      return true;
    } catch (reason) {
      setMessage(errorText(reason));
      return false;
    }
  };

  const voidAfterQuestion = async (receipt: Receipt) => {
    if (!(await confirmVoid(receipt))) return false;
    try {
      await voidReceipt(receipt.id);
      return true;
    } catch (reason) {
      setMessage(errorText(reason));
      return false;
    }
  };

  const withBusy = async (work: () => Promise<void>) => {
    setBusy(true);
    try {
      await work();
    } catch (reason) {
      setMessage(errorText(reason));
    } finally {
      setBusy(false);
    }
  };

  const print = (receipt: Receipt, template?: ReceiptTemplate) =>
    withBusy(async () => {
      setMessage('Preparing print…');
      setMessage(await printReceipt(receipt, template));
    });

  // A cancelled save dialog leaves the line empty.
  const save = (receipt: Receipt, template?: ReceiptTemplate) =>
    withBusy(async () => {
      setMessage(null);
      const saved = await saveReceiptPdf(receipt, template);
      if (saved !== null) setMessage(saved);
    });

  return { message, setMessage, busy, setPaid, voidAfterQuestion, print, save };
}
