import type { Receipt } from '../../commands';

export interface ReceiptsListProps {
  onOpen: (receipt: Receipt) => void;
  onDuplicate: (receipt: Receipt) => void;
}

// Not drawn yet: the frame shows an empty main area for this view.
export function ReceiptsList(_props: ReceiptsListProps) {
  return null;
}
