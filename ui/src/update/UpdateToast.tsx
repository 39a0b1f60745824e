// The card that offers a newer version, after one quiet check a few seconds
// into the run. Failures of that check are never shown.
import { useEffect, useState } from 'react';
import { errorText } from '../commands';
import { Button } from '../kit';
import { ProgressBar } from './ProgressBar';
import { checkForUpdate, installUpdate, isVersionSkipped, releaseUpdate, skipVersion, type UpdateInfo } from './updateHelpers';

export const quietCheckDelayMs = 5000;

// Once per run, even if the frame is drawn again.
let checkedThisRun = false;

export function UpdateToast() {
  const [info, setInfo] = useState<UpdateInfo | null>(null);
  const [progress, setProgress] = useState<number | null>(null);
  const [error, setError] = useState('');

  useEffect(() => {
    if (checkedThisRun) return;
    let live = true;
    const timer = window.setTimeout(() => {
      checkedThisRun = true;
      void checkForUpdate().then((found) => {
        if (live && found && !isVersionSkipped(found.version)) setInfo(found);
      });
    }, quietCheckDelayMs);
    return () => {
      live = false;
      window.clearTimeout(timer);
    };
  }, []);

  // The program keeps what it found (and downloaded) for the card's update
  // until the card goes, closed or with the frame; an install it started
  // goes on.
  useEffect(() => {
    if (!info) return;
    return () => {
      releaseUpdate(info).catch((reason: unknown) => console.error(errorText(reason)));
    };
  }, [info]);

  if (!info) return null;

  const install = () => {
    setError('');
    setProgress(-1);
    installUpdate(info, setProgress).catch((reason: unknown) => {
      setError(errorText(reason));
      setProgress(null);
    });
  };

  const close = () => setInfo(null);

  return (
    <div
      role="dialog"
      aria-label="Update available"
      className="unfold raised fixed right-5 bottom-5 z-40 w-80 rounded-xl border border-line bg-surface p-4"
    >
      <div className="flex items-start justify-between gap-2">
        <div>
          <div className="font-mono text-[10px] font-medium tracking-[0.18em] text-mint-deep uppercase">Update available</div>
          <div className="mt-1 font-display text-base font-medium text-paper">Quorvi {info.version}</div>
        </div>
        <button
          type="button"
          aria-label="Close"
          onClick={close}
          className="rounded-sm p-1 text-paper-faint transition-colors hover:bg-surface-2 hover:text-paper"
        >
          ✕
        </button>
      </div>
      {info.notes !== '' && (
        <div className="mt-2 max-h-24 overflow-y-auto text-xs leading-relaxed whitespace-pre-line text-paper-dim">{info.notes}</div>
      )}
      {error !== '' && <div className="mt-2 text-xs text-void">{error}</div>}
      <div className="mt-3">
        {progress !== null ? (
          <ProgressBar percent={progress} />
        ) : (
          <div className="flex items-center justify-between gap-2">
            <button
              type="button"
              onClick={() => {
                skipVersion(info.version);
                close();
              }}
              className="text-xs whitespace-nowrap text-paper-faint transition-colors hover:text-paper"
            >
              Don't remind for {info.version}
            </button>
            <div className="flex shrink-0 gap-2">
              <Button variant="ghost" className="px-3! py-1.5! text-xs whitespace-nowrap" onClick={close}>
                Later
              </Button>
              <Button className="px-3! py-1.5! text-xs whitespace-nowrap" onClick={install}>
                Update now
              </Button>
            </div>
          </div>
        )}
      </div>
    </div>
  );
}
