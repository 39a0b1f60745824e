// The card beside the month panel that starts a new receipt.
import { Button, Card, PlusIcon, ReceiptIcon } from '../../kit';

export function NewReceiptCard({ onNewReceipt }: { onNewReceipt: () => void }) {
  return (
    <Card className="flex flex-col items-center justify-center p-6 text-center">
      <div className="flex h-16 w-16 items-center justify-center rounded-full bg-mint-soft text-mint-deep">
        <ReceiptIcon size={26} strokeWidth={1.4} />
      </div>
      <div className="mt-5 font-display text-lg font-medium text-paper">Add a new receipt</div>
      <div className="mt-1 text-sm text-paper-faint">Keep your records organized</div>
      <Button className="mt-5 w-full" title="Ctrl+N" onClick={onNewReceipt}>
        <PlusIcon /> New Receipt
      </Button>
    </Card>
  );
}
