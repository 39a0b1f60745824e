import type { Receipt } from '../../commands';

export interface ReceiptDetailProps {
  receipt: Receipt;
  justCreated: boolean;
  onBack: () => void;
  onDuplicate: (receipt: Receipt) => void;
  onEdit: (receipt: Receipt) => void;
}

// Not drawn yet: the frame shows an empty main area for this view.
export function ReceiptDetail(_props: ReceiptDetailProps) {
  return null;
}
