import type { Receipt } from '../../commands';

/** Values that start a new receipt form; a whole Receipt serves as one. */
export interface ReceiptPrefill {
  client_name: string;
  client_contact?: string | null;
  service_description?: string;
  amount?: number;
  payment_mode?: string;
}

/** What "Duplicate" carries into a new receipt; the form dates it today
 *  and marks it paid. */
export function receiptPrefill(receipt: Receipt): ReceiptPrefill {
  const prefill: ReceiptPrefill = {
    client_name: receipt.client_name,
    service_description: receipt.service_description,
    amount: receipt.amount,
    payment_mode: receipt.payment_mode,
  };
  if (receipt.client_contact !== null) prefill.client_contact = receipt.client_contact;
  return prefill;
}
