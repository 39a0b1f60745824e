import type { ReactNode } from 'react';
import { ChevronRightIcon } from '../../kit';

/** "View directory ›", "View all receipts ›": a text link in the mint accent. */
export function LinkButton({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" onClick={onClick} className="inline-flex items-center text-xs font-medium text-mint-deep hover:underline">
      {children}
      <ChevronRightIcon size={11} />
    </button>
  );
}
