/** The screen's one status text, at the foot of the Business, Services and Data cards. */
export function StatusLine({ text }: { text: string | null }) {
  return (
    <div aria-live="polite" data-status-line="">
      {text !== null && <p className="mt-3 text-xs break-all text-paper-dim">{text}</p>}
    </div>
  );
}

export type SetStatus = (text: string | null) => void;
