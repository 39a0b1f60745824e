// The service lines the receipt form offers: shown at once when changed,
// then stored; a failed store leaves the new list on screen.
import { useEffect, useState } from 'react';
import { Button, Card, Input, LoadFailure, SectionTitle, TrashIcon } from '../../kit';
import { errorText } from '../../commands';
import { defaultServicePresets, readServicePresets, saveServicePresets } from '../../stores';
import { withService, withoutService } from './settingsRules';
import { StatusLine, type SetStatus } from './StatusLine';

export function ServicesSection({ status, setStatus }: { status: string | null; setStatus: SetStatus }) {
  const [list, setList] = useState<string[] | null>(null);
  const [draft, setDraft] = useState('');
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    // The default lines would pass for the stored ones: a failed load
    // shows its text instead.
    readServicePresets().then(
      (loaded) => {
        if (live) setList(loaded);
      },
      (reason: unknown) => {
        console.error(reason);
        if (live) setFailure(errorText(reason));
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const store = (next: string[]) => {
    setList(next);
    saveServicePresets(next).catch((reason: unknown) => setStatus(errorText(reason)));
  };

  const add = () => {
    if (draft.trim() === '' || !list) return;
    const next = withService(list, draft);
    if (next) store(next);
    setDraft('');
  };

  return (
    <Card className="p-6">
      <SectionTitle>Services</SectionTitle>
      <p className="mt-2 text-sm text-paper-dim">
        The dropdown offered on every new receipt. Add your own lines, remove ones you never use — "Other" always stays available for one-off work.
      </p>
      {failure !== null ? (
        <LoadFailure text={failure} className="mt-4" />
      ) : list === null ? (
        <p className="mt-4 text-sm text-paper-faint">Loading…</p>
      ) : (
        <>
          <ul className="mt-4 divide-y divide-line rounded-lg border border-line">
            {list.length === 0 ? (
              <li className="px-3.5 py-3 text-sm text-paper-faint">No services yet — the receipt form will offer only "Other".</li>
            ) : (
              list.map((line, index) => (
                <li key={`${index}:${line}`} className="flex items-center justify-between gap-3 px-3.5 py-2">
                  <span className="min-w-0 truncate text-sm text-paper">{line}</span>
                  <button
                    type="button"
                    title="Remove"
                    aria-label={`Remove service: ${line}`}
                    onClick={() => store(withoutService(list, line))}
                    className="shrink-0 rounded-sm p-1.5 text-paper-faint transition-colors hover:bg-void/10 hover:text-void"
                  >
                    <TrashIcon />
                  </button>
                </li>
              ))
            )}
          </ul>
          <form
            className="mt-3 flex gap-2"
            onSubmit={(e) => {
              e.preventDefault();
              add();
            }}
          >
            <Input
              value={draft}
              placeholder="e.g. PAN card application fee"
              aria-label="New service name"
              onChange={(e) => setDraft(e.target.value)}
            />
            <Button type="submit" disabled={draft.trim() === ''}>
              Add
            </Button>
          </form>
          <div className="mt-3 flex items-center justify-between gap-3">
            <span className="text-xs text-paper-faint">Saved with your data — backups carry the list to another computer.</span>
            <Button variant="ghost" onClick={() => store(defaultServicePresets())}>
              Restore defaults
            </Button>
          </div>
        </>
      )}
      <StatusLine text={status} />
    </Card>
  );
}
