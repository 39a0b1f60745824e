// The "Updates" section of Settings: the installed version with the notes of
// that version, a check on demand and the install. It ignores a skipped
// version, which only the card heeds.
import { useEffect, useState } from 'react';
import { appVersion, errorText } from '../commands';
import { Button, Card, SectionTitle } from '../kit';
import { ProgressBar } from './ProgressBar';
import { checkForUpdate, fetchReleaseNotes, installUpdate, type UpdateInfo } from './updateHelpers';

export type UpdateStatus =
  | { kind: 'idle' }
  | { kind: 'checking' }
  | { kind: 'current' }
  | { kind: 'found'; info: UpdateInfo }
  | { kind: 'installing'; percent: number }
  | { kind: 'error'; message: string };

export const checkFailedText = 'Could not reach the update server — check the internet connection.';

function NotesBox({ children }: { children: string }) {
  return (
    <div className="max-h-28 overflow-y-auto rounded-md bg-surface-2 p-3 text-xs leading-relaxed whitespace-pre-line text-paper-dim">
      {children}
    </div>
  );
}

export function UpdatesSection() {
  const [status, setStatus] = useState<UpdateStatus>({ kind: 'idle' });
  const [installed, setInstalled] = useState('');
  const [installedNotes, setInstalledNotes] = useState('');

  useEffect(() => {
    let live = true;
    void (async () => {
      let version: string;
      try {
        version = await appVersion();
      } catch {
        return;
      }
      if (!live) return;
      setInstalled(version);
      const notes = await fetchReleaseNotes();
      if (live && notes && notes.version === version && notes.notes !== '') setInstalledNotes(notes.notes);
    })();
    return () => {
      live = false;
    };
  }, []);

  const check = async () => {
    setStatus({ kind: 'checking' });
    try {
      const found = await checkForUpdate(true);
      setStatus(found ? { kind: 'found', info: found } : { kind: 'current' });
    } catch (reason) {
      console.error(reason);
      setStatus({ kind: 'error', message: checkFailedText });
    }
  };

  const install = async (info: UpdateInfo) => {
    setStatus({ kind: 'installing', percent: -1 });
    try {
      await installUpdate(info, (percent) => setStatus({ kind: 'installing', percent }));
    } catch (reason) {
      setStatus({ kind: 'error', message: errorText(reason) });
    }
  };

  const showInstalledNotes = installedNotes !== '' && status.kind !== 'found' && status.kind !== 'installing';

  return (
    <div className="flex flex-col gap-4">
      <Card className="p-6">
        <div className="flex items-start justify-between gap-4">
          <div className="min-w-0">
            <SectionTitle>Software update</SectionTitle>
            <p className="mt-2 text-sm text-paper-dim" aria-live="polite">
              Quorvi {installed === '' ? '…' : installed} installed.
              {status.kind === 'current' && " You're on the latest version."}
              {status.kind === 'found' && <span className="text-mint"> Version {status.info.version} is available.</span>}
            </p>
            {status.kind === 'found' && status.info.notes !== '' && (
              <div className="mt-2">
                <NotesBox>{status.info.notes}</NotesBox>
              </div>
            )}
            {status.kind === 'error' && <p className="mt-2 text-xs text-void">{status.message}</p>}
            {showInstalledNotes && (
              <div className="mt-3">
                <div className="font-mono text-[10px] font-medium tracking-[0.18em] text-paper-faint uppercase">
                  What's new in {installed}
                </div>
                <div className="mt-1.5">
                  <NotesBox>{installedNotes}</NotesBox>
                </div>
              </div>
            )}
            {status.kind === 'installing' && <ProgressBar percent={status.percent} className="mt-3 w-64" />}
          </div>
          <div className="shrink-0">
            {status.kind === 'found' ? (
              <Button onClick={() => void install(status.info)}>Update now</Button>
            ) : (
              <Button
                variant="ghost"
                disabled={status.kind === 'checking' || status.kind === 'installing'}
                onClick={() => void check()}
              >
                {status.kind === 'checking' ? 'Checking…' : 'Check for updates'}
              </Button>
            )}
          </div>
        </div>
      </Card>
      <Card className="p-6 opacity-70">
        <div className="flex items-center justify-between gap-4">
          <div>
            <SectionTitle>Cloud backup</SectionTitle>
            <p className="mt-2 text-sm text-paper-dim">Automatic off-site backup of every receipt.</p>
          </div>
          <Button disabled>Coming Soon</Button>
        </div>
      </Card>
    </div>
  );
}
