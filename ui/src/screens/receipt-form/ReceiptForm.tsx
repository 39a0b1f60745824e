import type { Receipt } from '../../commands';
import type { ReceiptPrefill } from '../../frame/viewState';

export interface ReceiptFormProps {
  prefill?: ReceiptPrefill;
  edit?: Receipt;
  /** The receipt as the back end answered it after creating or saving. */
  onSaved: (receipt: Receipt) => void;
  onCancel: () => void;
}

// Not drawn yet: the frame shows an empty main area for this view.
export function ReceiptForm(_props: ReceiptFormProps) {
  return null;
}
